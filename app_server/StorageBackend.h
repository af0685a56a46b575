#pragma once

#include "app_server/session/SessionBackend.h"
#include "app_server/storage/Storage.h"
#include "app_server/storage/Users.h"

namespace tarnwick::server {

// Sessions' access to the server's Storage: logins checked against its
// users, methods run on a leased connection.
class StorageBackend : public SessionBackend {
 public:
  // cost is what an unknown user's dummy verification spends; it should
  // match the cost the stored hashes were made with.
  explicit StorageBackend(Storage& storage, PasswordHashing cost = PasswordHashing::Interactive())
      : storage_(storage), cost_(cost) {}

  bool Authenticate(std::string_view user, std::string_view password) override;
  void WithDatabase(const std::function<void(Database&)>& fn) override;

 private:
  Storage& storage_;
  PasswordHashing cost_;
};

}  // namespace tarnwick::server
