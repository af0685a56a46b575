// The heaviest statistics and report methods over the demo's year of
// activity (5,000 clients), each timed end to end through TClientRuleClient
// over loopback and beside the very SQL its handler ran (captured with its
// bound values), stepped to the last row on a plain SQLite connection to
// the same file. Prints medians and their ratio.
//
//   bench_reports [iterations]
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
  const std::vector<BenchCase> reports = {
      {"GetClientMonthSettlement",
       "GetClientMonthSettlement",
       {std::string("S01"), first_dt, end_dt},
       [&](TClientRuleClient& p) { return p.GetClientMonthSettlement("S01", first_dt, end_dt); }},
      {"GetClientStatisticsInfo",
       "GetClientStatisticsInfo",
       {first, last, std::string("S01")},
       [&](TClientRuleClient& p) { return p.GetClientStatisticsInfo(first, last, "S01"); }},
      {"GetEverySingleDay",
       "GetEverySingleDay",
       {first, last, std::string("S01")},
       [&](TClientRuleClient& p) { return p.GetEverySingleDay(first, last, "S01"); }},
      {"GetGroupByAge",
       "GetGroupByAge",
       {first, last, std::string("2025"), std::string("S01")},
       [&](TClientRuleClient& p) { return p.GetGroupByAge(first, last, "2025", "S01"); }},
      {"GetClientOutPercentage",
       "GetClientOutPercentage",
       {first, std::string("2024-11-30"), std::string("2024-12-01"), last, std::string("S01")},
       [&](TClientRuleClient& p) {
         return p.GetClientOutPercentage(first, "2024-11-30", "2024-12-01", last, "S01");
       }},
  };

  return tarnwick::bench::TimeBesideSqlite(server, reports, iterations, false);
}
