#include "app_server/methods/AllMethods.h"

#include "app_server/methods/Lookup.h"
#include "app_server/methods/MethodCall.h"

namespace tarnwick::server {

void RegisterAllMethods(Registry& registry) { RegisterLookupMethods(registry); }

}  // namespace tarnwick::server
