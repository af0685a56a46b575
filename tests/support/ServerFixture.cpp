/*
 * Builds a real server for tests in a fixed order: a temporary directory, a SQLite storage holding
 * one user, a storage backend, a method registry, and then a listening server. Teardown runs in
 * reverse, and Stop and Start rebuild only the server while the storage and the port stay the
 * same.
 */
#include "tests/support/ServerFixture.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

#include "app_server/methods/AllMethods.h"
#include "app_server/storage/Users.h"

namespace tarnwick::testing {
namespace {

// mkdtemp replaces the XXXXXX in place, which is why the pattern is a mutable string; a failure is
// reported through errno.
std::filesystem::path MakeTempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tarnwick-server-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot create a temporary directory");
  }
  return pattern;
}

}  // namespace

ServerFixture::ServerFixture() : ServerFixture(Options{}) {}

ServerFixture::ServerFixture(Options options) : options_(std::move(options)) {
  dir_ = MakeTempDir();
  try {
    db_path_ = dir_ / "server.db";
    storage_ = std::make_unique<server::Storage>(db_path_.string());
    {
      // The lease is scoped so the database connection goes back to storage before the backend is
      // built.
      server::Storage::Lease lease = storage_->Acquire();
      server::AddUser(lease.Db(), user_, password_, server::PasswordHashing::Minimal());
    }
    backend_ =
        std::make_unique<server::StorageBackend>(*storage_, server::PasswordHashing::Minimal());
    registry_ = std::make_unique<server::Registry>(options_.lookup);
    if (options_.register_methods) {
      options_.register_methods(*registry_);
    } else {
      server::RegisterAllMethods(*registry_);
    }
    Start();
  } catch (...) {
    server_.reset();
    storage_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    throw;
  }
}

// The server goes first because it refers to the registry and the backend; the backend goes before
// the storage it wraps.
ServerFixture::~ServerFixture() {
  server_.reset();
  backend_.reset();
  storage_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void ServerFixture::Start() {
  // Start is a no-op while a server runs.
  if (server_) return;
  server::ServerOptions server_options = options_.server;
  server_options.listen_address = host_;
  // port_ is 0 on the first start, so the system picks a port; the port that is then read back is
  // reused by every later Start.
  server_options.port = port_;
  auto server = std::make_unique<server::Server>(server_options, *registry_, *backend_);
  server->Start();
  port_ = server->Port();
  server_ = std::move(server);
}

void ServerFixture::Stop() { server_.reset(); }

void ServerFixture::Connect(TSQLConnection& connection) const {
  connection.Params().SetValues("HostName", host_);
  connection.Params().SetValues("port", PortText());
  connection.Params().SetValues("User_Name", user_);
  connection.Params().SetValues("Password", password_);
  connection.SetConnected(true);
}

}  // namespace tarnwick::testing
