// Run: build/<dir>/bench/dbx/dbx_connect_bench
// The figure that matters is the ratio of SqlConnectionOpenClose to
// BareTcpConnectClose: what building, sending and parsing the connect
// request and answer and the disconnect add to a TCP handshake plus one
// round trip with the same server.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dbx/SqlConnection.h"
#include "protocol/Framing.h"
#include "tests/dbx/FakeServer.h"
#ifdef TARNWICK_BENCH_REAL_SERVER
#include "tests/support/ServerFixture.h"
#endif

namespace {

using tarnwick::testing::FakeServer;
using tarnwick::testing::WellBehaved;

// Fixed counts keep the run's loopback connections well clear of the
// ephemeral port range, whose ports linger in TIME_WAIT.
constexpr int kIterations = 1000;
constexpr int kRepetitions = 5;

FakeServer& Server() {
  static FakeServer server(WellBehaved());
  return server;
}

sockaddr_in Loopback() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(Server().port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

const TStringList& Params() {
  static const TStringList params{"DriverUnit=Data.DBXDataSnap",
                                  "CommunicationProtocol=tcp/ip",
                                  "DatasnapContext=datasnap/",
                                  "DriverName=DataSnap",
                                  "HostName=127.0.0.1",
                                  "port=" + std::to_string(Server().port()),
                                  "Filters={}",
                                  "User_Name=bench",
                                  "Password=0123456789abcdef"};
  return params;
}

void BareTcpConnectClose(benchmark::State& state) {
  const sockaddr_in address = Loopback();
  for (auto _ : state) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
      state.SkipWithError("connect failed");
    }
    // Wait for the server to see the end and hang up, as a session's open
    // waits for the connect answer; otherwise the loop outruns the accept
    // backlog and measures SYN retransmits.
    ::shutdown(fd, SHUT_WR);
    char byte;
    while (::recv(fd, &byte, 1, 0) > 0) {
    }
    ::close(fd);
  }
}
BENCHMARK(BareTcpConnectClose)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMicrosecond);

// The same exchange as SqlConnectionOpenClose with frames encoded once up
// front: the floor that the connection layer's own work stands on.
void PreEncodedOpenClose(benchmark::State& state) {
  tarnwick::wire::Request connect;
  connect.mutable_connect()->set_protocol_version(tarnwick::wire::kProtocolVersion);
  for (size_t i = 0; i < Params().Count(); ++i) {
    auto* property = connect.mutable_connect()->add_properties();
    property->set_name(Params().Name(i));
    property->set_value(Params().ValueFromIndex(i));
  }
  tarnwick::wire::Request disconnect;
  disconnect.mutable_disconnect()->set_session_handle(42);
  const std::string connect_frame = tarnwick::wire::EncodeFrame(connect);
  const std::string disconnect_frame = tarnwick::wire::EncodeFrame(disconnect);
  const sockaddr_in address = Loopback();
  std::string answer(4096, '\0');
  for (auto _ : state) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::send(fd, connect_frame.data(), connect_frame.size(), MSG_NOSIGNAL) < 0 ||
        ::recv(fd, answer.data(), answer.size(), 0) <= 0 ||
        ::send(fd, disconnect_frame.data(), disconnect_frame.size(), MSG_NOSIGNAL) < 0) {
      state.SkipWithError("exchange failed");
    }
    ::close(fd);
  }
}
BENCHMARK(PreEncodedOpenClose)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMicrosecond);

void SqlConnectionOpenClose(benchmark::State& state) {
  TSQLConnection connection;
  connection.Params() = TStringList{"DriverUnit=Data.DBXDataSnap",
                                    "CommunicationProtocol=tcp/ip",
                                    "DatasnapContext=datasnap/",
                                    "DriverName=DataSnap",
                                    "HostName=127.0.0.1",
                                    "port=" + std::to_string(Server().port()),
                                    "Filters={}",
                                    "User_Name=bench",
                                    "Password=0123456789abcdef"};
  for (auto _ : state) {
    connection.SetConnected(true);
    connection.SetConnected(false);
  }
}
BENCHMARK(SqlConnectionOpenClose)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMicrosecond);

#ifdef TARNWICK_BENCH_REAL_SERVER
tarnwick::testing::ServerFixture& RealServer() {
  static tarnwick::testing::ServerFixture server;
  return server;
}

void BareTcpConnectCloseRealServer(benchmark::State& state) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(RealServer().Port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (auto _ : state) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
      state.SkipWithError("connect failed");
    }
    ::shutdown(fd, SHUT_WR);
    char byte;
    while (::recv(fd, &byte, 1, 0) > 0) {
    }
    ::close(fd);
  }
}
BENCHMARK(BareTcpConnectCloseRealServer)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMicrosecond);

// Includes the server's password check (the fixture's cheapest hashing).
void SqlConnectionOpenCloseRealServer(benchmark::State& state) {
  TSQLConnection connection;
  connection.Params() = Params();
  connection.Params().SetValues("port", RealServer().PortText());
  connection.Params().SetValues("User_Name", RealServer().User());
  connection.Params().SetValues("Password", RealServer().Password());
  for (auto _ : state) {
    connection.SetConnected(true);
    connection.SetConnected(false);
  }
}
BENCHMARK(SqlConnectionOpenCloseRealServer)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
