#pragma once

namespace tarnwick::server {

class Registry;

// One shop's statistics: groupings by part and age, consumption at and
// away from the shop, out and supplement percentages, per-day rows, shop
// totals, monthly fees and client statistics (docs/server-methods.md,
// "Reports").
void RegisterStatisticsMethods(Registry& registry);

}  // namespace tarnwick::server
