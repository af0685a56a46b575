/*
 * Keeps the handlers by method name and accepts only names the spec lookup knows, so every
 * registered handler has a signature. Find and FindSpec answer separately, so a method can have a
 * spec but no handler.
 */
#include <stdexcept>
#include <utility>

#include "app_server/methods/MethodCall.h"

namespace tarnwick::server {

void Registry::Register(std::string_view method, Handler handler) {
  if (FindSpec(method) == nullptr) {
    throw std::logic_error("cannot register " + std::string(method) +
                           ": TClientRule declares no such method");
  }
  if (!handler)
    throw std::logic_error("cannot register an empty handler for " + std::string(method));
  // try_emplace moves the handler only when it inserts, so on a duplicate the first handler stays
  // in place.
  auto [it, inserted] = handlers_.try_emplace(std::string(method), std::move(handler));
  if (!inserted) throw std::logic_error(std::string(method) + " is registered twice");
}

const Handler* Registry::Find(std::string_view method) const {
  // The transparent comparator std::less<> lets a string_view search the map without building a
  // std::string.
  auto it = handlers_.find(method);
  return it == handlers_.end() ? nullptr : &it->second;
}

const MethodSpec* Registry::FindSpec(std::string_view method) const { return lookup_(method); }

}  // namespace tarnwick::server
