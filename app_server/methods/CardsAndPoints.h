#pragma once

namespace tarnwick::server {

class Registry;

// Time cards, stored value and the money that can be spent, points,
// rebates by card type and the by-id money save (docs/server-methods.md,
// "Time cards, balances and points").
void RegisterCardsAndPointsMethods(Registry& registry);

}  // namespace tarnwick::server
