#include "app_server/methods/AllMethods.h"

#include "app_server/methods/Lookup.h"
#include "app_server/methods/MethodCall.h"
#include "app_server/methods/Reports.h"
#include "app_server/methods/Statistics.h"

namespace tarnwick::server {

void RegisterAllMethods(Registry& registry) {
  RegisterLookupMethods(registry);
  RegisterReportsMethods(registry);
  RegisterStatisticsMethods(registry);
}

}  // namespace tarnwick::server
