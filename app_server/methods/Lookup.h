#pragma once

namespace tarnwick::server {

class Registry;

// GetAll, GetByNamePhoneMoveTelNameABC (docs/server-methods.md).
void RegisterLookupMethods(Registry& registry);

}  // namespace tarnwick::server
