#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app_server/methods/MethodCall.h"
#include "app_server/session/Session.h"
#include "app_server/session/SessionBackend.h"
#include "protocol/Limits.h"

namespace tarnwick::server {

struct ServerOptions {
  std::string listen_address = "127.0.0.1";
  uint16_t port = 0;     // 0: the system picks a free port
  unsigned threads = 0;  // 0: one per hardware thread, at least 2
  uint32_t max_frame_size = wire::kDefaultMaxFrameSize;
  uint32_t max_commands_per_session = wire::kMaxCommandsPerSession;
  // Connections beyond this are answered with an error and closed.
  size_t max_sessions = 1000;
};

class Connection;

// The listener and its thread pool: one Session per accepted connection.
// Start and Stop belong to the thread that owns the server; the rest is
// safe from any thread. The registry and backend must outlive the server.
class Server {
 public:
  Server(ServerOptions options, const Registry& registry, SessionBackend& backend);
  ~Server();  // stops first
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds, listens and starts the threads. Throws std::runtime_error naming
  // the address when it cannot listen there.
  void Start();
  // Stops accepting, closes every session (a method that is running
  // finishes first) and joins the threads. Idempotent.
  void Stop();

  std::string Address() const;  // as bound, e.g. "127.0.0.1"
  uint16_t Port() const;        // the real port, also when 0 was asked
  size_t SessionCount() const;

 private:
  friend class Connection;
  void Accept();
  void Forget(const Connection* connection);

  const ServerOptions options_;
  const Registry& registry_;
  SessionBackend& backend_;

  // Declared before io_ so they outlive any connection it still holds.
  mutable std::mutex mutex_;
  std::map<const Connection*, std::weak_ptr<Connection>> connections_;
  bool stopping_ = false;

  asio::io_context io_;
  asio::strand<asio::io_context::executor_type> accept_strand_;
  asio::ip::tcp::acceptor acceptor_;
  asio::steady_timer accept_pause_;
  asio::ip::tcp::endpoint bound_;
  std::vector<std::thread> threads_;
  std::atomic<bool> started_ = false;
};

}  // namespace tarnwick::server
