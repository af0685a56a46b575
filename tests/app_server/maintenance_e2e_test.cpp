// Client lookup and record maintenance end to end: the real server on
// loopback over a small fixture, called through TClientRuleClient. Lookup
// expectations are worked out here from the fixture rows; the maintenance
// tests use clients of their own shop (S3) so that what they change never
// reaches the lookups.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datapacket/ClientDataSet.h"
#include "datapacket/Packet.h"
#include "dbx/Errors.h"
#include "dbx/SqlConnection.h"
#include "server_methods/ProxyClassUnt.h"
#include "tests/support/ServerFixture.h"

namespace tarnwick::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// One client for the fixture and for working out expected results: letters go to NameABC, mobile
// to MoveTel and card to InternalCardID. A nullopt phone, mobile or card is one the prefix helpers
// never match.
struct ClientRow {
  std::string id, name, letters;
  std::optional<std::string> phone, mobile;
  std::string shop, state;
  int sms_fee;
  std::optional<std::string> card;
};

// Lookup clients (S1, S2). C004 and C008 are cancelled.
const std::vector<ClientRow> kLookupClients = {
    {"C001", "王小明", "WXM", "02100000001", "13800000001", "S1", "0", 1, "IC1"},
    {"C002", "李明", "LM", std::nullopt, "13900000002", "S1", "1", 0, std::nullopt},
    {"C003", "张伟", "ZW", "02100000003", std::nullopt, "S2", "0", 1, std::nullopt},
    {"C004", "O'Brien 100%_x", "OB", "8%_1", "15000000004", "S2", "3", 1, std::nullopt},
    {"C005", "王芳", "WF", std::nullopt, "13800000005", "S1", "0", 1, "IC5"},
    {"C006", "赵强", "ZQ", "02100000006", "13800000006", "S1", "2", 0, std::nullopt},
    {"C007", "钱明", "QM", std::nullopt, "13700000007", "S1", "0", 0, std::nullopt},
    {"C008", "孙明", "SM", std::nullopt, "13800000008", "S1", "3", 1, std::nullopt},
    {"C009", "王明", "WM", "02100000009", "13800000009", "S2", "0", 1, std::nullopt},
};

// Maintenance clients (S3). M05 has a visit on record.
const std::vector<ClientRow> kMaintenanceClients = {
    {"M01", "维护甲", "KHJ", std::nullopt, "17700000001", "S3", "0", 0, "MC1"},
    {"M02", "维护乙", "KHY", std::nullopt, "17700000002", "S3", "1", 0, std::nullopt},
    {"M03", "维护丙", "KHB", "07550000003", std::nullopt, "S3", "0", 0, std::nullopt},
    {"M04", "维护丁", "KHD", std::nullopt, "17700000004", "S3", "0", 0, std::nullopt},
    {"M05", "维护戊", "KHW", std::nullopt, "17700000005", "S3", "0", 0, std::nullopt},
    {"M06", "维护己", "KHJ", std::nullopt, "17700000006", "S3", "0", 0, std::nullopt},
};

// Sorting the kept IDs lets them be compared with results whose order is not under test.
std::vector<std::string> Ids(const std::vector<ClientRow>& rows,
                             const std::function<bool(const ClientRow&)>& keep) {
  std::vector<std::string> ids;
  for (const ClientRow& c : rows) {
    if (keep(c)) ids.push_back(c.id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// `rfind(prefix, 0) == 0` is a prefix test. An empty prefix matches any present text, so callers
// check for an empty value separately.
bool StartsWith(const std::optional<std::string>& text, const std::string& prefix) {
  return text && text->rfind(prefix, 0) == 0;
}
// An empty part is found in every text, which is why the search predicates test `!v.empty()`
// first.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}
// State "3" marks a cancelled client, which the V forms leave out.
bool Cancelled(const ClientRow& c) { return c.state == "3"; }

// One server, one database and one connection serve the whole suite, so the maintenance tests
// change only S3 clients and the restart test reconnects before it ends.
class MaintenanceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<ServerFixture>();
    auto lease = server_->GetStorage().Acquire();
    server::Database& db = lease.Db();
    db.Exec("INSERT INTO Shops VALUES ('S1', '一店'), ('S2', '二店'), ('S3', '三店')");
    // One prepared insert is reset and rebound for each row; all clients share the same Birthday.
    auto client = db.Prepare(
        "INSERT INTO Clients (ID, Name, NameABC, Phone, MoveTel, ShopID, State, SMSFee,"
        " InternalCardID, Birthday) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '1990-01-02')");
    for (const auto* rows : {&kLookupClients, &kMaintenanceClients}) {
      for (const ClientRow& c : *rows) {
        client.Reset();
        client
            .BindAll(c.id, c.name, c.letters, c.phone, c.mobile, c.shop, c.state, c.sms_fee, c.card)
            .Run();
      }
    }
    // Reference rows are inserted out of ID order. The expected Anaphylaxis order A2, A1, A3
    // follows the third column's values 1, 2, 3, not the IDs. Cabinet S3-1 is held by M04, and V1
    // gives M05 one visit.
    db.Exec(R"sql(
      INSERT INTO Hairmass VALUES ('H2', '粗硬', 2), ('H1', '细软', 1), ('H3', '浓密', 3);
      INSERT INTO Anaphylaxis VALUES ('A1', '染发剂', 2), ('A2', '香精', 1), ('A3', '乳胶', 3);
      INSERT INTO ClientAnaphylaxis VALUES ('C001', 'A1', '红肿'), ('C001', 'A2', NULL),
                                           ('M04', 'A3', NULL);
      INSERT INTO Cabinets VALUES ('S3-1', 'S3', '01号柜', 'M04', '1'),
                                  ('S3-2', 'S3', '02号柜', NULL, '0'),
                                  ('S3-3', 'S3', '03号柜', NULL, '2'),
                                  ('S2-1', 'S2', '01号柜', NULL, '0');
      INSERT INTO Visits (CheckOutID, ClientID, ShopID, VisitTime, Kind, Part, Amount, UseCount)
      VALUES ('V1', 'M05', 'S3', '2025-01-05 10:00:00', 'consume', 'hair', 1000000, 0);
    )sql");

    connection_ = std::make_unique<TSQLConnection>();
    Connect();
  }

  // Also called after the server restarts, to reconnect the shared connection.
  static void Connect() { server_->Connect(*connection_); }

  // The connection is released before the server it points at.
  static void TearDownTestSuite() {
    connection_.reset();
    server_.reset();
  }

  // Each test gets a fresh proxy over the suite's shared connection.
  void SetUp() override {
    proxy_ = std::make_unique<TClientRuleClient>(connection_->DBXConnection());
  }

  // Returns display text for each row, with NULLs showing as an empty string. A missing field
  // fails the expectation and yields an empty vector, because the loop does not run when the index
  // is -1.
  static std::vector<std::string> Column(const DataPacket& packet, std::string_view name) {
    PacketReader r(packet);
    const int f = r.FieldIndex(name);
    EXPECT_GE(f, 0) << "no field " << name;
    std::vector<std::string> out;
    for (size_t row = 0; f >= 0 && row < r.RowCount(); ++row) {
      out.push_back(r.DisplayText(row, static_cast<size_t>(f)));
    }
    return out;
  }
  // Sorted so that results can be compared against `Ids` whatever order the server returns.
  static std::vector<std::string> SortedIds(const DataPacket& packet) {
    std::vector<std::string> ids = Column(packet, "ID");
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  // One value read straight from the server's database.
  static std::optional<std::string> Stored(const std::string& sql, const std::string& arg = "") {
    // Reads through its own lease on the server's storage, bypassing the RPC layer, and binds the
    // argument only when the SQL has a placeholder.
    auto lease = server_->GetStorage().Acquire();
    auto stmt = lease->Prepare(sql);
    if (sql.find('?') != std::string::npos) stmt.BindAll(arg);
    if (!stmt.Step() || stmt.IsNull(0)) return std::nullopt;
    return std::string(stmt.Text(0));
  }
  // No row or a NULL value counts as 0.
  static int64_t Count(const std::string& sql, const std::string& arg = "") {
    return std::stoll(Stored(sql, arg).value_or("0"));
  }

  static std::unique_ptr<ServerFixture> server_;
  static std::unique_ptr<TSQLConnection> connection_;
  std::unique_ptr<TClientRuleClient> proxy_;
};

std::unique_ptr<ServerFixture> MaintenanceTest::server_;
std::unique_ptr<TSQLConnection> MaintenanceTest::connection_;

// ---- lookups ----

TEST_F(MaintenanceTest, SearchesMatchTheirFieldsLiterally) {
  struct Case {
    std::string name, value, shop;
  };
  // Values chosen to reach several legs at once, and texts that are SQL or
  // LIKE syntax, which must match only themselves.
  const std::vector<Case> cases = {
      {"letters", "w", "S1"},
      {"mobile prefix", "1380", "S1"},
      {"phone prefix", "0210", ""},
      {"name part", "明", "S2"},
      {"quote", "O'Brien", ""},
      {"like wildcards", "%_", ""},
      {"id prefix", "C00", "S2"},
      {"sql", "x' OR '1'='1", ""},
      {"drop", "'; DROP TABLE Clients; --", ""},
      {"empty", "", ""},
  };
  // For "w": upper is "W", so `by_letters` finds C001, C005 and C009. The SMS search in S1 keeps
  // C001 and C005 (mobile present, SMSFee 1) and drops C009 as an S2 client.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& v = c.value;
    std::string upper = v;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const auto base = [&](const ClientRow& r) {
      return !v.empty() &&
             (StartsWith(r.phone, v) || StartsWith(r.mobile, v) || Contains(r.name, v));
    };
    const auto by_letters = [&](const ClientRow& r) {
      return base(r) || (!v.empty() && r.letters.rfind(upper, 0) == 0);
    };
    const auto by_id = [&](const ClientRow& r) {
      return base(r) || (!v.empty() && r.id.rfind(v, 0) == 0);
    };
    const auto in_shop = [&](const ClientRow& r) { return c.shop.empty() || r.shop == c.shop; };

    // The plain search takes every shop and state but matches no letters and no IDs.
    EXPECT_EQ(SortedIds(proxy_->GetByNamePhoneMoveTel(v)), Ids(kLookupClients, base));
    EXPECT_EQ(
        SortedIds(proxy_->GetVByIDNamePhoneMoveTel(v, c.shop)),
        Ids(kLookupClients, [&](auto& r) { return by_id(r) && in_shop(r) && !Cancelled(r); }));
    // With false, the other-shop form must behave like the V search, confined to the given shop.
    EXPECT_EQ(
        SortedIds(proxy_->GetVByIDNamePhoneMoveTelOtherShop(v, c.shop, false)),
        Ids(kLookupClients, [&](auto& r) { return by_id(r) && in_shop(r) && !Cancelled(r); }));
    EXPECT_EQ(SortedIds(proxy_->GetVByIDNamePhoneMoveTelOtherShop(v, c.shop, true)),
              Ids(kLookupClients, [&](auto& r) { return by_id(r) && !Cancelled(r); }));
    EXPECT_EQ(SortedIds(proxy_->GetSMSByNamePhoneMoveTelNameABC(v, c.shop)),
              Ids(kLookupClients, [&](auto& r) {
                return by_letters(r) && in_shop(r) && !Cancelled(r) && r.mobile && r.sms_fee == 1;
              }));
    // The shop argument only orders this result, and cancelled clients stay in it.
    EXPECT_EQ(SortedIds(proxy_->GetByNameByPhoneByMoveTelByNameABCOrderByShopId(v, c.shop)),
              Ids(kLookupClients, by_letters));
  }
  // After all the injection texts, every fixture client is still stored.
  EXPECT_EQ(Count("SELECT count(*) FROM Clients"),
            static_cast<int64_t>(kLookupClients.size() + kMaintenanceClients.size()));
}

TEST_F(MaintenanceTest, OtherShopsAndShopOrderPutTheGivenShopFirst) {
  // "0210" matches C001, C003, C006 and C009. The S2 clients C003 and C009 come first, then the S1
  // clients, each group in ID order.
  EXPECT_THAT(Column(proxy_->GetVByIDNamePhoneMoveTelOtherShop("0210", "S2", true), "ID"),
              ElementsAre("C003", "C009", "C001", "C006"));
  // Cancelled C008 is still listed, after C009, the only S2 client whose name contains 明.
  EXPECT_THAT(Column(proxy_->GetByNameByPhoneByMoveTelByNameABCOrderByShopId("明", "S2"), "ID"),
              ElementsAre("C009", "C001", "C002", "C007", "C008"));
}

TEST_F(MaintenanceTest, VFormsLeaveOutCancelledClientsAndNameTheShop) {
  EXPECT_EQ(SortedIds(proxy_->GetVByShopID("S1")),
            Ids(kLookupClients, [](auto& r) { return r.shop == "S1" && !Cancelled(r); }));
  // Unlike `GetVByShopID`, this includes cancelled C008, and its order must already be by ID since
  // `Column` does not sort.
  EXPECT_EQ(Column(proxy_->GetClientIDsByShopID("S1"), "ID"),
            Ids(kLookupClients, [](auto& r) { return r.shop == "S1"; }));
  EXPECT_THAT(Column(proxy_->GetVByPhone("13800000005"), "ID"), ElementsAre("C005"));
  EXPECT_THAT(Column(proxy_->GetVByPhone("02100000006"), "ID"), ElementsAre("C006"));
  // A mobile or phone must match in full; "1380" is only a prefix.
  EXPECT_THAT(Column(proxy_->GetVByPhone("1380"), "ID"), IsEmpty());  // exact numbers only

  const DataPacket v = proxy_->GetVByID("C001");
  EXPECT_THAT(Column(v, "ShopName"), ElementsAre("一店"));
  EXPECT_THAT(Column(v, "StateName"), ElementsAre("正常"));
  // C004 is cancelled, so the V form hides it while `GetByID` below still returns it.
  EXPECT_THAT(Column(proxy_->GetVByID("C004"), "ID"), IsEmpty());
  EXPECT_THAT(Column(proxy_->GetByID("C004"), "Name"), ElementsAre("O'Brien 100%_x"));
  EXPECT_THAT(Column(proxy_->GetByID("nobody"), "ID"), IsEmpty());
  PacketReader plain(proxy_->GetByID("C001"));
  EXPECT_LT(plain.FieldIndex("PasswordHash"), 0);
  EXPECT_EQ(plain.Fields()[static_cast<size_t>(plain.FieldIndex("Birthday"))].type,
            FieldType::kDate);
}

TEST_F(MaintenanceTest, PagesSkipTopCountAndTakeNextPageCount) {
  // Pages follow ID order: `all` is C001, C002, C005, C006, C007, and `normal` (state 0) is C001,
  // C005, C007.
  const std::vector<std::string> all =
      Ids(kLookupClients, [](auto& r) { return r.shop == "S1" && !Cancelled(r); });
  const std::vector<std::string> normal =
      Ids(kLookupClients, [](auto& r) { return r.shop == "S1" && r.state == "0"; });
  struct Case {
    int32_t top, next;
    bool only_normal;
  };
  for (const Case& c : std::vector<Case>{{0, 2, false},
                                         {2, 2, false},
                                         {3, 10, false},
                                         {10, 5, false},
                                         {-4, 2, false},
                                         {0, 0, false},
                                         {1, -1, false},
                                         {1, 5, true},
                                         {0, 100, true}}) {
    SCOPED_TRACE(::testing::Message() << c.top << "/" << c.next << "/" << c.only_normal);
    const std::vector<std::string>& source = c.only_normal ? normal : all;
    // Negative counts act as 0 and both counts are clamped to what is left. For {3, 10}, skip 3
    // and take min(10, 5 - 3) = 2, giving C006 and C007; for {1, 5, true}, skip 1 and take 2,
    // giving C005 and C007.
    const size_t skip = std::min<size_t>(std::max(c.top, 0), source.size());
    const size_t take = std::min<size_t>(std::max(c.next, 0), source.size() - skip);
    std::vector<std::string> expected(source.begin() + skip, source.begin() + skip + take);
    EXPECT_EQ(Column(proxy_->GetVPageByShopID(c.top, c.next, "S1", c.only_normal), "ID"), expected);
  }
}

TEST_F(MaintenanceTest, ReferenceListsCardsAndAnaphylaxis) {
  // The same lists come back whether or not the flag is set.
  for (bool again : {false, true}) {
    EXPECT_THAT(Column(proxy_->GetHairmass(again), "Name"), ElementsAre("细软", "粗硬", "浓密"));
    EXPECT_THAT(Column(proxy_->GetAnaphylaxis(again), "ID"), ElementsAre("A2", "A1", "A3"));
  }
  // By client id or by the client's card.
  for (const std::string id : {"C001", "IC1"}) {
    const DataPacket rows = proxy_->ClientAnaphylaxis(id);
    // The client's rows follow the Anaphylaxis order (A2 before A1), and the NULL note of A2
    // displays as an empty string.
    EXPECT_THAT(Column(rows, "Name"), ElementsAre("香精", "染发剂"));
    EXPECT_THAT(Column(rows, "Note"), ElementsAre("", "红肿"));
  }
  EXPECT_THAT(Column(proxy_->ClientAnaphylaxis("C003"), "AnaphylaxisID"), IsEmpty());

  std::string holder = "stale";
  EXPECT_TRUE(proxy_->CheckInternalCardID("IC5", holder));
  EXPECT_EQ(holder, "C005");
  // A failed check clears the holder instead of leaving the previous value in it.
  EXPECT_FALSE(proxy_->CheckInternalCardID("IC404", holder));
  EXPECT_EQ(holder, "");
  EXPECT_FALSE(proxy_->CheckInternalCardID("", holder));
}

// ---- maintenance ----

TEST_F(MaintenanceTest, SaveRoundTripStoresTheEditsAndLeavesTheInputAlone) {
  TClientDataSet data;
  data.SetData(proxy_->GetByID("M03"));
  data.Open();
  // Three edits to row 0 become one modified row in the delta.
  data.SetFieldText(0, static_cast<size_t>(data.FieldIndex("Name")), "维护丙丙");
  data.SetFieldText(0, static_cast<size_t>(data.FieldIndex("Phone")), "07550000033");
  data.SetFieldText(0, static_cast<size_t>(data.FieldIndex("Birthday")), "1991-02-03");
  const DataPacket delta = data.Delta();
  const std::string before(delta.Bytes());

  int32_t errors = -1;
  std::string message = "stale";
  // `DataPacket()` and `DataPacket::Null()` are both accepted as "nothing to save" for the other
  // three packets.
  proxy_->Save(delta, DataPacket(), DataPacket::Null(), DataPacket(), errors, message);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(message, "");
  // The delta's bytes are compared before and after, to show the call did not alter its input.
  EXPECT_EQ(std::string(delta.Bytes()), before);

  const DataPacket again = proxy_->GetByID("M03");
  EXPECT_THAT(Column(again, "Name"), ElementsAre("维护丙丙"));
  EXPECT_THAT(Column(again, "Phone"), ElementsAre("07550000033"));
  EXPECT_THAT(Column(again, "Birthday"), ElementsAre("1991-02-03"));
  // NameABC keeps its old letters; a save does not recompute them from the new name.
  EXPECT_THAT(Column(again, "NameABC"), ElementsAre("KHB"));
}

TEST_F(MaintenanceTest, SaveStoresAllFourPacketsTogether) {
  TClientDataSet client;
  // A lookup that finds no one still yields the field layout, which the new row is appended to.
  client.SetData(proxy_->GetByID("nobody"));
  client.Open();
  const size_t row = client.AppendRecord();
  for (auto [field, text] : std::vector<std::pair<std::string, std::string>>{
           {"ID", "M20"}, {"Name", "新客"}, {"ShopID", "S3"}, {"MoveTel", "17700000020"}}) {
    client.SetFieldText(row, static_cast<size_t>(client.FieldIndex(field)), text);
  }

  PacketBuilder upload({{"ID", FieldType::kText},
                        {"ClientID", FieldType::kText},
                        {"Title", FieldType::kText},
                        {"UploadTime", FieldType::kDateTime}});
  upload.BeginRow(RowState::kInserted);
  upload.AppendText("U1");
  upload.AppendText("M20");
  upload.AppendText("身份证");
  upload.AppendNull();
  PacketBuilder log({{"ClientID", FieldType::kText},
                     {"FieldName", FieldType::kText},
                     {"NewValue", FieldType::kText},
                     {"Operator", FieldType::kText}});
  // This log row is begun without an inserted state, and it is still stored.
  log.BeginRow();
  for (auto text : {"M20", "Name", "新客", "前台"}) log.AppendText(text);
  PacketBuilder cards({{"ID", FieldType::kText},
                       {"CardID", FieldType::kText},
                       {"ClientID", FieldType::kText},
                       {"IssueDate", FieldType::kDate}});
  cards.BeginRow(RowState::kInserted);
  cards.AppendText("K20");
  cards.AppendText("MC20");
  cards.AppendText("M20");
  cards.AppendDate(20090);  // 2025-01-02

  int32_t errors = -1;
  std::string message;
  // The client row and the three related rows are all sent in one call.
  proxy_->Save(client.Delta(), upload.Finish(), log.Finish(), cards.Finish(), errors, message);
  EXPECT_EQ(errors, 0) << message;
  EXPECT_THAT(Column(proxy_->GetByID("M20"), "Name"), ElementsAre("新客"));
  EXPECT_EQ(Stored("SELECT Title FROM ClientDataUpload WHERE ClientID = ?", "M20"), "身份证");
  EXPECT_EQ(Stored("SELECT Operator FROM ClientChangeLog WHERE ClientID = ?", "M20"), "前台");
  EXPECT_EQ(Stored("SELECT IssueDate FROM CardManager WHERE ClientID = ?", "M20"), "2025-01-02");
}

TEST_F(MaintenanceTest, SaveWithBadRowsStoresNothingAndCountsEachFailure) {
  TClientDataSet data;
  data.SetData(proxy_->GetVByShopID("S3"));
  data.Open();
  const size_t name = static_cast<size_t>(data.FieldIndex("Name"));
  // Later edits address rows by index, so this pins the order M01 to M06.
  ASSERT_EQ(data.Text(0, 0), "M01");
  data.SetFieldText(0, name, "改名甲");  // fine on its own
  // Row 1 is M02, whose State is 1; a save may not change it.
  data.SetFieldText(1, static_cast<size_t>(data.FieldIndex("State")),
                    "0");                    // via UpdateClientState only
  const size_t added = data.AppendRecord();  // no Name, no ShopID
  data.SetFieldText(added, 0, "M30");
  // M04's mobile changes behind the dataset's back.
  data.SetFieldText(3, static_cast<size_t>(data.FieldIndex("MoveTel")), "17700000044");
  {
    auto lease = server_->GetStorage().Acquire();
    // The stored mobile now differs from the value the dataset read, so M04's update is reported
    // as a conflict.
    lease->Exec("UPDATE Clients SET MoveTel = '17700000099' WHERE ID = 'M04'");
  }
  PacketBuilder broken({{"ID", FieldType::kText}});  // a card row without CardID or ClientID
  broken.BeginRow(RowState::kInserted);
  broken.AppendText("K99");

  int32_t errors = -1;
  std::string message;
  proxy_->Save(data.Delta(), DataPacket(), DataPacket(), broken.Finish(), errors, message);
  // Four rows fail (M02, M04, M30, K99). Messages number rows from 1, so dataset row 1 appears as
  // "row 2".
  EXPECT_EQ(errors, 4);
  EXPECT_THAT(message, HasSubstr("4 rows failed: "));
  EXPECT_THAT(message, HasSubstr("aDelta row 2 (M02): State cannot be changed by a save"));
  EXPECT_THAT(message, HasSubstr("(M04): was changed by someone else"));
  EXPECT_THAT(message, HasSubstr("(M30): Name is required"));
  EXPECT_THAT(message, HasSubstr("aCardMangerDelta row 1 (K99): CardID is required"));
  // M01's valid rename is not stored either: one failure keeps the whole save out.
  EXPECT_EQ(Stored("SELECT Name FROM Clients WHERE ID = ?", "M01"), "维护甲");
  EXPECT_EQ(Count("SELECT count(*) FROM Clients WHERE ID = ?", "M30"), 0);

  // A packet that does not decode is one failure, and nothing else is kept.
  data.CancelUpdates();
  data.SetFieldText(0, name, "改名甲");
  proxy_->Save(data.Delta(), DataPacket::FromBytes("not a packet"), DataPacket(), DataPacket(),
               errors, message);
  EXPECT_EQ(errors, 1);
  EXPECT_THAT(message, HasSubstr("aDataUpLoadDelta is not a readable data packet"));
  EXPECT_EQ(Stored("SELECT Name FROM Clients WHERE ID = ?", "M01"), "维护甲");
}

TEST_F(MaintenanceTest, FailedExecutionLeavesCountAndEmptiesMessage) {
  // With the server stopped, each call throws before any result arrives.
  server_->Stop();
  int32_t errors = 77;
  std::string message = "stale";
  EXPECT_ANY_THROW(
      proxy_->Save(DataPacket(), DataPacket(), DataPacket(), DataPacket(), errors, message));
  // On failure the error count keeps its prior value, while the message below is emptied.
  EXPECT_EQ(errors, 77);
  EXPECT_EQ(message, "");
  message = "stale";
  EXPECT_ANY_THROW(proxy_->UpdateClientState("M01", "1", DataPacket(), message, "冻结"));
  EXPECT_EQ(message, "");
  server_->Start();
  // The old proxy is dropped before the shared connection is marked closed and reconnected, so
  // later tests in the suite get a working connection.
  proxy_.reset();
  connection_->SetConnected(false);
  Connect();
  proxy_ = std::make_unique<TClientRuleClient>(connection_->DBXConnection());
  proxy_->SavePhotoPath("M01", "photos/M01.jpg", errors, message);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(Stored("SELECT PhotoPath FROM Clients WHERE ID = ?", "M01"), "photos/M01.jpg");
  proxy_->SavePhotoPath("nobody", "x.jpg", errors, message);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(message, "client 'nobody' does not exist");
}

TEST_F(MaintenanceTest, UpdateClientStateChangesAndLogsInOneStep) {
  // Today's date is taken from the server's database clock so the log query's range covers the
  // change just made.
  const std::string today = *Stored("SELECT date('now', 'localtime')");
  PacketBuilder notes({{"ChangeLog", FieldType::kText}});
  // The empty middle note is skipped, and the others are joined with "; ".
  for (auto text : {"客户申请", "", "店长同意"}) {
    notes.BeginRow(RowState::kInserted);
    notes.AppendText(text);
  }
  std::string message = "stale";
  EXPECT_TRUE(proxy_->UpdateClientState("M02", "0", notes.Finish(), message, "解冻"));
  EXPECT_EQ(message, "");
  EXPECT_EQ(Stored("SELECT State FROM Clients WHERE ID = ?", "M02"), "0");

  const DataPacket log = proxy_->GetcClientStateChangeLog(today, today, "S3", "M02");
  EXPECT_THAT(Column(log, "OldState"), ElementsAre("1"));
  EXPECT_THAT(Column(log, "NewState"), ElementsAre("0"));
  EXPECT_THAT(Column(log, "Prefix"), ElementsAre("解冻"));
  EXPECT_THAT(Column(log, "ChangeLog"), ElementsAre("客户申请; 店长同意"));
  EXPECT_THAT(Column(log, "Name"), ElementsAre("维护乙"));
  // The same change is not listed under a different shop.
  EXPECT_THAT(Column(proxy_->GetcClientStateChangeLog(today, today, "S1", "M02"), "AutoID"),
              IsEmpty());
  // A start date after the end date finds nothing rather than failing.
  EXPECT_THAT(
      Column(proxy_->GetcClientStateChangeLog("2000-01-02", "2000-01-01", "", ""), "AutoID"),
      IsEmpty());

  EXPECT_FALSE(proxy_->UpdateClientState("M02", "9", DataPacket(), message, ""));
  EXPECT_THAT(message, HasSubstr("aState '9' is not a client state"));
  EXPECT_FALSE(proxy_->UpdateClientState("nobody", "1", DataPacket(), message, ""));
  EXPECT_EQ(message, "client 'nobody' does not exist");
  // Setting the state the client already has succeeds with a note but writes no second log row, so
  // the count stays 1.
  EXPECT_TRUE(proxy_->UpdateClientState("M02", "0", DataPacket(), message, ""));
  EXPECT_THAT(message, HasSubstr("already in state 0"));
  EXPECT_EQ(Count("SELECT count(*) FROM ClientStateLog WHERE ClientID = ?", "M02"), 1);

  try {
    proxy_->GetcClientStateChangeLog("2025-13-01", today, "", "");
    ADD_FAILURE() << "a bad date was accepted";
  } catch (const Exception& e) {
    EXPECT_THAT(e.Message(), HasSubstr("aStartDate '2025-13-01' is not a date of the form"));
  }
}

TEST_F(MaintenanceTest, PasswordSmsFeeAndCardUpdates) {
  std::string message;
  EXPECT_TRUE(proxy_->UpdatePassword("M01", "s3cret pw", message));
  // The stored hash must carry the argon2id prefix and must not contain the plain password.
  const std::string hash = Stored("SELECT PasswordHash FROM Clients WHERE ID = ?", "M01").value();
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
  EXPECT_THAT(hash, ::testing::Not(HasSubstr("s3cret")));
  EXPECT_FALSE(proxy_->UpdatePassword("M01", "", message));
  EXPECT_EQ(message, "the new password is empty");
  EXPECT_FALSE(proxy_->UpdatePassword("nobody", "pw", message));
  // The failed updates leave the earlier hash in place.
  EXPECT_EQ(Stored("SELECT PasswordHash FROM Clients WHERE ID = ?", "M01"), hash);

  EXPECT_TRUE(proxy_->UpdateSMSFee("M01", message));
  EXPECT_EQ(message, "");
  EXPECT_EQ(Stored("SELECT SMSFee FROM Clients WHERE ID = ?", "M01"), "1");
  EXPECT_FALSE(proxy_->UpdateSMSFee("M03", message));  // no mobile number
  EXPECT_THAT(message, HasSubstr("no mobile number"));
  EXPECT_FALSE(proxy_->UpdateSMSFee("nobody", message));

  // A card held by another client is refused, and the message names that holder.
  EXPECT_FALSE(proxy_->UpdateInternalCardID("M06", "IC1", message));
  EXPECT_EQ(message, "card 'IC1' is already held by client 'C001'");
  EXPECT_TRUE(proxy_->UpdateInternalCardID("M06", "MC6", message));
  std::string holder;
  EXPECT_TRUE(proxy_->CheckInternalCardID("MC6", holder));
  EXPECT_EQ(holder, "M06");
  // An empty card ID clears the assignment, so MC6 no longer resolves to anyone.
  EXPECT_TRUE(proxy_->UpdateInternalCardID("M06", "", message));
  EXPECT_FALSE(proxy_->CheckInternalCardID("MC6", holder));
  EXPECT_FALSE(proxy_->UpdateInternalCardID("nobody", "MC7", message));
}

TEST_F(MaintenanceTest, CabinetsListSaveAndDelete) {
  const DataPacket listed = proxy_->GetAllCabinetByShopId("S3");
  EXPECT_THAT(Column(listed, "ID"), ElementsAre("S3-1", "S3-2", "S3-3"));
  // Cabinets without a holder show an empty client name.
  EXPECT_THAT(Column(listed, "ClientName"), ElementsAre("维护丁", "", ""));

  TClientDataSet data;
  data.SetData(listed);
  data.Open();
  data.SetFieldText(1, static_cast<size_t>(data.FieldIndex("ClientID")), "M06");
  data.SetFieldText(1, static_cast<size_t>(data.FieldIndex("State")), "1");
  const size_t added = data.AppendRecord();
  for (auto [field, text] : std::vector<std::pair<std::string, std::string>>{
           {"ID", "S3-4"}, {"ShopID", "S3"}, {"Name", "04号柜"}, {"State", "1"}}) {
    data.SetFieldText(added, static_cast<size_t>(data.FieldIndex(field)), text);
  }
  int32_t errors = -1;
  std::string message;
  // The new S3-4 has State 1 but no ClientID. The whole save is refused, so S3-2's edit is not
  // stored either.
  proxy_->SaveCabinet(data.Delta(), errors, message);  // S3-4 held by no one
  EXPECT_EQ(errors, 1);
  EXPECT_THAT(message, HasSubstr("aDelta row 2 (S3-4): a value is outside what the column allows"));
  EXPECT_THAT(Column(proxy_->GetAllCabinetByShopId("S3"), "ClientID"), ElementsAre("M04", "", ""));

  // With State 0 the same delta, still carrying the S3-2 change, is accepted.
  data.SetFieldText(added, static_cast<size_t>(data.FieldIndex("State")), "0");
  proxy_->SaveCabinet(data.Delta(), errors, message);
  EXPECT_EQ(errors, 0) << message;
  EXPECT_THAT(Column(proxy_->GetAllCabinetByShopId("S3"), "ClientID"),
              ElementsAre("M04", "M06", "", ""));

  // A cabinet held by a client cannot be deleted.
  EXPECT_FALSE(proxy_->DeleteCabinetByID("S3-1", message));
  EXPECT_THAT(message, HasSubstr("held by client 'M04'"));
  EXPECT_TRUE(proxy_->DeleteCabinetByID("S3-3", message));
  EXPECT_FALSE(proxy_->DeleteCabinetByID("S3-3", message));
  EXPECT_EQ(message, "cabinet 'S3-3' does not exist");
}

TEST_F(MaintenanceTest, DeleteByIdCascadesOwnRowsAndRefusesClientsWithVisits) {
  std::string message;
  // A client with visits is refused, and the visit row is kept.
  EXPECT_FALSE(proxy_->DeleteByID("M05", message));
  EXPECT_THAT(message, HasSubstr("has records in Visits (1) and cannot be deleted"));
  EXPECT_EQ(Count("SELECT count(*) FROM Visits WHERE ClientID = ?", "M05"), 1);

  EXPECT_TRUE(proxy_->DeleteByID("M04", message));
  EXPECT_THAT(Column(proxy_->GetByID("M04"), "ID"), IsEmpty());
  // Deleting M04 also removes its anaphylaxis rows and frees cabinet S3-1 by setting its State to
  // 0.
  EXPECT_EQ(Count("SELECT count(*) FROM ClientAnaphylaxis WHERE ClientID = ?", "M04"), 0);
  EXPECT_EQ(Stored("SELECT State FROM Cabinets WHERE ID = ?", "S3-1"), "0");
  EXPECT_FALSE(proxy_->DeleteByID("M04", message));
  EXPECT_EQ(message, "client 'M04' does not exist");
}

TEST_F(MaintenanceTest, SaveToLocalDataKeepsRowsUnderTheId) {
  TClientDataSet data;
  data.SetData(proxy_->GetAllCabinetByShopId("S2"));
  data.Open();
  // S2 has a single cabinet, so the whole dataset is kept as one LocalData row under the given ID.
  proxy_->SaveToLoaclData(data.Data(), "cabinets-S2");  // a whole dataset
  EXPECT_EQ(Count("SELECT count(*) FROM LocalData WHERE SetID = ?", "cabinets-S2"), 1);
  EXPECT_THAT(*Stored("SELECT Content FROM LocalData WHERE SetID = ?", "cabinets-S2"),
              HasSubstr("\"Name\":\"01号柜\""));

  data.SetFieldText(0, static_cast<size_t>(data.FieldIndex("Name")), "一号柜");
  // A delta is applied to what is already kept, updating the stored name.
  proxy_->SaveToLoaclData(data.Delta(), "cabinets-S2");
  EXPECT_THAT(*Stored("SELECT Content FROM LocalData WHERE SetID = ?", "cabinets-S2"),
              HasSubstr("\"Name\":\"一号柜\""));

  // Deleting a row that was never kept fails as a whole, loudly.
  data.CancelUpdates();
  data.DeleteRecord(0);
  try {
    proxy_->SaveToLoaclData(data.Delta(), "other-set");
    ADD_FAILURE() << "a missing row was deleted silently";
  } catch (const Exception& e) {
    EXPECT_THAT(e.Message(), HasSubstr("aDelta row 1 (S2-1): is not in the local data"));
  }
  // An empty set ID is refused with an exception.
  EXPECT_THROW(proxy_->SaveToLoaclData(data.Delta(), ""), Exception);
  proxy_->SaveToLoaclData(DataPacket::Null(), "cabinets-S2");  // nothing to save
  // Deleting S2-1, the set's only kept row, leaves nothing stored under that ID.
  proxy_->SaveToLoaclData(data.Delta(), "cabinets-S2");
  EXPECT_EQ(Count("SELECT count(*) FROM LocalData WHERE SetID = ?", "cabinets-S2"), 0);
}

}  // namespace
}  // namespace tarnwick::testing
