#include "dbx/DSAdminClient.h"

#include "dbx/Errors.h"

// Delegates with AInstanceOwner true, so this form makes the proxy own the objects that cross a
// call.
TDSAdminClient::TDSAdminClient(TDBXConnection* ADBXConnection) : TDSAdminClient(ADBXConnection, true) {}

TDSAdminClient::TDSAdminClient(TDBXConnection* ADBXConnection, bool AInstanceOwner)
    : FDBXConnection(ADBXConnection), FInstanceOwner(AInstanceOwner) {
  if (ADBXConnection == nullptr) {
    throw EInvalidOperation("Connection cannot be nil.  Make sure the connection has been opened.");
  }
}
