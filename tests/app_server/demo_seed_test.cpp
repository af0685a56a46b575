/*
 * Checks the demo seeder from three sides: row counts, phone and date shapes and per-shop spread
 * on a temporary database; the stored initials against a second, independent derivation built from
 * iconv and GB 2312 code order; and the seed-demo admin command with its refusal to seed twice.
 * `Gb2312Initial` converts one UTF-8 character to its two-byte GB 2312 code and finds the last
 * bound at or below it. `Gb2312Initials` applies that to every three-byte slice of a name. `Count`
 * reads a single integer result, and `DemoSeedTest` hands every case a fresh database lease.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <sstream>

#include "app_server/admin/Admin.h"
#include "app_server/admin/DemoSeed.h"
#include "app_server/storage/Storage.h"
#include "tests/app_server/TempDir.h"

namespace tarnwick::server {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;

// An independent source of pinyin initials: the first level of GB 2312
// orders its characters by reading, so a character's code says its initial.
char Gb2312Initial(std::string_view utf8_char) {
  // Bounds are in ascending code order, and each is the first code of its initial, so a
  // character's letter comes from the last bound not above its code. There are no entries for I, U
  // or V.
  static constexpr struct {
    int from;
    char letter;
  } kBounds[] = {{45217, 'A'}, {45253, 'B'}, {45761, 'C'}, {46318, 'D'}, {46826, 'E'}, {47010, 'F'},
                 {47297, 'G'}, {47614, 'H'}, {48119, 'J'}, {49062, 'K'}, {49324, 'L'}, {49896, 'M'},
                 {50371, 'N'}, {50614, 'O'}, {50622, 'P'}, {50906, 'Q'}, {51387, 'R'}, {51446, 'S'},
                 {52218, 'T'}, {52698, 'W'}, {52980, 'X'}, {53689, 'Y'}, {54481, 'Z'}};
  // A converter is opened and closed on every call, and a failure to open it yields '?' rather
  // than an exception.
  iconv_t cd = iconv_open("GB2312", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return '?';
  std::string in(utf8_char);
  char out[4] = {};
  char* in_ptr = in.data();
  char* out_ptr = out;
  size_t in_left = in.size(), out_left = sizeof out;
  size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  // A character in the ordered level converts to exactly two bytes; a failed conversion or a
  // result of any other length, such as one byte for ASCII, gives '?'.
  if (rc == static_cast<size_t>(-1) || out_ptr - out != 2) return '?';
  // The bytes are read as unsigned so that values of 128 and up do not turn negative before being
  // combined into one code.
  int code = static_cast<unsigned char>(out[0]) * 256 + static_cast<unsigned char>(out[1]);
  if (code < kBounds[0].from || code > 55289) return '?';  // outside the ordered level
  char letter = '?';
  // For example, a code of 47000 passes 46826 ('E') but not 47010 ('F'), so the loop ends with
  // 'E'.
  for (const auto& b : kBounds) {
    if (code >= b.from) letter = b.letter;
  }
  return letter;
}

std::string Gb2312Initials(std::string_view name) {
  std::string letters;
  // Each step takes three bytes, so "王小明" (9 bytes) gives three letters, and a trailing slice
  // shorter than three bytes adds nothing.
  for (size_t i = 0; i + 3 <= name.size(); i += 3) letters += Gb2312Initial(name.substr(i, 3));
  return letters;
}

// A query with no first row fails the test but still reads column 0.
int64_t Count(Database& db, const std::string& sql) {
  Statement stmt = db.Prepare(sql);
  EXPECT_TRUE(stmt.Step());
  return stmt.Int64(0);
}

// Members initialise in declaration order, so the directory exists before the database file is
// opened in it, and the lease comes from that storage.
class DemoSeedTest : public ::testing::Test {
 protected:
  TempDir dir_;
  Storage storage_{dir_.File("demo.db")};
  Storage::Lease db_ = storage_.Acquire();
};

TEST_F(DemoSeedTest, SeedsRealisticClientsWithTheirInitials) {
  DemoSeedResult result = SeedDemo(*db_, {.clients = 2000, .shops = 6, .seed = 7});
  EXPECT_EQ(result.clients, 2000);
  EXPECT_EQ(Count(*db_, "SELECT count(*) FROM Clients"), 2000);
  EXPECT_EQ(Count(*db_, "SELECT count(*) FROM Shops"), 6);
  EXPECT_EQ(Count(*db_, "SELECT count(DISTINCT ShopID) FROM Clients"), 6);
  // Every non-NULL mobile must be 11 characters, start 13, 15 or 18, and contain no non-digit.
  EXPECT_EQ(Count(*db_,
                  "SELECT count(*) FROM Clients WHERE MoveTel IS NOT NULL AND NOT "
                  "(length(MoveTel) = 11 AND MoveTel GLOB '1[358][0-9]*' AND "
                  "MoveTel NOT GLOB '*[^0-9]*')"),
            0);
  EXPECT_GT(Count(*db_, "SELECT count(*) FROM Clients WHERE State <> '0'"), 0);
  EXPECT_GT(Count(*db_, "SELECT count(DISTINCT CardType) FROM Clients"), 2);
  EXPECT_GT(Count(*db_, "SELECT count(InternalCardID) FROM Clients"), 1000);
  // `date(Birthday) IS NOT Birthday` catches any text that SQLite does not read back as the same
  // canonical date.
  EXPECT_EQ(Count(*db_,
                  "SELECT count(*) FROM Clients WHERE Birthday IS NULL OR "
                  "date(Birthday) IS NOT Birthday"),
            0);

  Statement names = db_->Prepare("SELECT Name, NameABC FROM Clients");
  int checked = 0;
  while (names.Step()) {
    // Every seeded NameABC must equal the initials derived independently from the stored Name.
    ASSERT_EQ(names.Text(1), Gb2312Initials(names.Text(0))) << names.Text(0);
    ++checked;
  }
  EXPECT_EQ(checked, 2000);
}

TEST_F(DemoSeedTest, NameLettersOfKnownNames) {
  for (const char* name : {"王小明", "欧阳乐", "石磊", "贾宁", "万一", "叶心如"}) {
    EXPECT_EQ(DemoNameLetters(name), Gb2312Initials(name)) << name;
  }
  EXPECT_EQ(DemoNameLetters("王小明"), "WXM");
  // A name mixing a Chinese character with a Latin one is rejected rather than given a partial
  // result.
  EXPECT_THROW(DemoNameLetters("王x"), std::invalid_argument);
}

TEST_F(DemoSeedTest, SameSeedSameRows) {
  TempDir other_dir;
  Storage other(other_dir.File("demo.db"));
  auto other_db = other.Acquire();
  SeedDemo(*db_, {.clients = 300, .seed = 42});
  SeedDemo(*other_db, {.clients = 300, .seed = 42});
  // `ifnull` keeps a NULL mobile from turning the whole concatenation into NULL, so the digest
  // compares each row's ID, name, mobile and birthday.
  const std::string digest =
      "SELECT group_concat(ID || Name || ifnull(MoveTel, '-') || Birthday, ',') FROM "
      "(SELECT * FROM Clients ORDER BY ID)";
  Statement a = db_->Prepare(digest);
  Statement b = other_db->Prepare(digest);
  ASSERT_TRUE(a.Step());
  ASSERT_TRUE(b.Step());
  EXPECT_EQ(a.Text(0), b.Text(0));
}

TEST_F(DemoSeedTest, RefusesADatabaseThatHoldsClients) {
  SeedDemo(*db_, {.clients = 10});
  try {
    SeedDemo(*db_, {.clients = 10});
    FAIL() << "expected DemoSeedError";
  } catch (const DemoSeedError& e) {
    EXPECT_THAT(e.what(), HasSubstr("already holds clients"));
  }
  // The refused second call leaves the first 10 clients as they were and adds none.
  EXPECT_EQ(Count(*db_, "SELECT count(*) FROM Clients"), 10);
}

TEST(SeedDemoCommandTest, SeedsThenRefusesASecondTime) {
  TempDir dir;
  const std::string db = dir.File("demo.db");
  std::istringstream in;
  std::ostringstream out, err;
  AdminContext ctx{in, out, err, PasswordHashing::Minimal()};
  // Exit code 0 means the seed succeeded; the summary is written to the error stream.
  ASSERT_EQ(RunAdminCommand({"seed-demo", "--db", db, "--clients", "250"}, ctx), 0) << err.str();
  EXPECT_THAT(err.str(), HasSubstr("250 clients"));
  // The err stream is shared by both runs, so the refusal message is appended after the first
  // run's summary.
  EXPECT_EQ(RunAdminCommand({"seed-demo", "--db", db}, ctx), 1);
  EXPECT_THAT(err.str(), HasSubstr("already holds clients"));
  Storage storage(db);
  EXPECT_EQ(Count(*storage.Acquire(), "SELECT count(*) FROM Clients"), 250);
}

}  // namespace
}  // namespace tarnwick::server
