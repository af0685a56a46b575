#pragma once

namespace tarnwick::server {

class Registry;

// Saving client data from deltas, deleting a client, a client's photo path,
// password, SMS fee, internal card and state, the state-change log, a
// shop's cabinets and the local data store (docs/server-methods.md,
// "Client lookup and maintenance").
void RegisterClientMaintenanceMethods(Registry& registry);

}  // namespace tarnwick::server
