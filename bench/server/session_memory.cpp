// Resident memory of the application server with no session and with N idle
// authenticated sessions, measured in one run. The clients are bare sockets
// in this process that hold no user-space memory, so the growth is the
// server's: session state, connection buffers, socket bookkeeping.
//
//   bench_server_sessions [SESSIONS]   (default 500)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_server/StorageBackend.h"
#include "app_server/methods/AllMethods.h"
#include "app_server/net/Server.h"
#include "app_server/storage/Storage.h"
#include "app_server/storage/Users.h"
#include "protocol/Framing.h"
#include "tarnwick.pb.h"

namespace {

using namespace tarnwick;

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A blocking client socket with its session open.
int OpenSession(uint16_t port, const std::string& connect_frame) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot connect to the server");
  }
  if (send(fd, connect_frame.data(), connect_frame.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(connect_frame.size())) {
    throw std::runtime_error("cannot send the connect request");
  }
  wire::FrameHeader header{};
  if (recv(fd, header.data(), header.size(), MSG_WAITALL) != static_cast<ssize_t>(header.size())) {
    throw std::runtime_error("no answer to connect");
  }
  std::string body(wire::DecodeFrameLength(header, wire::kDefaultMaxFrameSize), '\0');
  recv(fd, body.data(), body.size(), MSG_WAITALL);
  wire::Response response;
  wire::ParseFrameBody(body, response);
  if (!response.has_connect())
    throw std::runtime_error("connect refused: " + response.error().message());
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  const int sessions = argc > 1 ? std::stoi(argv[1]) : 500;
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-bench-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  int status = 0;
  try {
    server::Storage storage((dir / "bench.db").string());
    {
      auto lease = storage.Acquire();
      server::AddUser(lease.Db(), "bench", "bench-password", server::PasswordHashing::Minimal());
    }
    server::StorageBackend backend(storage, server::PasswordHashing::Minimal());
    server::Registry registry;
    server::RegisterAllMethods(registry);
    server::Server server({}, registry, backend);
    server.Start();

    wire::Request request;
    request.mutable_connect()->set_protocol_version(wire::kProtocolVersion);
    for (auto [name, value] : {std::pair{"User_Name", "bench"}, {"Password", "bench-password"}}) {
      auto* p = request.mutable_connect()->add_properties();
      p->set_name(name);
      p->set_value(value);
    }
    const std::string frame = wire::EncodeFrame(request);

    // Warm up: threads, the storage pool and the hash code have all run once.
    for (int i = 0; i < 4; ++i) close(OpenSession(server.Port(), frame));
    while (server.SessionCount() != 0) usleep(1000);
    const long before = ResidentKiB();

    std::vector<int> fds;
    for (int i = 0; i < sessions; ++i) fds.push_back(OpenSession(server.Port(), frame));
    const long with = ResidentKiB();

    std::printf("sessions            %d (server reports %zu)\n", sessions, server.SessionCount());
    std::printf("RSS with none       %ld KiB\n", before);
    std::printf("RSS with sessions   %ld KiB\n", with);
    std::printf("ratio               %.3f\n", double(with) / double(before));
    std::printf("growth per session  %.2f KiB\n", double(with - before) / sessions);
    for (int fd : fds) close(fd);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_server_sessions: %s\n", e.what());
    status = 1;
  }
  std::filesystem::remove_all(dir);
  return status;
}
