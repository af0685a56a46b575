/*
 * Each call leases one connection from the shared Storage and holds it only while the password
 * check or the caller's function runs.
 */
#include "app_server/StorageBackend.h"

namespace tarnwick::server {

bool StorageBackend::Authenticate(std::string_view user, std::string_view password) {
  Storage::Lease lease = storage_.Acquire();
  return server::Authenticate(lease.Db(), user, password, cost_);
}

void StorageBackend::WithDatabase(const std::function<void(Database&)>& fn) {
  Storage::Lease lease = storage_.Acquire();
  fn(lease.Db());
}

}  // namespace tarnwick::server
