// GetVPageByShopID (a first and a deep page), GetByID and a one-letter client
// search (GetByNamePhoneMoveTelNameABC) over the demo data,
// each timed end to end through TClientRuleClient over loopback and beside
// the very SQL its handler ran (captured with its bound values), stepped to
// the last row on a plain SQLite connection to the same file. Prints
// medians and their ratio.
//
//   bench_lookup [clients] [iterations]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

struct Case {
  std::string label, method;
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
std::string CapturedSql(tarnwick::server::Database& db, const Case& c) {
  tarnwick::server::Registry registry;
  tarnwick::server::RegisterAllMethods(registry);
  std::vector<std::string> statements;
  sqlite3_trace_v2(db.Handle(), SQLITE_TRACE_STMT, TraceStatement, &statements);
  std::vector<ParamValue> values = c.inputs;
  values.emplace_back();  // the result
  tarnwick::server::MethodCall call(*registry.FindSpec(c.method), values, db);
  (*registry.Find(c.method))(call);
  sqlite3_trace_v2(db.Handle(), 0, nullptr, nullptr);
  if (statements.size() != 1) throw std::runtime_error(c.method + " ran more than one query");
  return statements.front();
}

template <typename Fn>
double MedianUs(int iterations, Fn fn) {
  std::vector<double> samples;
  for (int i = 0; i < iterations; ++i) {
    const auto start = Clock::now();
    fn();
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int clients = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
  const int iterations = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  tarnwick::testing::ServerFixture server;
  {
    auto lease = server.GetStorage().Acquire();
    const auto start = Clock::now();
    tarnwick::server::DemoSeedOptions options;
    options.clients = clients;
    tarnwick::server::SeedDemo(lease.Db(), options);
    std::printf("demo seed (%d clients): %.0f ms\n", clients,
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }

  const std::string shop = "S01";
  char id_text[16];
  std::snprintf(id_text, sizeof id_text, "C%06d", clients / 2);  // the demo's id form
  const std::string id = id_text;
  const int32_t deep = std::max(0, clients / 6 - 100);  // near the end of one shop's rows
  const std::vector<Case> cases = {
      {"GetVPageByShopID first 50",
       "GetVPageByShopID",
       {0, 50, shop, false},
       [&](TClientRuleClient& p) { return p.GetVPageByShopID(0, 50, shop, false); }},
      {"GetVPageByShopID deep 50",
       "GetVPageByShopID",
       {deep, 50, shop, true},
       [&](TClientRuleClient& p) { return p.GetVPageByShopID(deep, 50, shop, true); }},
      {"GetByID", "GetByID", {id}, [&](TClientRuleClient& p) { return p.GetByID(id); }},
      // No demo initial is V: every leg of the search runs, and no row is
      // encoded, so the figure is the query's own cost.
      {"search one letter (V)",
       "GetByNamePhoneMoveTelNameABC",
       {std::string("V")},
       [&](TClientRuleClient& p) { return p.GetByNamePhoneMoveTelNameABC("V"); }},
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
  std::printf("%-28s %5s %12s %12s %7s\n", "query", "rows", "proxy us", "sqlite us", "ratio");
  for (const Case& c : cases) {
    std::string sql;
    {
      auto lease = server.GetStorage().Acquire();
      sql = CapturedSql(lease.Db(), c);
    }
    const size_t rows = PacketReader(c.call(proxy)).RowCount();  // warms both caches
    const double over_wire = MedianUs(iterations, [&] { c.call(proxy); });
    const double on_file = MedianUs(iterations, [&] {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(direct, sql.c_str(), -1, &stmt, nullptr);
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int col = 0; col < sqlite3_column_count(stmt); ++col) sqlite3_column_text(stmt, col);
      }
      sqlite3_finalize(stmt);
    });
    std::printf("%-28s %5zu %12.1f %12.1f %7.1f\n", c.label.c_str(), rows, over_wire, on_file,
                over_wire / on_file);
  }
  sqlite3_close(direct);
  connection.SetConnected(false);
  return 0;
}
