// Prints: the time to seed N demo clients, and the cost of encoding all
// client rows into a DataPacket beside a plain SQLite read of the same rows
// (every column stepped and read), measured side by side in one run.
//
//   bench_storage [clients]      (default 100000)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app_server/admin/DemoSeed.h"
#include "app_server/storage/CoreSchema.h"
#include "app_server/storage/QueryPacket.h"
#include "app_server/storage/Storage.h"

using namespace tarnwick::server;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

template <typename F>
double BestOf(int runs, F&& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    f();
    best = std::min(best, Ms(Clock::now() - start));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int clients = argc > 1 ? std::atoi(argv[1]) : 100000;
  const auto dir =
      std::filesystem::temp_directory_path() / ("tarnwick-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    Storage storage((dir / "bench.db").string());
    auto db = storage.Acquire();

    auto start = Clock::now();
    SeedDemo(*db, {.clients = clients});
    std::printf("seed %d clients: %.0f ms\n", clients, Ms(Clock::now() - start));

    const std::string sql =
        "SELECT " + std::string(kClientGridColumns) + " FROM Clients ORDER BY ID";
    Statement stmt = db->Prepare(sql);
    size_t sink = 0;
    const double raw = BestOf(5, [&] {
      while (stmt.Step()) {
        for (int c = 0; c < stmt.ColumnCount(); ++c) {
          sink += stmt.Kind(c) == ColumnKind::kText ? stmt.Text(c).size()
                                                    : static_cast<size_t>(stmt.Int64(c));
        }
      }
      stmt.Reset();
    });
    size_t bytes = 0;
    const double packet = BestOf(5, [&] { bytes = QueryToPacket(stmt).Bytes().size(); });
    std::printf("all %d rows: sqlite read %.1f ms, to packet %.1f ms (%.2fx), packet %zu bytes\n",
                clients, raw, packet, packet / raw, bytes);
    if (sink == 42) std::puts("");
  }
  std::filesystem::remove_all(dir);
  return 0;
}
