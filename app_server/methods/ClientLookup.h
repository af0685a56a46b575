#pragma once

namespace tarnwick::server {

class Registry;

// The client searches and lists beside GetAll: the V forms, the SMS form,
// paging by shop, reference lists, anaphylaxis and internal card checks
// (docs/server-methods.md, "Client lookup and maintenance").
void RegisterClientLookupMethods(Registry& registry);

}  // namespace tarnwick::server
