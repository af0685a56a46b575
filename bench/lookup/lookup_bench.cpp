// GetVPageByShopID (a first and a deep page), GetByID and a one-letter client
// search (GetByNamePhoneMoveTelNameABC) over the demo data,
// each timed end to end through TClientRuleClient over loopback and beside
// the very SQL its handler ran (captured with its bound values), stepped to
// the last row on a plain SQLite connection to the same file. Prints
// medians and their ratio.
//
//   bench_lookup [clients] [iterations]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_server/admin/DemoSeed.h"
#include "bench/support/BesideSqlite.h"

using tarnwick::bench::BenchCase;
using Clock = std::chrono::steady_clock;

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
  const std::vector<BenchCase> cases = {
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

  return tarnwick::bench::TimeBesideSqlite(server, cases, iterations, true);
}
