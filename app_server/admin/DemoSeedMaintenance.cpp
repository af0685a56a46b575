/*
 * Seeds the lookup and per-client maintenance rows from one deterministic random stream. It writes
 * the fixed hair-mass and anaphylaxis lists first, then makes one pass over the clients in ID
 * order, and finally adds thirty cabinets per shop. The client pass adds allergy rows, state-log
 * rows and card-issue rows. It also collects each shop's clients in state "0" into pools, and the
 * cabinet pass draws from those pools, so a held cabinet always goes to a normal-state client of
 * its own shop. Every draw comes from the same generator in a fixed order, so the loop order and
 * the ORDER BY clauses decide which rows a given seed produces.
 */
#include "app_server/admin/DemoSeedMaintenance.h"

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app_server/admin/DemoRandom.h"
#include "app_server/storage/Database.h"

namespace tarnwick::server {
namespace {

// Stored by position as H01..H05 with sort orders 1..5; the anaphylaxis list below becomes
// A01..A06 the same way, and the client pass draws allergen IDs from that range.
constexpr std::array<std::string_view, 5> kHairmass{"细软", "正常", "粗硬", "稀疏", "浓密"};
constexpr std::array<std::string_view, 6> kAnaphylaxis{"染发剂", "烫发药水", "香精",
                                                       "酒精",   "乳胶",     "果酸"};
constexpr int kCabinetsPerShop = 30;

// One client as read; an empty card or card-type field stands for NULL, through the coalesce in
// LoadClients.
struct ClientInfo {
  std::string id, shop, state, card, card_type, created;
};

// Ordered by ID so the client pass makes its random draws in the same order on every run with the
// same seed.
std::vector<ClientInfo> LoadClients(Database& db) {
  Statement stmt = db.Prepare(
      "SELECT ID, ShopID, State, coalesce(InternalCardID, ''), coalesce(CardType, ''), CreateDate"
      " FROM Clients ORDER BY ID");
  std::vector<ClientInfo> clients;
  while (stmt.Step()) {
    clients.push_back({std::string(stmt.Text(0)), std::string(stmt.Text(1)),
                       std::string(stmt.Text(2)), std::string(stmt.Text(3)),
                       std::string(stmt.Text(4)), std::string(stmt.Text(5))});
  }
  return clients;
}

}  // namespace

void SeedDemoMaintenance(Database& db, uint64_t seed) {
  // Seeded apart from the client seeding, so rows added here never change the clients.
  DemoRandom rng(seed ^ 0x6d61696e74656e61ULL);
  // Scratch buffers shared by every formatted ID and text below; snprintf cuts anything past 47
  // characters.
  char id[48], text[48];

  Statement hair = db.Prepare("INSERT INTO Hairmass (ID, Name, SortOrder) VALUES (?, ?, ?)");
  for (size_t i = 0; i < kHairmass.size(); ++i) {
    std::snprintf(id, sizeof id, "H%02zu", i + 1);
    // Reset before each rebind lets the one prepared statement insert every row.
    hair.Reset();
    hair.BindAll(std::string_view(id), kHairmass[i], i + 1).Run();
  }
  Statement allergen = db.Prepare("INSERT INTO Anaphylaxis (ID, Name, SortOrder) VALUES (?, ?, ?)");
  for (size_t i = 0; i < kAnaphylaxis.size(); ++i) {
    std::snprintf(id, sizeof id, "A%02zu", i + 1);
    allergen.Reset();
    allergen.BindAll(std::string_view(id), kAnaphylaxis[i], i + 1).Run();
  }

  const std::vector<ClientInfo> clients = LoadClients(db);
  // Per shop, the clients in state "0" that can still receive a cabinet; the pointers stay valid
  // because clients is never changed after loading.
  std::map<std::string, std::vector<const ClientInfo*>> by_shop;
  Statement reaction =
      db.Prepare("INSERT INTO ClientAnaphylaxis (ClientID, AnaphylaxisID, Note) VALUES (?, ?, ?)");
  Statement log = db.Prepare(
      "INSERT INTO ClientStateLog (ClientID, ShopID, OldState, NewState, Prefix, ChangeLog,"
      " ChangeTime) VALUES (?, ?, '0', ?, ?, ?, ?)");
  Statement card = db.Prepare(
      "INSERT INTO CardManager (ID, CardID, ClientID, CardType, IssueDate, State)"
      " VALUES (?, ?, ?, ?, ?, '0')");
  for (const ClientInfo& c : clients) {
    if (c.state == "0") by_shop[c.shop].push_back(&c);
    // For the six-percent case, one reaction row with a randomly drawn allergen from A01 to A06
    // and a fixed note.
    if (rng.Percent(6)) {
      std::snprintf(id, sizeof id, "A%02u", 1 + rng.Below(kAnaphylaxis.size()));
      reaction.Reset();
      reaction.BindAll(c.id, std::string_view(id), "皮肤发红").Run();
    }
    if (c.state != "0") {
      static constexpr std::array<std::string_view, 4> kPrefix{"", "冻结", "挂失", "注销"};
      // The state's first digit picks the prefix: '1' picks the second entry, '2' the third, '3'
      // the fourth; masking with 3 keeps the index inside the four-entry array.
      const std::string_view prefix = kPrefix[static_cast<size_t>(c.state[0] - '0') & 3];
      // A day and time within the demo's year, 2024-06-01 to 2025-05-28.
      const uint32_t month = rng.Below(12);
      // Example: month 0 gives 2024-06, month 6 gives 2024-12, month 7 gives 2025-01 and month 11
      // gives 2025-05; the day is 1 to 28, the hour 9 to 20 and the minute 0 to 59.
      std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:00", month < 7 ? 2024u : 2025u,
                    (month + 5) % 12 + 1, 1 + rng.Below(28), 9 + rng.Below(12), rng.Below(60));
      log.Reset();
      log.BindAll(c.id, c.shop, c.state, prefix, "门店操作", std::string_view(text)).Run();
    }
    if (!c.card.empty()) {
      card.Reset();
      // The issue record is keyed "K" plus the client ID, is dated by the client's CreateDate, and
      // always starts in state '0'.
      card.BindAll("K" + c.id, c.card, c.id, c.card_type, c.created).Run();
    }
  }

  Statement shops = db.Prepare("SELECT ID FROM Shops ORDER BY ID");
  std::vector<std::string> shop_ids;
  while (shops.Step()) shop_ids.emplace_back(shops.Text(0));
  Statement cabinet =
      db.Prepare("INSERT INTO Cabinets (ID, ShopID, Name, ClientID, State) VALUES (?, ?, ?, ?, ?)");
  for (const std::string& shop : shop_ids) {
    // operator[] yields an empty pool for a shop with no normal-state client, so every cabinet of
    // that shop falls into the else branch.
    std::vector<const ClientInfo*>& pool = by_shop[shop];
    for (int n = 1; n <= kCabinetsPerShop; ++n) {
      // For example, shop S01 and n 7 give the ID "S01-G007" and the name "07" with its suffix.
      std::snprintf(id, sizeof id, "%s-G%03d", shop.c_str(), n);
      std::snprintf(text, sizeof text, "%02d号柜", n);
      // Rolls 0 to 39 hold the cabinet for a pooled client (state "1"); any other roll below 45
      // gives state "2", and the rest give state "0".
      const uint32_t roll = rng.Below(100);
      cabinet.Reset();
      if (roll < 40 && !pool.empty()) {
        // Each client holds at most one cabinet.
        const size_t pick = rng.Below(static_cast<uint32_t>(pool.size()));
        const ClientInfo* holder = pool[pick];
        // Removing the holder from the pool is what keeps any client from drawing a second
        // cabinet.
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(pick));
        cabinet.BindAll(std::string_view(id), shop, std::string_view(text), holder->id, "1").Run();
      } else {
        cabinet
            .BindAll(std::string_view(id), shop, std::string_view(text), nullptr,
                     roll < 45 ? "2" : "0")
            .Run();
      }
    }
  }
}

}  // namespace tarnwick::server
