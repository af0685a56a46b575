/*
 * Holds the connection's strong reference to the session. Each command gets a weak reference, and
 * Close disconnects and drops the strong one.
 */
#include "dbx/WireConnection.h"

#include "dbx/Errors.h"
#include "dbx/WireCommand.h"

WireConnection::WireConnection(std::shared_ptr<WireSession> session, uint64_t session_handle,
                               std::string product_name, uint32_t protocol_version)
    : session_(std::move(session)),
      session_handle_(session_handle),
      product_name_(std::move(product_name)),
      protocol_version_(protocol_version) {}

WireConnection::~WireConnection() { Close(); }

std::unique_ptr<TDBXCommand> WireConnection::CreateCommand() {
  if (!session_) throw Exception("the connection to the server has been closed; connect again");
  return std::make_unique<WireCommand>(session_);
}

void WireConnection::Close() noexcept {
  // Already closed: the destructor after an explicit Close sends nothing.
  if (!session_) return;
  session_->Disconnect(session_handle_);
  session_.reset();
}
