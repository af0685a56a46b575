#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbx/DBXCommon.h"
#include "dbx/StringList.h"
#include "dbx/Transport.h"

class WireConnection;

// The console's connection to the application server: a parameter list and
// an open/closed state. Opening takes a copy of the whole list, connects
// over TCP to its "HostName" and "port" entries (names compared without
// regard to case), and sends every entry, in order, in one connect request;
// the user name and password travel there as "User_Name" and "Password".
//
// Failures raise Exception subclasses: EInvalidOperation for a missing host
// or port entry, EConvertError for a port that is not a number from 0 to
// 65535, ETransportError with the network's message, TDBXError with the
// server's refusal unchanged. A failed open leaves the connection closed
// with no socket held. One thread uses a connection at a time.
class TSQLConnection {
 public:
  // Connects over real TCP sockets.
  TSQLConnection();
  // Connects over the transports that factory makes (one per open).
  explicit TSQLConnection(TransportFactory factory);
  // Closes an open connection as SetConnected(false) does.
  ~TSQLConnection();

  TSQLConnection(const TSQLConnection&) = delete;
  TSQLConnection& operator=(const TSQLConnection&) = delete;

  const std::string& ConnectionName() const { return connection_name_; }
  void SetConnectionName(std::string name) { connection_name_ = std::move(name); }
  const std::string& DriverName() const { return driver_name_; }
  void SetDriverName(std::string name) { driver_name_ = std::move(name); }
  // Kept for the console's settings; no login dialog is ever shown.
  bool LoginPrompt() const { return login_prompt_; }
  void SetLoginPrompt(bool prompt) { login_prompt_ = prompt; }

  // Changes take effect at the next open.
  TStringList& Params() { return params_; }
  const TStringList& Params() const { return params_; }

  bool Connected() const { return connection_ != nullptr; }
  // Opens or closes; asking for the current state does nothing. Closing
  // sends a disconnect request, ignores a failure to send it, and never
  // throws.
  void SetConnected(bool connected);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  // The live server connection while open, null otherwise. Owned by this
  // object; anything holding it must not use it after the next close.
  TDBXConnection* DBXConnection() const;

  // What the server said when it accepted the open connection; empty and
  // zero while closed.
  std::string ServerProductName() const;
  uint32_t ServerProtocolVersion() const;
  uint64_t SessionHandle() const;

  void SetTransportFactory(TransportFactory factory) { transport_factory_ = std::move(factory); }

 private:
  void DoOpen();

  std::string connection_name_;
  std::string driver_name_;
  bool login_prompt_ = true;
  TStringList params_;
  TransportFactory transport_factory_;
  std::unique_ptr<WireConnection> connection_;  // null while closed
};

// The port text of a parameter list as a TCP port. Throws EConvertError
// ("'abc' is not a valid integer value") for a text that is not a whole
// number, and for one outside 0 to 65535.
uint16_t ParsePort(const std::string& text);
