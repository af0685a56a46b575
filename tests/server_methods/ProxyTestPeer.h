#pragma once

#include "server_methods/ProxyClassUnt.h"

// Lets tests see the converter fields that are set only inside a string-list
// conversion, and the ownership flag.
class TClientRuleClientTestPeer {
 public:
  static const TJSONMarshal* Marshal(const TClientRuleClient& proxy) { return proxy.FMarshal; }
  static const TJSONUnMarshal* UnMarshal(const TClientRuleClient& proxy) {
    return proxy.FUnMarshal;
  }
  static bool InstanceOwner(const TClientRuleClient& proxy) { return proxy.FInstanceOwner; }
};
