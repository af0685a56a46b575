#pragma once

// Times server methods end to end through TClientRuleClient over loopback,
// each beside the very SQL its handler ran (captured with its bound values)
// stepped to the last row on a plain SQLite connection to the same file,
// and prints the medians and their ratio. The lookup and report benches
// share it.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_server/methods/AllMethods.h"
#include "app_server/methods/MethodCall.h"
#include "datapacket/Packet.h"
#include "dbx/SqlConnection.h"
#include "server_methods/ProxyClassUnt.h"
#include "tests/support/ServerFixture.h"

namespace tarnwick::bench {

struct BenchCase {
  std::string label, method;
  std::vector<server::ParamValue> inputs;  // by ordinal, as the proxy sends them
  std::function<DataPacket(TClientRuleClient&)> call;
};

// Runs fn iterations times; the median in milliseconds.
template <typename Fn>
double MedianMs(int iterations, Fn fn) {
  std::vector<double> samples;
  for (int i = 0; i < iterations; ++i) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    samples.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

namespace internal {

inline int TraceStatement(unsigned, void* context, void* stmt, void*) {
  if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt))) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(sql);
    sqlite3_free(sql);
  }
  return 0;
}

// Runs the handler once in-process and returns the SQL it ran, values bound.
inline std::string CapturedSql(server::Database& db, const BenchCase& c) {
  server::Registry registry;
  server::RegisterAllMethods(registry);
  std::vector<std::string> statements;
  sqlite3_trace_v2(db.Handle(), SQLITE_TRACE_STMT, internal::TraceStatement, &statements);
  std::vector<server::ParamValue> values = c.inputs;
  values.emplace_back();  // the result
  server::MethodCall call(*registry.FindSpec(c.method), values, db);
  (*registry.Find(c.method))(call);
  sqlite3_trace_v2(db.Handle(), 0, nullptr, nullptr);
  if (statements.size() != 1) throw std::runtime_error(c.method + " ran more than one query");
  return statements.front();
}

}  // namespace internal

// Prints one row per case, times in microseconds or milliseconds. Returns
// the process's exit code.
inline int TimeBesideSqlite(testing::ServerFixture& server, const std::vector<BenchCase>& cases,
                            int iterations, bool microseconds) {
  TSQLConnection connection;
  server.Connect(connection);
  TClientRuleClient proxy(connection.DBXConnection());

  sqlite3* direct = nullptr;
  if (sqlite3_open_v2(server.DbPath().c_str(), &direct, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", server.DbPath().c_str());
    return 1;
  }
  const double scale = microseconds ? 1000.0 : 1.0;
  const char* unit = microseconds ? "us" : "ms";
  std::printf("%-28s %6s %10s %s %10s %s %7s\n", "query", "rows", "proxy", unit, "sqlite", unit,
              "ratio");
  for (const BenchCase& c : cases) {
    std::string sql;
    {
      auto lease = server.GetStorage().Acquire();
      sql = internal::CapturedSql(lease.Db(), c);
    }
    const size_t rows = PacketReader(c.call(proxy)).RowCount();  // warms both caches
    const double over_wire = MedianMs(iterations, [&] { c.call(proxy); });
    const double on_file = MedianMs(iterations, [&] {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(direct, sql.c_str(), -1, &stmt, nullptr);
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int col = 0; col < sqlite3_column_count(stmt); ++col) sqlite3_column_text(stmt, col);
      }
      sqlite3_finalize(stmt);
    });
    std::printf("%-28s %6zu %13.2f %13.2f %7.2f\n", c.label.c_str(), rows, over_wire * scale,
                on_file * scale, over_wire / on_file);
  }
  sqlite3_close(direct);
  return 0;
}

}  // namespace tarnwick::bench
