/*
 * Runs the listening side: Start binds the acceptor, queues the first accept and starts threads
 * that all run the one io_context, and each accepted socket gets its own strand, Session and
 * Connection. The connection table maps raw pointers to weak pointers under mutex_. Connections
 * therefore keep themselves alive and are erased by their destructors through Forget, while Stop
 * and SessionCount only observe them. Accept re-arms itself on the accept strand, and stopping_
 * keeps any new connection from being registered once Stop has begun.
 */
#include "app_server/net/Server.h"

#include <algorithm>
#include <asio/ip/address.hpp>
#include <asio/post.hpp>
#include <stdexcept>

#include "app_server/ServerLog.h"
#include "app_server/net/Connection.h"

namespace tarnwick::server {

Server::Server(ServerOptions options, const Registry& registry, SessionBackend& backend)
    : options_(std::move(options)),
      registry_(registry),
      backend_(backend),
      accept_strand_(asio::make_strand(io_)),
      acceptor_(accept_strand_),
      accept_pause_(accept_strand_) {}

Server::~Server() { Stop(); }

void Server::Start() {
  // exchange makes a second Start throw, even when two threads race, before anything is bound.
  if (started_.exchange(true)) throw std::logic_error("the server is already started");
  const std::string where = options_.listen_address + ":" + std::to_string(options_.port);
  try {
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(options_.listen_address),
                                           options_.port);
    acceptor_.open(endpoint.protocol());
    // Lets a restarted server take its port back while old connections
    // linger in TIME_WAIT.
    acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
    // Read back after bind so that Port reports the system's choice when port 0 was asked for.
    bound_ = acceptor_.local_endpoint();
  } catch (const std::system_error& e) {
    throw std::runtime_error("cannot listen on " + where + ": " + e.code().message());
  }
  // Queued before the threads start, so io_.run has work and does not return at once.
  Accept();
  const unsigned count =
      options_.threads != 0 ? options_.threads : std::max(2u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { io_.run(); });
}

void Server::Stop() {
  std::vector<std::shared_ptr<Connection>> live;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Strong pointers are taken under the lock but released outside it, because a Connection
    // destroyed here would call Forget and take the same mutex.
    for (auto& [key, weak] : connections_) {
      if (auto connection = weak.lock()) live.push_back(std::move(connection));
    }
  }
  // Closing the acceptor and cancelling the timer on their strand keeps this from racing the
  // accept handler that touches them.
  asio::post(accept_strand_, [this] {
    std::error_code ignored;
    acceptor_.close(ignored);
    accept_pause_.cancel();
  });
  for (auto& connection : live) connection->Close();
  live.clear();
  // The threads run out of work once the acceptor and every socket are closed.
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

std::string Server::Address() const { return bound_.address().to_string(); }
uint16_t Server::Port() const { return bound_.port(); }

size_t Server::SessionCount() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

void Server::Accept() {
  acceptor_.async_accept(asio::make_strand(io_), [this](std::error_code ec,
                                                        asio::ip::tcp::socket socket) {
    // operation_aborted or a closed acceptor both mean Stop ran; returning without another Accept
    // lets the threads run out of work.
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
    if (!ec) {
      // Each answer is one write; sending it at once spares the client a
      // delayed-ACK wait on answers larger than one segment.
      std::error_code ignored;
      socket.set_option(asio::ip::tcp::no_delay(true), ignored);
      std::string peer = Connection::PeerName(socket);
      auto session = std::make_unique<Session>(registry_, backend_, peer,
                                               SessionOptions{options_.max_commands_per_session});
      auto connection = std::make_shared<Connection>(std::move(socket), *this, std::move(session));
      bool refuse = false;
      {
        std::lock_guard lock(mutex_);
        // The lock is released before connection, which is declared outside this block, is
        // destroyed, so its destructor's Forget can take the mutex.
        if (stopping_) return;  // the socket closes with the connection
        // Refused connections are registered too, so Stop can close them mid-write and
        // SessionCount includes them until they end; with max_sessions at 1000, the 1001st is
        // refused.
        refuse = connections_.size() >= options_.max_sessions;
        connections_.emplace(connection.get(), connection);
      }
      if (refuse) {
        LogLine("refused connection from " + peer + ": session limit reached");
        connection->Refuse(
            ErrorResponse(wire::kErrorLimit, "the server is serving its limit of " +
                                                 std::to_string(options_.max_sessions) +
                                                 " sessions; try again later"));
      } else {
        connection->Start();
      }
    } else {
      // Out of descriptors and the like: pause rather than spin, since the
      // next accept would most likely fail the same way at once.
      LogLine("accept failed: " + ec.message());
      // The timer's handler checks the acceptor again, because Stop cancels this timer and closes
      // the acceptor.
      accept_pause_.expires_after(std::chrono::milliseconds(100));
      accept_pause_.async_wait([this](std::error_code wait_error) {
        if (!wait_error && acceptor_.is_open()) Accept();
      });
      return;
    }
    // Only an accepted or refused socket re-arms at once; a failed accept re-arms from the timer
    // instead.
    Accept();
  });
}

void Server::Forget(const Connection* connection) {
  std::lock_guard lock(mutex_);
  connections_.erase(connection);
}

}  // namespace tarnwick::server
