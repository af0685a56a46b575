/*
 * Seeds per-client time cards, stored balances, commemorations and points-ledger rows, then
 * rebates for each card type at each shop, then runs kRecomputePointsSql. Clients are read in ID
 * order and each one's draws come from one DemoRandom seeded from seed XORed with a constant.
 * Dates are offsets in days from the demo year's first day, which SQLite's date() and datetime()
 * turn into calendar dates.
 */
#include "app_server/admin/DemoSeedCards.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "app_server/admin/DemoRandom.h"
#include "app_server/storage/CardsSchema.h"
#include "app_server/storage/Database.h"

namespace tarnwick::server {
namespace {

struct TimeCardKind {
  std::string_view name;
  int times;
  int64_t price_yuan;
};
constexpr std::array<TimeCardKind, 5> kTimeCards{{
    {"洗护10次", 10, 980},
    {"面部护理12次", 12, 2680},
    {"肩颈理疗8次", 8, 1580},
    {"美甲6次", 6, 600},
    {"水疗SPA10次", 10, 3980},
}};
constexpr std::array<std::string_view, 4> kOccasions{"结婚纪念日", "生日宴", "入会纪念",
                                                     "孩子生日"};

// Days are offsets from the demo year's first day; SQLite does the calendar.
constexpr char kFirstDay[] = "2024-06-01";

// 30 gives "+30 days" and -5 gives "-5 days", since to_string already writes the minus sign.
std::string Offset(int days) { return (days < 0 ? "" : "+") + std::to_string(days) + " days"; }

}  // namespace

void SeedDemoCards(Database& db, uint64_t seed) {
  DemoRandom rng(seed ^ 0xC0FFEEC4D5ULL);
  struct Client {
    std::string id, shop;
  };
  std::vector<Client> clients;
  {
    Statement all = db.Prepare("SELECT ID, ShopID FROM Clients ORDER BY ID");
    while (all.Step()) clients.push_back({std::string(all.Text(0)), std::string(all.Text(1))});
  }

  Statement card = db.Prepare(
      "INSERT INTO MemberByTime (ID, ClientID, ShopID, CardType, TotalTimes, UsedTimes,"
      " StartDate, EndDate, CheckOutID, Price, State)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, date(?7, ?8), date(?7, ?9), ?10, ?11, ?12)");
  Statement amount = db.Prepare(
      "INSERT INTO MemberAmount (ClientID, ShopID, Amount, FrozenAmount, UpdateTime)"
      " VALUES (?1, ?2, ?3, ?4, datetime(?5, ?6))");
  Statement occasion = db.Prepare(
      "INSERT INTO Commemorations (ClientID, Name, Date, RemindDays, Notes)"
      " VALUES (?1, ?2, date(?3, ?4), ?5, ?6)");
  Statement ledger = db.Prepare(
      "INSERT INTO IntegralLog (ClientID, Delta, Reason, Time) VALUES (?1, ?2, ?3, datetime(?4, "
      "?5))");

  int card_number = 0;
  char id[16], checkout[24];
  for (const Client& c : clients) {
    // 35% of clients get one or two time cards.
    const int cards = rng.Percent(35) ? 1 + static_cast<int>(rng.Below(2)) : 0;
    for (int k = 0; k < cards; ++k) {
      const TimeCardKind& kind = kTimeCards[rng.Below(kTimeCards.size())];
      // The start is 0 to 364 days into the year, the length is 180 to 545 days, and the used
      // count runs from 0 to the card's full number of times.
      const int start = static_cast<int>(rng.Below(365));
      const int length = 180 + static_cast<int>(rng.Below(366));
      const int used = static_cast<int>(rng.Below(static_cast<uint32_t>(kind.times + 1)));
      std::snprintf(id, sizeof id, "T%06d", ++card_number);
      // The sale id shares the card's number, so T000001 pairs with SALE000001.
      std::snprintf(checkout, sizeof checkout, "SALE%06d", card_number);
      card.Reset();
      card.BindAll(std::string_view(id), c.id, c.shop, kind.name, kind.times, used,
                   std::string_view(kFirstDay), Offset(start), Offset(start + length),
                   std::string_view(checkout), kind.price_yuan * 10'000, rng.Percent(5) ? "1" : "0")
          .Run();
    }
    if (rng.Percent(50)) {
      // Whole yuan mostly, now and then with fen.
      const int64_t raw = static_cast<int64_t>(rng.Below(500'000)) * 100;
      // One client in ten has a quarter of the balance frozen, rounded down to a multiple of 100:
      // raw 1,234,500 gives 308,625, then 308,600.
      const int64_t frozen = rng.Percent(10) ? raw / 4 / 100 * 100 : 0;
      amount.Reset();
      amount
          .BindAll(c.id, c.shop, raw, frozen, std::string_view(kFirstDay),
                   Offset(static_cast<int>(rng.Below(365))))
          .Run();
    }
    if (rng.Percent(20)) {
      occasion.Reset();
      occasion
          .BindAll(c.id, kOccasions[rng.Below(kOccasions.size())], std::string_view(kFirstDay),
                   Offset(static_cast<int>(rng.Below(730))), static_cast<int>(1 + rng.Below(14)),
                   rng.Percent(30) ? std::optional<std::string_view>("提前电话问候") : std::nullopt)
          .Run();
    }
    if (rng.Percent(30)) {
      ledger.Reset();
      ledger
          .BindAll(c.id, static_cast<int64_t>(100 + rng.Below(900)) * 10'000, "sign-up bonus",
                   std::string_view(kFirstDay), Offset(static_cast<int>(rng.Below(365))))
          .Run();
    }
  }

  // One row for each card type present in Clients at each shop. The CASE branches match the
  // kCardTypes names in DemoSeed.cpp, and any other type gets 100 in every column. The nail column
  // has no branch for silver, so silver gets 100 there.
  db.Exec(
      "INSERT INTO CardRebates (CardType, ShopID, HairRebate, FaceRebate, BodyRebate,"
      " NailRebate, SpaRebate)"
      " SELECT t.CardType, s.ID,"
      "  CASE t.CardType WHEN '钻石卡' THEN 70 WHEN '金卡' THEN 80 WHEN '银卡' THEN 90 ELSE 100 "
      "END,"
      "  CASE t.CardType WHEN '钻石卡' THEN 75 WHEN '金卡' THEN 85 WHEN '银卡' THEN 95 ELSE 100 "
      "END,"
      "  CASE t.CardType WHEN '钻石卡' THEN 75 WHEN '金卡' THEN 85 WHEN '银卡' THEN 95 ELSE 100 "
      "END,"
      "  CASE t.CardType WHEN '钻石卡' THEN 80 WHEN '金卡' THEN 90 ELSE 100 END,"
      "  CASE t.CardType WHEN '钻石卡' THEN 70 WHEN '金卡' THEN 80 WHEN '银卡' THEN 90 ELSE 100 END"
      " FROM (SELECT DISTINCT CardType FROM Clients WHERE CardType IS NOT NULL) t, Shops s");
  // Runs after all the IntegralLog rows above are in, with a null bound as its parameter.
  db.Prepare(kRecomputePointsSql).BindAll(nullptr).Run();
}

}  // namespace tarnwick::server
