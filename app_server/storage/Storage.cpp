#include "app_server/storage/Storage.h"

#include <sqlite3.h>

#include <string>
#include <utility>

namespace tarnwick::server {

Storage::Storage(std::string path, StorageOptions options)
    : Storage(std::move(path), options, AllMigrations()) {}

Storage::Storage(std::string path, StorageOptions options, const std::vector<Migration>& migrations)
    : path_(std::move(path)), options_(options) {
  if (options_.max_connections == 0) options_.max_connections = 1;
  std::unique_ptr<Database> first = OpenConnection();
  // WAL is a property of the file: set once, every later connection sees it.
  Statement wal = first->Prepare("PRAGMA journal_mode=WAL");
  if (!wal.Step() || wal.Text(0) != "wal") {
    throw DatabaseError("cannot switch \"" + path_ + "\" to WAL mode", SQLITE_ERROR);
  }
  wal.Reset();
  ApplyMigrations(*first, migrations);
  open_ = 1;
  idle_.push_back(std::move(first));
}

Storage::~Storage() = default;

std::unique_ptr<Database> Storage::OpenConnection() const {
  auto db = std::make_unique<Database>(path_);
  sqlite3_busy_timeout(db->Handle(), static_cast<int>(options_.busy_timeout.count()));
  // Per connection: foreign keys are off unless asked for; NORMAL sync is
  // durable in WAL mode except for the last commits on power loss.
  db->Exec("PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL");
  return db;
}

Storage::Lease Storage::Acquire() {
  std::unique_lock lock(mutex_);
  returned_.wait(lock, [&] { return !idle_.empty() || open_ < options_.max_connections; });
  if (!idle_.empty()) {
    std::unique_ptr<Database> db = std::move(idle_.back());
    idle_.pop_back();
    return Lease(this, std::move(db));
  }
  ++open_;
  lock.unlock();
  try {
    return Lease(this, OpenConnection());
  } catch (...) {
    lock.lock();
    --open_;
    returned_.notify_one();
    throw;
  }
}

void Storage::GiveBack(std::unique_ptr<Database> db) noexcept {
  if (!db->InAutocommit()) {
    // A holder that left a transaction open must not hand it to the next.
    sqlite3_exec(db->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  std::lock_guard lock(mutex_);
  if (db->InAutocommit()) {
    idle_.push_back(std::move(db));
  } else {
    --open_;  // the broken connection closes when db goes out of scope
  }
  returned_.notify_one();
}

size_t Storage::OpenConnections() const {
  std::lock_guard lock(mutex_);
  return open_;
}

Storage::Lease::Lease(Lease&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), db_(std::move(other.db_)) {}

Storage::Lease& Storage::Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    Release();
    owner_ = std::exchange(other.owner_, nullptr);
    db_ = std::move(other.db_);
  }
  return *this;
}

Storage::Lease::~Lease() { Release(); }

void Storage::Lease::Release() noexcept {
  if (owner_ != nullptr && db_ != nullptr) owner_->GiveBack(std::move(db_));
  owner_ = nullptr;
  db_.reset();
}

}  // namespace tarnwick::server
