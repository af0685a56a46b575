#pragma once

#include <asio/ip/tcp.hpp>
#include <asio/strand.hpp>
#include <memory>
#include <string>

#include "app_server/session/Session.h"
#include "protocol/Framing.h"

namespace tarnwick::server {

class Server;

// One client connection: reads a frame, hands it to its Session, writes the
// answer, and only then reads the next. Everything runs on the socket's
// strand. Memory held while idle is the session state and a 4-byte header;
// a frame's body grows as its bytes arrive, never by what its header
// announces. Any transport or framing fault ends this connection alone.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(asio::ip::tcp::socket socket, Server& server, std::unique_ptr<Session> session);
  ~Connection();

  void Start();
  // Writes response, then closes; for a connection that is not served.
  void Refuse(wire::Response response);
  // Safe from any thread.
  void Close();

  static std::string PeerName(const asio::ip::tcp::socket& socket);

 private:
  void ReadHeader();
  void ReadBody();
  void HandleFrame();
  void Send(const wire::Response& response, bool close_after);
  void Shutdown();

  asio::ip::tcp::socket socket_;
  Server& server_;
  std::unique_ptr<Session> session_;
  wire::FrameHeader header_{};
  uint32_t body_length_ = 0;
  std::string body_;
  std::string out_;
};

}  // namespace tarnwick::server
