/*
 * Fills one Registry with the handlers of every method area by calling each area's register
 * function in a fixed order, from lookups through statistics.
 */
#include "app_server/methods/AllMethods.h"

#include "app_server/methods/CardsAndPoints.h"
#include "app_server/methods/ClientLookup.h"
#include "app_server/methods/ClientMaintenance.h"
#include "app_server/methods/Lookup.h"
#include "app_server/methods/MethodCall.h"
#include "app_server/methods/Reminders.h"
#include "app_server/methods/Reports.h"
#include "app_server/methods/Statistics.h"

namespace tarnwick::server {

void RegisterAllMethods(Registry& registry) {
  RegisterLookupMethods(registry);
  RegisterClientLookupMethods(registry);
  RegisterClientMaintenanceMethods(registry);
  RegisterReminderMethods(registry);
  RegisterCardsAndPointsMethods(registry);
  RegisterReportsMethods(registry);
  RegisterStatisticsMethods(registry);
}

}  // namespace tarnwick::server
