#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app_server/storage/Database.h"
#include "app_server/storage/Migrations.h"

namespace tarnwick::server {

struct StorageOptions {
  // Connections kept open at most; Acquire waits while all are leased.
  size_t max_connections = 8;
  // How long a connection waits for another writer before SQLITE_BUSY.
  std::chrono::milliseconds busy_timeout{5000};
};

// The server's SQLite database: one file in WAL mode, its schema brought up
// to date on construction, and a bounded pool of connections that sessions
// lease and give back. Thread-safe; must outlive every Lease.
class Storage {
 public:
  // Opens or creates the file and applies the migrations it lacks (by
  // default AllMigrations()). Throws DatabaseError when the file cannot be
  // opened or a migration fails; a failed migration leaves nothing of itself.
  explicit Storage(std::string path, StorageOptions options = {});
  Storage(std::string path, StorageOptions options, const std::vector<Migration>& migrations);
  ~Storage();
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  // One connection for the holder's exclusive use; back to the pool when
  // the lease ends. A transaction left open is rolled back on return.
  class Lease {
   public:
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&& other) noexcept;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease();

    Database& Db() { return *db_; }
    Database* operator->() { return db_.get(); }
    Database& operator*() { return *db_; }

   private:
    friend class Storage;
    Lease(Storage* owner, std::unique_ptr<Database> db) : owner_(owner), db_(std::move(db)) {}
    void Release() noexcept;

    Storage* owner_ = nullptr;
    std::unique_ptr<Database> db_;
  };

  // Reuses an idle connection, opens a new one while under the bound, or
  // waits for one to come back.
  Lease Acquire();

  const std::string& Path() const { return path_; }
  // Connections open now, idle or leased.
  size_t OpenConnections() const;

 private:
  std::unique_ptr<Database> OpenConnection() const;
  void GiveBack(std::unique_ptr<Database> db) noexcept;

  const std::string path_;
  StorageOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<Database>> idle_;
  size_t open_ = 0;
};

}  // namespace tarnwick::server
