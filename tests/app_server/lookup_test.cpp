/*
 * Exercises the client lookup handlers without a server: each test calls a registered handler
 * directly through a `MethodCall` on a temporary SQLite database seeded with five clients. `Call`
 * resolves the method's spec and handler and then reads the result packet from the spec's result
 * slot, and `SearchIds` reduces a search result to its ID column. The tests pin the returned
 * column set and types, literal matching of search text that looks like SQL or LIKE syntax, the
 * reuse of one compiled search statement, the result shape of an empty search and the refusal of a
 * missing parameter.
 */
#include "app_server/methods/Lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string_view>

#include "app_server/methods/MethodCall.h"
#include "app_server/storage/Storage.h"
#include "datapacket/Packet.h"
#include "tests/app_server/TempDir.h"

namespace tarnwick::server {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::TempDir;

class LookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterLookupMethods(registry_);
    // Rows are inserted out of ID order so that ID ordering is actually tested. C004's name and
    // phone hold a quote, % and _ for the literal-matching cases, and only C005 has a
    // PasswordHash, so its absence from results is meaningful.
    db_->Exec(R"sql(
      INSERT INTO Shops VALUES ('S01', '总店'), ('S02', '东城店');
      INSERT INTO Clients (ID, Name, NameABC, Phone, MoveTel, ShopID, CardType, InternalCardID,
                           State, PasswordHash, SMSFee, Birthday, LunarBirthday, Gender, CreateDate)
      VALUES
        ('C005', '王小明', 'WXM', '02155550001', '13800000001', 'S01', '金卡', 'IC01', '0',
         '$argon2id$secret', 1, '1990-05-12', '04-18', 'M', '2020-01-02'),
        ('C002', '李明', 'LM', NULL, '13912345678', 'S02', '银卡', NULL, '1',
         NULL, 0, NULL, NULL, 'F', '2021-03-04'),
        ('C003', '张伟', 'ZW', '075512345678', NULL, 'S01', NULL, NULL, '0',
         NULL, 0, '1985-11-30', NULL, NULL, '2019-07-08'),
        ('C004', 'O''Brien 100%_x', 'OB', '8%_1', '15000000004', 'S02', NULL, NULL, '3',
         NULL, 0, NULL, NULL, 'M', '2022-09-10'),
        ('C001', 'Wax', 'WAX', NULL, NULL, 'S02', NULL, NULL, '0',
         NULL, 0, NULL, NULL, NULL, '2023-01-01');
    )sql");
  }

  // The handler writes its output back into the call's values, so the packet is taken from the
  // slot at the spec's result ordinal after the handler returns.
  DataPacket Call(std::string_view method, std::vector<ParamValue> values) {
    const MethodSpec* spec = FindClientRuleMethod(method);
    EXPECT_NE(spec, nullptr);
    MethodCall call(*spec, std::move(values), *db_);
    const Handler* handler = registry_.Find(method);
    EXPECT_NE(handler, nullptr);
    (*handler)(call);
    return std::get<DataPacket>(call.Values().at(static_cast<size_t>(spec->ResultOrdinal())));
  }

  // Column 0 of the search result is ID.
  std::vector<std::string> SearchIds(const std::string& value) {
    PacketReader r(Call("GetByNamePhoneMoveTelNameABC", {value}));
    std::vector<std::string> ids;
    for (size_t row = 0; row < r.RowCount(); ++row) ids.emplace_back(r.Text(row, 0));
    return ids;
  }

  TempDir dir_;
  Storage storage_{dir_.File("lookup.db")};
  Storage::Lease db_ = storage_.Acquire();
  Registry registry_;
};

TEST_F(LookupTest, GetAllReturnsEveryClientByIdWithoutPasswordHash) {
  PacketReader r(Call("GetAll", {}));
  std::vector<std::string> names;
  for (const FieldDef& f : r.Fields()) names.push_back(f.name);
  // PasswordHash is left out even though C005 stores one; PhotoPath is returned although the
  // fixture never sets it.
  EXPECT_THAT(names, ElementsAre("ID", "Name", "NameABC", "Phone", "MoveTel", "ShopID", "CardType",
                                 "InternalCardID", "State", "PhotoPath", "SMSFee", "Birthday",
                                 "LunarBirthday", "Gender", "CreateDate"));
  EXPECT_EQ(r.Fields()[r.FieldIndex("Birthday")].type, FieldType::kDate);
  EXPECT_EQ(r.Fields()[r.FieldIndex("SMSFee")].type, FieldType::kBoolean);
  ASSERT_EQ(r.RowCount(), 5u);
  std::vector<std::string> ids;
  for (size_t row = 0; row < r.RowCount(); ++row) ids.emplace_back(r.Text(row, 0));
  // Rows come back ordered by ID, so row 4 is C005 and row 1 is C002.
  EXPECT_THAT(ids, ElementsAre("C001", "C002", "C003", "C004", "C005"));
  EXPECT_EQ(r.DisplayText(4, static_cast<size_t>(r.FieldIndex("Birthday"))), "1990-05-12");
  // C002 was inserted with a NULL Phone, and C005's SMSFee of 1 reads as true.
  EXPECT_TRUE(r.IsNull(1, static_cast<size_t>(r.FieldIndex("Phone"))));
  EXPECT_TRUE(r.Boolean(4, static_cast<size_t>(r.FieldIndex("SMSFee"))));
}

TEST_F(LookupTest, SearchMatchesEachFormExactly) {
  struct Case {
    std::string value;
    std::vector<std::string> ids;
  };
  // "12345678" occurs inside C002's mobile and C003's phone, but numbers match only by prefix, so
  // nothing is found. Quotes, backslash and injection texts must find only rows that literally
  // contain them.
  const std::vector<Case> cases = {
      {"W", {"C001", "C005"}},  // letters, and "Wax" contains w
      {"wx", {"C005"}},         // letters ignore case
      {"LM", {"C002"}},
      {"明", {"C002", "C005"}},  // a Chinese fragment anywhere in the name
      {"小明", {"C005"}},
      {"王小明李", {}},
      {"138", {"C005"}},  // mobile prefix
      {"13", {"C002", "C005"}},
      {"0755", {"C003"}},  // phone prefix
      {"12345678", {}},    // inside a number, not at its start
      {"ax", {"C001"}},    // name fragment, case-insensitive
      {"%", {"C004"}},     // wildcards match only themselves
      {"_", {"C004"}},
      {"8%", {"C004"}},  // phone prefix holding a wildcard
      {"0%_", {"C004"}},
      {"'", {"C004"}},
      {"O'B", {"C004"}},
      {"\\", {}},
      {"' OR '1'='1", {}},
      {"x'); DROP TABLE Clients; --", {}},
      {"", {}},  // a search for nothing finds nothing
  };
  for (const Case& c : cases) {
    EXPECT_THAT(SearchIds(c.value), ElementsAreArray(c.ids)) << "aValue \"" << c.value << "\"";
  }
  // All five rows remain after the injection-shaped searches, so none of them ran as SQL.
  EXPECT_EQ(PacketReader(Call("GetAll", {})).RowCount(), 5u);
}

// One compiled search serves every text: nothing in it depends on the
// bound values, so SQLite never has to compile it again after a binding.
TEST_F(LookupTest, SearchIsCompiledOnceForEveryText) {
  SearchIds("W");
  sqlite3_stmt* search = nullptr;
  // The walk covers every statement still prepared on the connection; the last one whose SQL
  // contains LIKE is taken as the search.
  for (sqlite3_stmt* s = sqlite3_next_stmt(db_->Handle(), nullptr); s != nullptr;
       s = sqlite3_next_stmt(db_->Handle(), s)) {
    if (std::string_view(sqlite3_sql(s)).find("LIKE") != std::string_view::npos) search = s;
  }
  ASSERT_NE(search, nullptr);
  const std::vector<std::string> texts = {"明", "%", "", "ax", "O'B"};
  for (const std::string& text : texts) SearchIds(text);
  // The run counter must equal the first search plus one per text: 1 + 5 = 6 runs on the same
  // statement object.
  EXPECT_EQ(sqlite3_stmt_status(search, SQLITE_STMTSTATUS_RUN, 0),
            1 + static_cast<int>(texts.size()));
  // Zero re-preparations means no bound value, including the empty string, caused SQLite to
  // recompile the statement.
  EXPECT_EQ(sqlite3_stmt_status(search, SQLITE_STMTSTATUS_REPREPARE, 0), 0);
}

TEST_F(LookupTest, EmptySearchKeepsTheDatasetShape) {
  PacketReader empty(Call("GetByNamePhoneMoveTelNameABC", {std::string()}));
  PacketReader all(Call("GetAll", {}));
  EXPECT_EQ(empty.RowCount(), 0u);
  // An empty search returns zero rows but the same field definitions as GetAll, so a client can
  // bind either result to one dataset.
  EXPECT_EQ(empty.Fields(), all.Fields());
}

TEST_F(LookupTest, MissingSearchTextIsRefused) {
  const MethodSpec* spec = FindClientRuleMethod("GetByNamePhoneMoveTelNameABC");
  MethodCall call(*spec, {}, *db_);
  // Calling with no values at all raises `BadParameterError` instead of searching.
  EXPECT_THROW((*registry_.Find("GetByNamePhoneMoveTelNameABC"))(call), BadParameterError);
}

}  // namespace
}  // namespace tarnwick::server
