#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbx/DBXCommon.h"
#include "dbx/WireSession.h"

// The live server connection of an open TSQLConnection: one accepted
// session. Commands made here reach the server through it and keep only a
// weak reference, so they fail cleanly once the connection is closed.
class WireConnection final : public TDBXConnection {
 public:
  WireConnection(std::shared_ptr<WireSession> session, uint64_t session_handle,
                 std::string product_name, uint32_t protocol_version);
  // Closes the session (see Close).
  ~WireConnection() override;

  // Throws Exception when the connection has been closed.
  std::unique_ptr<TDBXCommand> CreateCommand() override;

  // Sends the disconnect request, ignoring a failure to send it, and
  // releases the socket. Commands made here fail from then on.
  void Close() noexcept;

  uint64_t SessionHandle() const { return session_handle_; }
  const std::string& ProductName() const { return product_name_; }
  // 0 when the server did not say.
  uint32_t ProtocolVersion() const { return protocol_version_; }

 private:
  std::shared_ptr<WireSession> session_;  // null once closed
  uint64_t session_handle_;
  std::string product_name_;
  uint32_t protocol_version_;
};
