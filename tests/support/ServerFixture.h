#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app_server/StorageBackend.h"
#include "app_server/methods/MethodCall.h"
#include "app_server/net/Server.h"
#include "app_server/storage/Storage.h"
#include "dbx/SqlConnection.h"

namespace tarnwick::testing {

// The real application server, in this process, on 127.0.0.1 and a port
// of the system's choosing, over a fresh SQLite file in a temporary
// directory that holds one user (cheap password hashing). Everything is
// removed again by the destructor. Not thread-safe: one test thread drives
// it; the server itself serves from its own threads.
class ServerFixture {
 public:
  struct Options {
    // The methods the server knows and how they are registered: by default
    // TClientRule's catalogue with every implemented handler.
    server::Registry::SpecLookup lookup = &FindClientRuleMethod;
    std::function<void(server::Registry&)> register_methods;  // empty: RegisterAllMethods
    server::ServerOptions server;                             // address and port are the fixture's
  };

  ServerFixture();
  explicit ServerFixture(Options options);
  ~ServerFixture();
  ServerFixture(const ServerFixture&) = delete;
  ServerFixture& operator=(const ServerFixture&) = delete;

  const std::string& Host() const { return host_; }
  uint16_t Port() const { return port_; }
  std::string PortText() const { return std::to_string(port_); }
  const std::string& User() const { return user_; }
  const std::string& Password() const { return password_; }

  // Writes the server's host, port, user and password into connection's
  // parameter list, as the console's "Conn" does, and opens it.
  void Connect(TSQLConnection& connection) const;

  // For fixture rows: lease a connection with GetStorage().Acquire().
  server::Storage& GetStorage() { return *storage_; }
  const std::filesystem::path& DbPath() const { return db_path_; }
  server::Server& GetServer() { return *server_; }

  // Stop closes every session and the listener; Start listens again on the
  // same port with the same database and users.
  void Stop();
  void Start();
  bool Running() const { return server_ != nullptr; }

 private:
  Options options_;
  std::filesystem::path dir_;
  std::filesystem::path db_path_;
  std::string host_ = "127.0.0.1";
  uint16_t port_ = 0;
  std::string user_ = "tester";
  std::string password_ = "fixture-password-1";
  std::unique_ptr<server::Storage> storage_;
  std::unique_ptr<server::StorageBackend> backend_;
  std::unique_ptr<server::Registry> registry_;
  std::unique_ptr<server::Server> server_;
};

}  // namespace tarnwick::testing
