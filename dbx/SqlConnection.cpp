/*
 * Opens and closes the console's server connection. Opening reads the host and port from a copy of
 * the parameter list, connects a transport made by the factory, wraps it in a session, and sends
 * one connect request carrying every entry. The accepted answer becomes a WireConnection, whose
 * presence alone marks the connection as open, and closing moves that object out before closing
 * it.
 */
#include "dbx/SqlConnection.h"

#include <charconv>

#include "dbx/Errors.h"
#include "dbx/WireConnection.h"
#include "dbx/WireSession.h"
#include "protocol/Limits.h"

namespace wire = tarnwick::wire;

namespace {

// The value of the entry named name; an absent or empty entry is an error,
// since the connection cannot be opened without it.
std::string RequiredEntry(const TStringList& params, const char* name, const char* what) {
  // A present entry with an empty value, such as "HostName=", is refused just like an absent one.
  const int index = params.IndexOfName(name);
  if (index < 0 || params.ValueFromIndex(static_cast<size_t>(index)).empty()) {
    throw EInvalidOperation(std::string("the connection has no ") + name +
                            " entry: enter the server's " + what + " before connecting");
  }
  return params.ValueFromIndex(static_cast<size_t>(index));
}

}  // namespace

uint16_t ParsePort(const std::string& text) {
  long long value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars does not accept a leading plus, so one is skipped here; a lone "+" leaves an empty
  // range and fails as invalid.
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  if (text.empty() || error == std::errc::invalid_argument || end != last) {
    throw EConvertError("'" + text + "' is not a valid integer value");
  }
  // Digits too long for long long give result_out_of_range with end at last, so they fail here as
  // out of range; "-1" parses and then fails on value < 0.
  if (error == std::errc::result_out_of_range || value < 0 || value > 65535) {
    throw EConvertError("'" + text +
                        "' is not a valid port number: it must lie between 0 and 65535");
  }
  return static_cast<uint16_t>(value);
}

TSQLConnection::TSQLConnection() : TSQLConnection(&NewTcpTransport) {}

TSQLConnection::TSQLConnection(TransportFactory factory) : transport_factory_(std::move(factory)) {}

TSQLConnection::~TSQLConnection() { SetConnected(false); }

void TSQLConnection::SetConnected(bool connected) {
  if (connected == Connected()) return;
  if (connected) {
    DoOpen();
  } else {
    // Moved out first: the connection counts as closed whatever happens.
    std::unique_ptr<WireConnection> closing = std::move(connection_);
    closing->Close();
  }
}

void TSQLConnection::DoOpen() {
  // Copied so the open works from one fixed list. Both entries are checked before any transport is
  // made, so a bad port never opens a socket.
  const TStringList properties = params_;
  const std::string host = RequiredEntry(properties, "HostName", "address");
  const uint16_t port = ParsePort(RequiredEntry(properties, "port", "port"));

  std::unique_ptr<Transport> transport = transport_factory_();
  transport->Connect(host, port);
  auto session = std::make_shared<WireSession>(std::move(transport));

  wire::Request request;
  wire::ConnectRequest& connect = *request.mutable_connect();
  connect.set_protocol_version(wire::kProtocolVersion);
  for (size_t i = 0; i < properties.Count(); ++i) {
    wire::Property& property = *connect.add_properties();
    property.set_name(properties.Name(i));
    property.set_value(properties.ValueFromIndex(i));
  }
  // On any failure the session goes out of scope here and its socket closes.
  const wire::Response response = session->Call(request, wire::Response::kConnect);
  const wire::ConnectResponse& accepted = response.connect();
  // Assigned only after the connect answer arrives, so any earlier throw leaves connection_ null
  // and Connected false.
  connection_ =
      std::make_unique<WireConnection>(std::move(session), accepted.session_handle(),
                                       accepted.product_name(), accepted.protocol_version());
}

TDBXConnection* TSQLConnection::DBXConnection() const { return connection_.get(); }

std::string TSQLConnection::ServerProductName() const {
  return connection_ ? connection_->ProductName() : std::string();
}

uint32_t TSQLConnection::ServerProtocolVersion() const {
  return connection_ ? connection_->ProtocolVersion() : 0;
}

uint64_t TSQLConnection::SessionHandle() const {
  return connection_ ? connection_->SessionHandle() : 0;
}
