// The heaviest statistics and report methods over the demo's year of
// activity (5,000 clients), each timed end to end through TClientRuleClient
// over loopback and beside the very SQL its handler ran (captured with its
// bound values), stepped to the last row on a plain SQLite connection to
// the same file. Prints medians and their ratio.
//
//   bench_reports [iterations]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_server/admin/DemoSeed.h"
#include "app_server/methods/AllMethods.h"
#include "app_server/methods/MethodCall.h"
#include "datapacket/Packet.h"
#include "dbx/SqlConnection.h"
#include "server_methods/ProxyClassUnt.h"
#include "tests/support/ServerFixture.h"

namespace {

using tarnwick::server::ParamValue;
using Clock = std::chrono::steady_clock;

struct Report {
  std::string method;
  std::vector<ParamValue> inputs;  // by ordinal, as the proxy sends them
  std::function<DataPacket(TClientRuleClient&)> call;
};

int TraceStatement(unsigned, void* context, void* stmt, void*) {
  char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
  if (sql != nullptr) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(sql);
    sqlite3_free(sql);
  }
  return 0;
}

// Runs the handler once in-process and returns the SQL it ran, values bound.
std::string CapturedSql(tarnwick::server::Database& db, const Report& report) {
  tarnwick::server::Registry registry;
  tarnwick::server::RegisterAllMethods(registry);
  std::vector<std::string> statements;
  sqlite3_trace_v2(db.Handle(), SQLITE_TRACE_STMT, TraceStatement, &statements);
  std::vector<ParamValue> values = report.inputs;
  values.emplace_back();  // the result
  tarnwick::server::MethodCall call(*registry.FindSpec(report.method), values, db);
  (*registry.Find(report.method))(call);
  sqlite3_trace_v2(db.Handle(), 0, nullptr, nullptr);
  if (statements.size() != 1) throw std::runtime_error(report.method + " ran more than one query");
  return statements.front();
}

double MedianMs(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

template <typename Fn>
double Time(int iterations, Fn fn) {
  std::vector<double> samples;
  for (int i = 0; i < iterations; ++i) {
    const auto start = Clock::now();
    fn();
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return MedianMs(samples);
}

}  // namespace

int main(int argc, char** argv) {
  const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  tarnwick::testing::ServerFixture server;
  {
    auto lease = server.GetStorage().Acquire();
    const auto start = Clock::now();
    tarnwick::server::SeedDemo(lease.Db());
    std::printf("demo seed (5000 clients and their year): %.0f ms\n",
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }

  const std::string first = "2024-06-01", last = "2025-05-31";
  const std::string first_dt = "2024-06-01 00:00:00", end_dt = "2025-06-01 00:00:00";
  const std::vector<Report> reports = {
      {"GetClientMonthSettlement",
       {std::string("S01"), first_dt, end_dt},
       [&](TClientRuleClient& p) { return p.GetClientMonthSettlement("S01", first_dt, end_dt); }},
      {"GetClientStatisticsInfo",
       {first, last, std::string("S01")},
       [&](TClientRuleClient& p) { return p.GetClientStatisticsInfo(first, last, "S01"); }},
      {"GetEverySingleDay",
       {first, last, std::string("S01")},
       [&](TClientRuleClient& p) { return p.GetEverySingleDay(first, last, "S01"); }},
      {"GetGroupByAge",
       {first, last, std::string("2025"), std::string("S01")},
       [&](TClientRuleClient& p) { return p.GetGroupByAge(first, last, "2025", "S01"); }},
      {"GetClientOutPercentage",
       {first, std::string("2024-11-30"), std::string("2024-12-01"), last, std::string("S01")},
       [&](TClientRuleClient& p) {
         return p.GetClientOutPercentage(first, "2024-11-30", "2024-12-01", last, "S01");
       }},
  };

  TSQLConnection connection;
  server.Connect(connection);
  TClientRuleClient proxy(connection.DBXConnection());

  sqlite3* direct = nullptr;
  if (sqlite3_open_v2(server.DbPath().c_str(), &direct, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", server.DbPath().c_str());
    return 1;
  }
  std::printf("%-26s %6s %12s %12s %8s\n", "method", "rows", "proxy ms", "sqlite ms", "ratio");
  for (const Report& report : reports) {
    std::string sql;
    {
      auto lease = server.GetStorage().Acquire();
      sql = CapturedSql(lease.Db(), report);
    }
    size_t rows = PacketReader(report.call(proxy)).RowCount();  // warm both caches
    const double over_wire = Time(iterations, [&] { report.call(proxy); });
    const double on_file = Time(iterations, [&] {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(direct, sql.c_str(), -1, &stmt, nullptr);
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) sqlite3_column_text(stmt, c);
      }
      sqlite3_finalize(stmt);
    });
    std::printf("%-26s %6zu %12.2f %12.2f %8.2f\n", report.method.c_str(), rows, over_wire, on_file,
                over_wire / on_file);
  }
  sqlite3_close(direct);
  connection.SetConnected(false);
  return 0;
}
