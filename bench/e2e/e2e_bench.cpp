// End-to-end figures against the real application server in this process,
// each beside its reference measured in the same run:
//
//   call    one console call (make the proxy, GetByNamePhoneMoveTelNameABC
//           of one letter that finds one row, free the proxy) beside bare
//           TCP round trips with the sizes of its real frames;
//   getall  GetAll of every client into a TClientDataSet (SetData + Open)
//           beside stepping the same rows out of the same SQLite file;
//   loop    the console's timed loop on the fast plan, the real window
//           driven headless, split into server handler, network and the
//           console's own share.
//
//   bench_e2e [call] [getall] [loop] [--calls=N] [--rows=N] [--runs=N]
//             [--repeats=N]                      (no part named: all three)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QEventLoop>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TarnwickApplication.h"
#include "Unit5.h"
#include "app_server/admin/DemoSeed.h"
#include "app_server/methods/AllMethods.h"
#include "app_server/methods/MethodCall.h"
#include "app_server/storage/CoreSchema.h"
#include "app_server/storage/Database.h"
#include "datapacket/ClientDataSet.h"
#include "datapacket/Packet.h"
#include "dbx/SqlConnection.h"
#include "dbx/Transport.h"
#include "server_methods/ProxyClassUnt.h"
#include "tests/console/ScratchDir.h"
#include "tests/support/ServerFixture.h"

namespace {

using tarnwick::testing::ServerFixture;
using SteadyClock = std::chrono::steady_clock;

double MsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// Nearest rank on a sorted copy: with 5 samples, p = 0.99 gives index 4.46, rounded down to 4, the
// largest; with 4 samples the median takes index 2, the upper middle. Empty input gives 0.
double Percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const size_t i = static_cast<size_t>(p * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[std::min(i, samples.size() - 1)];
}
double Median(std::vector<double> samples) { return Percentile(std::move(samples), 0.5); }

// ---------------------------------------------------------------------------
// Frame sizes as they cross the real transport.

struct Exchange {
  // Sizes in bytes. Received adds back a 4-byte header to the answer so both sides count the same
  // way.
  size_t request = 0;  // whole frame, header included
  size_t answer = 0;
};

class FrameLog {
 public:
  // Each sent frame opens a new exchange, and the next received frame fills in its answer; a frame
  // received before any send is dropped.
  void Sent(size_t bytes) { exchanges_.push_back({bytes, 0}); }
  void Received(size_t bytes) {
    if (!exchanges_.empty()) exchanges_.back().answer = bytes;
  }
  // Returns what was logged and empties the log, so each Take covers only the frames since the one
  // before.
  std::vector<Exchange> Take() { return std::exchange(exchanges_, {}); }

 private:
  std::vector<Exchange> exchanges_;
};

// Wraps a real transport and passes every call on unchanged, logging only the sizes of frames
// going out and coming in.
class RecordingTransport final : public Transport {
 public:
  RecordingTransport(std::unique_ptr<Transport> inner, FrameLog* log)
      : inner_(std::move(inner)), log_(log) {}
  void Connect(const std::string& host, uint16_t port) override { inner_->Connect(host, port); }
  void WriteFrame(std::string_view frame) override {
    log_->Sent(frame.size());
    inner_->WriteFrame(frame);
  }
  std::string ReadFrame(uint32_t max_frame_size) override {
    std::string body = inner_->ReadFrame(max_frame_size);
    log_->Received(body.size() + 4);
    return body;
  }
  void Close() noexcept override { inner_->Close(); }

 private:
  std::unique_ptr<Transport> inner_;
  FrameLog* log_;
};

// Each connection made through the factory gets its own TCP transport, and all of them log into
// the same FrameLog.
TransportFactory Recording(FrameLog* log) {
  return [log] { return std::make_unique<RecordingTransport>(NewTcpTransport(), log); };
}

// ---------------------------------------------------------------------------
// Bare round trips: a peer on loopback that answers each request with the
// scripted number of bytes, exchange after exchange, in a cycle.

class Fd {
 public:
  // Owns one descriptor and closes it on destruction; -1 means none. It can be moved from but not
  // assigned.
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// errno is read when the message is built, so this must be called right after the call that
// failed.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Turns off Nagle's algorithm so small frames leave at once instead of waiting to be merged.
void NoDelay(int fd) {
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

// send can write less than asked, so the loop resumes from where the last send stopped.
// MSG_NOSIGNAL makes a closed peer an error rather than SIGPIPE.
void SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0) Fail("send");
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// False on an orderly end of the stream before the first byte.
bool RecvExactly(int fd, char* data, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::recv(fd, data + got, size - got, 0);
    if (n < 0) Fail("recv");
    if (n == 0) {
      if (got == 0) return false;
      throw std::runtime_error("the stream ended inside a message");
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// At least 1, so the buffers made from it are never empty.
size_t Largest(const std::vector<Exchange>& script) {
  size_t largest = 1;
  for (const Exchange& e : script) largest = std::max({largest, e.request, e.answer});
  return largest;
}

// Serves one connection from its own thread until the client hangs up.
class ScriptedPeer {
 public:
  explicit ScriptedPeer(std::vector<Exchange> script)
      : script_(std::move(script)), listener_(::socket(AF_INET, SOCK_STREAM, 0)) {
    // Port 0 lets the kernel choose a free port; getsockname then reads back the one chosen.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof(address);
    if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_.get(), 1) != 0 ||
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      Fail("listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    // Started last, once port_ is set and the listener is ready.
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedPeer() {
    ::shutdown(listener_.get(), SHUT_RDWR);  // wakes an accept that never got a client
    // When a client connected, the join waits until that client closes its socket, which ends
    // Serve.
    thread_.join();
  }
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  uint16_t Port() const { return port_; }

 private:
  void Serve() {
    // Accepts exactly one connection; a failed or shut-down accept ends the thread.
    const Fd peer(::accept(listener_.get(), nullptr, nullptr));
    if (peer.get() < 0) return;
    NoDelay(peer.get());
    // Only the byte counts matter, so one buffer of the largest size serves for reading and
    // writing.
    std::string buffer(Largest(script_), 'a');
    try {
      for (size_t i = 0;; i = (i + 1) % script_.size()) {
        // Reads the request size of step i and answers with the answer size, then moves to the
        // next step and wraps to the first after the last.
        if (!RecvExactly(peer.get(), buffer.data(), script_[i].request)) return;
        SendAll(peer.get(), buffer.data(), script_[i].answer);
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "scripted peer: %s\n", e.what());
    }
  }

  std::vector<Exchange> script_;
  Fd listener_;
  uint16_t port_ = 0;
  std::thread thread_;
};

class BareClient {
 public:
  // buffer_ is sized from script_, which works because script_ is declared, and so initialised,
  // before buffer_.
  BareClient(uint16_t port, std::vector<Exchange> script)
      : script_(std::move(script)),
        fd_(::socket(AF_INET, SOCK_STREAM, 0)),
        buffer_(Largest(script_), 'q') {
    NoDelay(fd_.get());
    const sockaddr_in address = Loopback(port);
    if (::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
      Fail("connect to the scripted peer");
    }
  }
  // Every exchange of the script once, in order.
  void RoundTrips() {
    for (const Exchange& e : script_) {
      SendAll(fd_.get(), buffer_.data(), e.request);
      // Reads exactly the answer size the peer is scripted to send, so the client and the peer
      // stay in step.
      if (!RecvExactly(fd_.get(), buffer_.data(), e.answer)) {
        throw std::runtime_error("the scripted peer hung up");
      }
    }
  }

 private:
  std::vector<Exchange> script_;
  Fd fd_;
  std::string buffer_;
};

// A peer and its client for one script.
struct BareLink {
  // peer is declared first, so it listens before the client connects; members are destroyed in
  // reverse, so the client closes its socket before the peer's destructor joins its thread.
  explicit BareLink(const std::vector<Exchange>& script)
      : peer(script), client(peer.Port(), script) {}
  ScriptedPeer peer;
  BareClient client;
};

// Renders each exchange as request/answer, as in "120/340, 95/60 bytes".
std::string Describe(const std::vector<Exchange>& script) {
  std::string text;
  for (const Exchange& e : script) {
    if (!text.empty()) text += ", ";
    text += std::to_string(e.request) + "/" + std::to_string(e.answer);
  }
  return text + " bytes";
}

// ---------------------------------------------------------------------------
// The real server and the console's connection to it.

void Connect(TSQLConnection& connection, const ServerFixture& server) {
  server.Connect(connection);
}

// Registers every implemented method; the named ones also record how long
// each call of their handler took. Handlers run on the server's threads.
class HandlerClock {
 public:
  explicit HandlerClock(std::set<std::string> timed) : timed_(std::move(timed)) {}

  // Only methods named in ClientRuleCatalogue that the real registry implements are carried over;
  // a method whose handler is missing is skipped.
  void RegisterInto(tarnwick::server::Registry& registry) {
    tarnwick::server::Registry real;
    tarnwick::server::RegisterAllMethods(real);
    for (const tarnwick::MethodSpec& spec : tarnwick::ClientRuleCatalogue()) {
      const tarnwick::server::Handler* handler = real.Find(spec.name);
      if (handler == nullptr) continue;
      if (!timed_.contains(std::string(spec.name))) {
        registry.Register(spec.name, *handler);
        continue;
      }
      // The wrapper holds its own copy of the handler and a pointer to this clock, so the clock
      // must outlive the server. The lock is needed because handlers run on the server's threads.
      registry.Register(spec.name, [this, inner = *handler](tarnwick::server::MethodCall& call) {
        const auto start = SteadyClock::now();
        inner(call);
        const double ms = MsSince(start);
        std::lock_guard lock(mu_);
        ms_.push_back(ms);
      });
    }
  }

  std::vector<double> Take() {
    std::lock_guard lock(mu_);
    return std::exchange(ms_, {});
  }

 private:
  std::set<std::string> timed_;
  std::mutex mu_;
  std::vector<double> ms_;
};

// Captures the clock by reference; each caller declares its clock before its fixture, so the clock
// is destroyed after the server.
ServerFixture::Options TimedServer(HandlerClock& clock) {
  ServerFixture::Options options;
  options.register_methods = [&clock](tarnwick::server::Registry& r) { clock.RegisterInto(r); };
  return options;
}

// ---------------------------------------------------------------------------
// 1. One console call beside bare round trips of its frame sizes.

void BenchCall(int calls, int repeats) {
  HandlerClock handlers({"GetByNamePhoneMoveTelNameABC"});
  ServerFixture server(TimedServer(handlers));
  {
    // The lease is scoped so the connection goes back to the pool before the server is used.
    auto lease = server.GetStorage().Acquire();
    tarnwick::server::SeedDemo(lease.Db(), {.clients = 26, .shops = 2});
  }
  // The letter that starts the fewest names but at least one; phones and
  // mobiles start with digits and the names are Chinese, so the search
  // finds exactly those clients.
  std::string letter;
  int64_t expected = 0;
  {
    auto lease = server.GetStorage().Acquire();
    // Ordering by count and then by letter puts the rarest starting letter first, with ties broken
    // alphabetically.
    auto stmt = lease.Db().Prepare(
        "SELECT substr(NameABC, 1, 1) AS l, count(*) AS n FROM Clients GROUP BY l ORDER BY n, l");
    stmt.Step();
    letter = std::string(stmt.Text(0));
    expected = stmt.Int64(1);
  }

  FrameLog log;
  std::vector<Exchange> frames;
  {
    TSQLConnection recorded;
    recorded.SetTransportFactory(Recording(&log));
    Connect(recorded, server);
    // Discards the connect exchange, so the next Take holds only the frames of the one proxy call.
    log.Take();
    size_t rows = 0;
    {
      TClientRuleClient proxy(recorded.DBXConnection());
      rows = PacketReader(proxy.GetByNamePhoneMoveTelNameABC(letter)).RowCount();
    }
    frames = log.Take();
    // Requires the call to have made exactly three exchanges, which the report later names
    // prepare, execute and close, and to have found the expected number of rows.
    if (frames.size() != 3 || static_cast<int64_t>(rows) != expected) {
      throw std::runtime_error("the call made " + std::to_string(frames.size()) +
                               " exchanges and found " + std::to_string(rows) + " rows");
    }
  }
  const std::vector<Exchange> two(frames.begin(), frames.begin() + 2);  // prepare, execute

  TSQLConnection connection;
  Connect(connection, server);
  // A new proxy for each call and the packet is discarded, so each sample covers a whole proxy's
  // life.
  auto call = [&] {
    TClientRuleClient proxy(connection.DBXConnection());
    const DataPacket packet = proxy.GetByNamePhoneMoveTelNameABC(letter);
  };
  BareLink bare2(two), bare3(frames);

  std::vector<double> full, rt2, rt3, ratios;
  // Samples are in microseconds. Each block's samples are also added to all, and its median is
  // returned for the per-block ratio.
  auto time_block = [](int n, auto&& fn, std::vector<double>& all) {
    std::vector<double> block;
    for (int i = 0; i < n; ++i) {
      const auto start = SteadyClock::now();
      fn();
      block.push_back(MsSince(start) * 1000);
    }
    all.insert(all.end(), block.begin(), block.end());
    return Median(block);
  };
  std::vector<double> warm;
  // Warm-up blocks of calls/10 + 1 for each of the three, with results discarded; the Take below
  // drops the handler times they caused.
  time_block(calls / 10 + 1, call, warm);
  time_block(
      calls / 10 + 1, [&] { bare2.client.RoundTrips(); }, warm);
  time_block(
      calls / 10 + 1, [&] { bare3.client.RoundTrips(); }, warm);
  handlers.Take();
  // Each repeat runs the call and both bare scripts one after another, so all three see the same
  // machine load; ratios records one call to two-trip ratio per repeat.
  for (int r = 0; r < repeats; ++r) {
    const double f = time_block(calls, call, full);
    const double b = time_block(
        calls, [&] { bare2.client.RoundTrips(); }, rt2);
    time_block(
        calls, [&] { bare3.client.RoundTrips(); }, rt3);
    ratios.push_back(f / b);
  }
  std::vector<double> handler_us = handlers.Take();
  // Handler times arrive in milliseconds and are converted to microseconds to match the other
  // columns.
  for (double& ms : handler_us) ms *= 1000;
  connection.SetConnected(false);

  std::printf("\n== 1. one console call: GetByNamePhoneMoveTelNameABC('%s'), %lld row(s)\n",
              letter.c_str(), static_cast<long long>(expected));
  std::printf("frames (request/answer): prepare %zu/%zu, execute %zu/%zu, close %zu/%zu bytes\n",
              frames[0].request, frames[0].answer, frames[1].request, frames[1].answer,
              frames[2].request, frames[2].answer);
  std::printf("%d x %d calls each, interleaved\n", repeats, calls);
  std::printf("%-36s %10s %10s\n", "", "median us", "p99 us");
  std::printf("%-36s %10.1f %10.1f\n", "proxy call (prepare, execute, close)", Median(full),
              Percentile(full, 0.99));
  std::printf("%-36s %10.1f %10.1f\n", "  of which server handler", Median(handler_us),
              Percentile(handler_us, 0.99));
  std::printf("%-36s %10.1f %10.1f\n", "bare TCP: 2 round trips", Median(rt2),
              Percentile(rt2, 0.99));
  std::printf("%-36s %10.1f %10.1f\n", "bare TCP: 3 round trips (+ close)", Median(rt3),
              Percentile(rt3, 0.99));
  std::printf("ratio call / 2 round trips: median %.2fx (blocks %.2f-%.2f), p99 %.2fx\n",
              Median(full) / Median(rt2), *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()),
              Percentile(full, 0.99) / Percentile(rt2, 0.99));
  std::printf("ratio call / 3 round trips: median %.2fx\n", Median(full) / Median(rt3));
  // Takes the handler's median out of the call's to compare what the network and client add with
  // two bare round trips.
  std::printf("ratio (call - handler) / 2 round trips: median %.2fx\n",
              (Median(full) - Median(handler_us)) / Median(rt2));
}

// ---------------------------------------------------------------------------
// 2. GetAll into the dataset beside reading the same rows from the file.

// Demo-like client rows, written with one prepared statement in one
// transaction: the full demo seed adds a year of activity per client, which
// GetAll never reads and which takes half a minute at this size.
void InsertClients(tarnwick::server::Database& db, int count) {
  struct Hanzi {
    const char* text;
    char initial;
  };
  static constexpr Hanzi kSurnames[] = {{"王", 'W'}, {"李", 'L'}, {"张", 'Z'}, {"刘", 'L'},
                                        {"陈", 'C'}, {"杨", 'Y'}, {"黄", 'H'}, {"赵", 'Z'},
                                        {"吴", 'W'}, {"周", 'Z'}, {"徐", 'X'}, {"孙", 'S'}};
  static constexpr Hanzi kGiven[] = {{"伟", 'W'}, {"芳", 'F'}, {"娜", 'N'}, {"敏", 'M'},
                                     {"静", 'J'}, {"丽", 'L'}, {"强", 'Q'}, {"磊", 'L'},
                                     {"军", 'J'}, {"洋", 'Y'}, {"勇", 'Y'}, {"艳", 'Y'},
                                     {"杰", 'J'}, {"娟", 'J'}, {"涛", 'T'}, {"明", 'M'}};
  static constexpr const char* kCardTypes[] = {"普通卡", "银卡", "金卡", "钻石卡"};
  // All rows are written in one immediate transaction, committed once at the end.
  tarnwick::server::Transaction tx(db, tarnwick::server::Transaction::Mode::kImmediate);
  auto client = db.Prepare(
      "INSERT INTO Clients (ID, Name, NameABC, Phone, MoveTel, ShopID, CardType, "
      "InternalCardID, State, PhotoPath, SMSFee, Birthday, LunarBirthday, Gender, CreateDate) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  uint64_t x = 20240601;
  // A 64-bit xorshift with shifts 13, 7 and 17 from a fixed seed; next(n) returns a value from 0
  // to n - 1 by modulo.
  auto next = [&x](uint32_t below) {  // xorshift: same rows every run
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return static_cast<uint32_t>(x % below);
  };
  // Sizes fit the longest output: letters holds three initials and the NUL, and id, phone and
  // mobile stay under 16 characters for any count this benchmark uses.
  char id[16], name[16], letters[4], phone[16], mobile[16], card[16], photo[32], shop[8];
  char birthday[16], lunar[8], created[16];
  for (int i = 1; i <= count; ++i) {
    const Hanzi& s = kSurnames[next(std::size(kSurnames))];
    const Hanzi& g1 = kGiven[next(std::size(kGiven))];
    const Hanzi& g2 = kGiven[next(std::size(kGiven))];
    std::snprintf(id, sizeof id, "C%06d", i);
    std::snprintf(name, sizeof name, "%s%s%s", s.text, g1.text, g2.text);
    std::snprintf(letters, sizeof letters, "%c%c%c", s.initial, g1.initial, g2.initial);
    // 20000000 plus 0 to 79999998 always has eight digits, giving an 11-character number.
    std::snprintf(phone, sizeof phone, "021%08u", 20000000 + next(79999999));
    std::snprintf(mobile, sizeof mobile, "13%09u", next(1000000000));
    std::snprintf(card, sizeof card, "IC%08d", 10000000 + i);
    std::snprintf(photo, sizeof photo, "photos/%s.jpg", id);
    std::snprintf(shop, sizeof shop, "S%02u", 1 + next(6));
    std::snprintf(birthday, sizeof birthday, "19%02u-%02u-%02u", 50 + next(50), 1 + next(12),
                  1 + next(28));
    std::snprintf(lunar, sizeof lunar, "%02u-%02u", 1 + next(12), 1 + next(29));
    std::snprintf(created, sizeof created, "20%02u-%02u-%02u", 15 + next(10), 1 + next(12),
                  1 + next(28));
    // Draws one number each time it is called: the text for percent cases out of 100, and nullopt
    // for the rest.
    auto maybe = [&](uint32_t percent, const char* text) {
      return next(100) < percent ? std::optional<std::string_view>(text) : std::nullopt;
    };
    // Resets the statement so it can run again with the new row's values.
    client.Reset();
    client
        .BindAll(std::string_view(id), std::string_view(name), std::string_view(letters),
                 maybe(60, phone), maybe(95, mobile), std::string_view(shop),
                 std::string_view(kCardTypes[next(4)]), maybe(80, card),
                 std::string_view(next(100) < 90 ? "0" : "1"), maybe(10, photo),
                 static_cast<int>(next(100) < 30), std::string_view(birthday), maybe(40, lunar),
                 std::string_view(next(2) == 0 ? "M" : "F"), std::string_view(created))
        .Run();
  }
  tx.Commit();
}

void BenchGetAll(int rows, int repeats) {
  HandlerClock handlers({"GetAll"});
  ServerFixture server(TimedServer(handlers));
  {
    auto lease = server.GetStorage().Acquire();
    const auto start = SteadyClock::now();
    // clients = 0 writes the demo's shops only; the client rows come from InsertClients.
    tarnwick::server::SeedDemo(lease.Db(), {.clients = 0});  // the shops
    InsertClients(lease.Db(), rows);
    std::printf("\n(wrote %d clients in %.1f s)\n", rows, MsSince(start) / 1000);
  }
  const std::string sql =
      "SELECT " + std::string(tarnwick::server::kClientGridColumns) + " FROM Clients ORDER BY ID";

  sqlite3* direct = nullptr;
  // A separate read-only connection to the same file, so the reference read does not use the
  // server's pool.
  if (sqlite3_open_v2(server.DbPath().c_str(), &direct, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    throw std::runtime_error("cannot open " + server.DbPath().string());
  }
  // Closes the direct connection on every exit, thrown exceptions included.
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> direct_guard(direct, &sqlite3_close);
  size_t sink = 0;
  size_t file_rows = 0;
  auto on_file = [&] {
    const auto start = SteadyClock::now();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(direct, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(direct));
    }
    file_rows = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      ++file_rows;
      for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_INTEGER:
            sink += static_cast<size_t>(sqlite3_column_int64(stmt, c));
            break;
          case SQLITE_NULL:
            break;
          default:
            // Text, real and blob columns all count their byte length, read through
            // sqlite3_column_text.
            sink += sqlite3_column_text(stmt, c) != nullptr ? sqlite3_column_bytes(stmt, c) : 0;
        }
      }
    }
    sqlite3_finalize(stmt);
    return MsSince(start);
  };

  TSQLConnection connection;
  Connect(connection, server);
  TClientDataSet cds;
  size_t packet_bytes = 0;
  std::vector<double> decode;
  auto over_wire = [&] {
    // Close frees the previous run's rows outside the timed span.
    cds.Close();  // the previous rows go before the clock starts
    const auto start = SteadyClock::now();
    DataPacket packet;
    {
      // The proxy is scoped so it is freed before the received timestamp, which keeps the decode
      // span to SetData and Open.
      TClientRuleClient proxy(connection.DBXConnection());
      packet = proxy.GetAll();
    }
    const auto received = SteadyClock::now();
    cds.SetData(packet);
    cds.Open();
    decode.push_back(MsSince(received));
    packet_bytes = packet.Bytes().size();
    return MsSince(start);
  };

  // One untimed run of each first; the handler times and decode figures from it are then
  // discarded.
  over_wire();  // warm the server's page cache and statement
  on_file();
  handlers.Take();
  decode.clear();
  std::vector<double> wire_ms, file_ms, ratios;
  for (int r = 0; r < repeats; ++r) {
    wire_ms.push_back(over_wire());
    file_ms.push_back(on_file());
    ratios.push_back(wire_ms.back() / file_ms.back());
  }
  // Checks the dataset and the file read from the last run both saw exactly the inserted number of
  // rows.
  if (cds.RecordCount() != static_cast<size_t>(rows) || file_rows != static_cast<size_t>(rows)) {
    throw std::runtime_error("GetAll or the file read did not see every client");
  }
  const std::vector<double> handler_ms = handlers.Take();
  connection.SetConnected(false);

  std::printf("== 2. GetAll of %d clients (%zu-byte packet), %d runs each, interleaved\n", rows,
              packet_bytes, repeats);
  std::printf("%-44s %10s %10s\n", "", "median ms", "min ms");
  std::printf("%-44s %10.1f %10.1f\n", "GetAll end to end into TClientDataSet", Median(wire_ms),
              *std::min_element(wire_ms.begin(), wire_ms.end()));
  std::printf("%-44s %10.1f %10.1f\n", "  of which server handler (query + encode)",
              Median(handler_ms), *std::min_element(handler_ms.begin(), handler_ms.end()));
  std::printf("%-44s %10.1f %10.1f\n", "  of which SetData + Open", Median(decode),
              *std::min_element(decode.begin(), decode.end()));
  std::printf("%-44s %10.1f %10.1f\n", "sqlite3 step + read every column", Median(file_ms),
              *std::min_element(file_ms.begin(), file_ms.end()));
  std::printf("ratio GetAll / sqlite read: median %.2fx (runs %.2f-%.2f)\n",
              Median(wire_ms) / Median(file_ms), *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
  // Uses sink so the column reads cannot be optimised away.
  if (sink == 42) std::puts("");
}

// ---------------------------------------------------------------------------
// 3. The console's timed loop, headless, against the demo server.

// Bare round trips of script, timed one set at a time; microseconds.
std::vector<double> TimeBare(const std::vector<Exchange>& script, int n) {
  BareLink link(script);
  // n/10 + 1 untimed passes warm the link first; each timed sample covers the whole script once,
  // in microseconds.
  for (int i = 0; i < n / 10 + 1; ++i) link.client.RoundTrips();
  std::vector<double> us;
  for (int i = 0; i < n; ++i) {
    const auto start = SteadyClock::now();
    link.client.RoundTrips();
    us.push_back(MsSince(start) * 1000);
  }
  return us;
}

// The median request and answer of every kth exchange from first on.
Exchange MedianExchange(const std::vector<Exchange>& all, size_t first, size_t k) {
  std::vector<double> requests, answers;
  for (size_t i = first; i < all.size(); i += k) {
    requests.push_back(static_cast<double>(all[i].request));
    answers.push_back(static_cast<double>(all[i].answer));
  }
  // The medians are computed as doubles and then truncated back to whole bytes.
  return {static_cast<size_t>(Median(requests)), static_cast<size_t>(Median(answers))};
}

void BenchLoop(int runs) {
  HandlerClock handlers({"GetAll", "GetByNamePhoneMoveTelNameABC"});
  ServerFixture server(TimedServer(handlers));
  constexpr int kDemoClients = 5000;
  {
    auto lease = server.GetStorage().Acquire();
    tarnwick::server::SeedDemo(lease.Db(), {.clients = kDemoClients});
  }

  ScratchDir scratch;  // before the environment: it reads the XDG variables it sets
  ConsoleEnvironment environment;
  environment.settings_file = scratch.work() / "Tarnwick.ini";
  auto form = std::make_unique<TForm5>(std::move(environment));
  FrameLog log;
  // Set before BitBtn3Click connects, so the console's connection logs its frames.
  form->SQLConnection1.SetTransportFactory(Recording(&log));
  form->LabeledEdit1->setText(QString::fromStdString(server.Host()));
  form->LabeledEdit2->setText(QString::fromStdString(server.PortText()));
  form->LabeledEdit3->setText(QString::fromStdString(server.User()));
  form->LabeledEdit4->setText(QString::fromStdString(server.Password()));
  form->BitBtn3Click();
  if (!form->SQLConnection1.Connected()) throw std::runtime_error("the console did not connect");
  // Item 1 and the value 1 are the settings the report below calls the fast plan with a 1 ms
  // interval.
  form->RadioGroup1->SetItemIndex(1);
  form->SpinEdit1->setValue(1);
  // Drops the frames and handler times from connecting, so the counts below cover only the timed
  // runs.
  log.Take();
  handlers.Take();

  // The window's own tick handler, wrapped in a clock: same work, same order.
  QObject::disconnect(&form->Timer1, &PlanTimer::Tick, form.get(), &TForm5::Timer1Timer);
  std::vector<double> run_ms;
  double rows = 0;
  bool failed = false;
  QEventLoop loop;
  // The wrapped tick counts the rows loaded each run. A timer left disabled after a tick counts as
  // a failed run; after the requested number of runs, BitBtn2Click stops the loop.
  QObject::connect(&form->Timer1, &PlanTimer::Tick, form.get(), [&] {
    const auto start = SteadyClock::now();
    form->Timer1Timer();
    run_ms.push_back(MsSince(start));
    rows += static_cast<double>(form->cdsMain.Active() ? form->cdsMain.RecordCount() : 0);
    if (!form->Timer1.Enabled()) {
      failed = true;
      loop.quit();
    } else if (static_cast<int>(run_ms.size()) == runs) {
      form->BitBtn2Click();
      loop.quit();
    }
  });
  // Wall time includes the timer's intervals between runs, so runs per second reflects the whole
  // loop.
  const auto start = SteadyClock::now();
  form->BitBtn1Click();
  loop.exec();
  const double wall_ms = MsSince(start);
  if (failed) throw std::runtime_error("a run failed; see the console's log");

  const std::vector<double> handler_ms = handlers.Take();
  const std::vector<Exchange> frames = log.Take();
  // Each run must have made one handler call and three exchanges, or the per-run subtraction below
  // would pair the wrong numbers.
  if (handler_ms.size() != run_ms.size() || frames.size() != 3 * run_ms.size()) {
    throw std::runtime_error("runs, handler calls and exchanges do not line up");
  }
  // The median sizes of the first and second exchange of each run's three give the bare scripts of
  // two and three round trips.
  const std::vector<Exchange> loop_two = {MedianExchange(frames, 0, 3),
                                          MedianExchange(frames, 1, 3)};
  const std::vector<Exchange> loop_three = {loop_two[0], loop_two[1], MedianExchange(frames, 2, 3)};
  // TimeBare returns microseconds, so dividing by 1000 gives milliseconds like run_ms.
  const double net2 = Median(TimeBare(loop_two, 2000)) / 1000;
  const double net3 = Median(TimeBare(loop_three, 2000)) / 1000;

  // The same call without the window: proxy, packet into a bare dataset.
  std::vector<double> bare_call_ms;
  {
    TClientDataSet cds;
    SystemLetterSource letters;
    TDBXConnection* connection = form->SQLConnection1.DBXConnection();
    for (int i = 0; i < runs; ++i) {
      cds.Close();
      const auto start = SteadyClock::now();
      {
        TClientRuleClient proxy(connection);
        // A letter is drawn fresh for each call, so the rows found can differ from run to run.
        cds.SetData(proxy.GetByNamePhoneMoveTelNameABC(std::string(1, letters.DrawLetter())));
      }
      cds.Open();
      bare_call_ms.push_back(MsSince(start));
    }
  }
  // Takes only the handler times from these windowless calls, since the loop's were taken before.
  const std::vector<double> bare_handler_ms = handlers.Take();

  std::vector<double> console2, console3;
  for (size_t i = 0; i < run_ms.size(); ++i) {
    // The console's share of one run is its time less its own handler time and the median bare
    // network time.
    console2.push_back(run_ms[i] - handler_ms[i] - net2);
    console3.push_back(run_ms[i] - handler_ms[i] - net3);
  }
  const double run_median = Median(run_ms);

  std::printf("\n== 3. timed loop: %d runs of the fast plan, interval 1 ms, %d demo clients\n",
              static_cast<int>(run_ms.size()), kDemoClients);
  std::printf("rows per run: mean %.0f; median frames: %s\n", rows / run_ms.size(),
              Describe(loop_three).c_str());
  std::printf("runs per second: %.0f (wall %.2f s, interval included)\n",
              1000.0 * run_ms.size() / wall_ms, wall_ms / 1000);
  std::printf("%-44s %10s %10s\n", "", "median ms", "p99 ms");
  std::printf("%-44s %10.3f %10.3f\n", "run (Timer1Timer: Process and its log line)", run_median,
              Percentile(run_ms, 0.99));
  // With fewer than four runs, quarter is 0, and Median of an empty range prints 0.
  const size_t quarter = run_ms.size() / 4;
  std::printf("%-44s %10.3f %10.3f\n", "  first / last quarter of the runs",
              Median({run_ms.begin(), run_ms.begin() + quarter}),
              Median({run_ms.end() - quarter, run_ms.end()}));
  std::printf("%-44s %10.3f %10.3f\n", "server handler", Median(handler_ms),
              Percentile(handler_ms, 0.99));
  std::printf("%-44s %10.3f %10.3f\n", "same call, no window (proxy + SetData/Open)",
              Median(bare_call_ms), Percentile(bare_call_ms, 0.99));
  std::printf("%-44s %10.3f %10.3f\n", "  its server handler", Median(bare_handler_ms),
              Percentile(bare_handler_ms, 0.99));
  std::printf("%-44s %10.3f\n", "network: 2 bare round trips, these sizes", net2);
  std::printf("%-44s %10.3f\n", "network: 3 bare round trips (+ close)", net3);
  std::printf("%-44s %10.3f %10.3f  (%.0f%% of a run)\n", "console share (run - handler - 2 RT)",
              Median(console2), Percentile(console2, 0.99), 100 * Median(console2) / run_median);
  std::printf("%-44s %10.3f %10.3f  (%.0f%% of a run)\n", "console share (run - handler - 3 RT)",
              Median(console3), Percentile(console3, 0.99), 100 * Median(console3) / run_median);
}

class StderrReporter final : public ErrorReporter {
 public:
  void Report(const QString& message) override {
    std::fprintf(stderr, "console error: %s\n", message.toUtf8().constData());
  }
};

// The first argument that starts with --name= wins; atoi makes a value that is not a number 0.
int Option(int argc, char** argv, const std::string& name, int fallback) {
  const std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).starts_with(prefix)) return std::atoi(argv[i] + prefix.size());
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  // Falls back to offscreen only when the variable is unset or empty.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TarnwickApplication app(argc, argv);
  app.SetErrorReporter(std::make_unique<StderrReporter>());

  std::set<std::string> parts;
  // Every argument not starting with '-' is taken as a part name; a name that matches no part runs
  // nothing.
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') parts.insert(argv[i]);
  }
  const bool all = parts.empty();
  // Any benchmark's exception stops the rest and ends the process with status 1.
  try {
    if (all || parts.contains("call")) {
      BenchCall(Option(argc, argv, "calls", 2000), Option(argc, argv, "repeats", 5));
    }
    if (all || parts.contains("getall")) {
      BenchGetAll(Option(argc, argv, "rows", 100000), Option(argc, argv, "repeats", 5));
    }
    if (all || parts.contains("loop")) BenchLoop(Option(argc, argv, "runs", 2000));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_e2e: %s\n", e.what());
    return 1;
  }
  return 0;
}
