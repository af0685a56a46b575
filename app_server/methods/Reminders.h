#pragma once

namespace tarnwick::server {

class Registry;

// Birthdays, clients who have not come, consumption counts, commemoration
// days and maturities (docs/server-methods.md, "Reminders").
void RegisterReminderMethods(Registry& registry);

}  // namespace tarnwick::server
