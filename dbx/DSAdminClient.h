#pragma once

#include "dbx/DBXCommon.h"
#include "dbx/JSONMarshal.h"

// Base of the server-method proxies. Holds the live connection (not owned),
// whether the proxy owns the objects that cross a call, and the JSON
// converter in use during one string-list conversion (null otherwise).
class TDSAdminClient {
 public:
  // Throws EInvalidOperation when ADBXConnection is null.
  explicit TDSAdminClient(TDBXConnection* ADBXConnection);
  TDSAdminClient(TDBXConnection* ADBXConnection, bool AInstanceOwner);
  virtual ~TDSAdminClient() = default;

  TDSAdminClient(const TDSAdminClient&) = delete;
  TDSAdminClient& operator=(const TDSAdminClient&) = delete;

 protected:
  TDBXConnection* FDBXConnection;
  bool FInstanceOwner;
  TJSONMarshal* FMarshal = nullptr;
  TJSONUnMarshal* FUnMarshal = nullptr;
};
