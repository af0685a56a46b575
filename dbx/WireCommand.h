#pragma once

#include <cstdint>
#include <memory>

#include "dbx/DBXCommon.h"
#include "dbx/WireSession.h"

// A command on a wire connection. Prepare asks the server to describe the
// command's parameters; ExecuteUpdate sends the in and in-out values by
// ordinal and stores the answer's outputs and result in the parameters'
// values. Out, in-out and result values are emptied before the request goes
// out, so after a failed execution they hold nothing from an earlier one.
//
// Holds the session weakly: once its connection is closed every operation
// but Close fails with an Exception.
class WireCommand final : public TDBXCommand {
 public:
  explicit WireCommand(std::weak_ptr<WireSession> session);
  // Closes the command; never throws.
  ~WireCommand() override;

  // Replaces the parameters with the server's description. A command that
  // is already prepared is released on the server and prepared again.
  void Prepare() override;
  // Throws EInvalidOperation when the command is not prepared, TDBXError
  // for the server's error answer (the command stays prepared and usable),
  // ETransportError when the connection fails.
  void ExecuteUpdate() override;
  // Releases the FreeOnExecute objects, the parameters and the server's
  // side of the command. The close request is sent without waiting for its
  // answer; the session reads and drops that answer, an error included,
  // before the answer to its next request. A failure to reach the server is
  // ignored, since a broken session holds no commands.
  void Close() override;

  bool Prepared() const { return prepared_; }

 private:
  std::shared_ptr<WireSession> LockSession() const;

  std::weak_ptr<WireSession> session_;
  // Outlives the parameters that refer to it: Close clears them first.
  TDBXConnectionHandler handler_;
  uint32_t command_handle_ = 0;
  bool prepared_ = false;
};
