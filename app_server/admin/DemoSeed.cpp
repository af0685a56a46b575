/*
 * Fills an empty database with demo shops and clients in one immediate transaction. SeedDemo
 * validates the options and refuses if Clients already has rows. It inserts shops S01 up to the
 * requested count, then clients whose fields all come from one DemoRandom seeded with
 * options.seed. Each name is built together with its NameABC from the Hanzi tables, which pair
 * every character with its initial; DemoNameLetters reads the same tables in reverse. After the
 * clients, the maintenance, activity and card seeders run on the rows just written, and the
 * transaction is committed once at the end.
 */
#include "app_server/admin/DemoSeed.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "app_server/admin/DemoRandom.h"
#include "app_server/admin/DemoSeedActivity.h"
#include "app_server/admin/DemoSeedCards.h"
#include "app_server/admin/DemoSeedMaintenance.h"
#include "app_server/storage/Database.h"
#include "datapacket/Calendar.h"

namespace tarnwick::server {
namespace {

struct Hanzi {
  std::string_view text;  // one character, UTF-8
  char initial;           // its pinyin initial, upper case
};

// Common surnames and given-name characters, each with a single everyday
// reading, so a name's letters are plainly its initials.
constexpr std::array<Hanzi, 99> kSurnames{{
    {"王", 'W'}, {"李", 'L'}, {"张", 'Z'}, {"刘", 'L'}, {"陈", 'C'}, {"杨", 'Y'}, {"黄", 'H'},
    {"赵", 'Z'}, {"吴", 'W'}, {"周", 'Z'}, {"徐", 'X'}, {"孙", 'S'}, {"马", 'M'}, {"朱", 'Z'},
    {"胡", 'H'}, {"郭", 'G'}, {"何", 'H'}, {"高", 'G'}, {"林", 'L'}, {"罗", 'L'}, {"郑", 'Z'},
    {"梁", 'L'}, {"谢", 'X'}, {"宋", 'S'}, {"唐", 'T'}, {"许", 'X'}, {"韩", 'H'}, {"冯", 'F'},
    {"邓", 'D'}, {"曹", 'C'}, {"彭", 'P'}, {"萧", 'X'}, {"田", 'T'}, {"董", 'D'}, {"袁", 'Y'},
    {"潘", 'P'}, {"于", 'Y'}, {"蒋", 'J'}, {"蔡", 'C'}, {"余", 'Y'}, {"杜", 'D'}, {"叶", 'Y'},
    {"程", 'C'}, {"苏", 'S'}, {"魏", 'W'}, {"吕", 'L'}, {"丁", 'D'}, {"任", 'R'}, {"沈", 'S'},
    {"姚", 'Y'}, {"卢", 'L'}, {"姜", 'J'}, {"崔", 'C'}, {"钟", 'Z'}, {"谭", 'T'}, {"陆", 'L'},
    {"汪", 'W'}, {"范", 'F'}, {"金", 'J'}, {"石", 'S'}, {"廖", 'L'}, {"贾", 'J'}, {"夏", 'X'},
    {"韦", 'W'}, {"付", 'F'}, {"方", 'F'}, {"白", 'B'}, {"邹", 'Z'}, {"孟", 'M'}, {"熊", 'X'},
    {"秦", 'Q'}, {"邱", 'Q'}, {"江", 'J'}, {"尹", 'Y'}, {"薛", 'X'}, {"段", 'D'}, {"雷", 'L'},
    {"侯", 'H'}, {"龙", 'L'}, {"史", 'S'}, {"陶", 'T'}, {"黎", 'L'}, {"贺", 'H'}, {"顾", 'G'},
    {"毛", 'M'}, {"郝", 'H'}, {"龚", 'G'}, {"邵", 'S'}, {"万", 'W'}, {"钱", 'Q'}, {"严", 'Y'},
    {"武", 'W'}, {"戴", 'D'}, {"莫", 'M'}, {"孔", 'K'}, {"向", 'X'}, {"汤", 'T'}, {"常", 'C'},
    {"欧", 'O'},
}};

// 龙 appears in both tables with the same initial, so DemoNameLetters gives the same letter
// whichever table it finds it in.
constexpr std::array<Hanzi, 88> kGivenChars{{
    {"伟", 'W'}, {"芳", 'F'}, {"娜", 'N'}, {"敏", 'M'}, {"静", 'J'}, {"丽", 'L'}, {"强", 'Q'},
    {"磊", 'L'}, {"军", 'J'}, {"洋", 'Y'}, {"勇", 'Y'}, {"艳", 'Y'}, {"杰", 'J'}, {"娟", 'J'},
    {"涛", 'T'}, {"明", 'M'}, {"超", 'C'}, {"秀", 'X'}, {"霞", 'X'}, {"平", 'P'}, {"刚", 'G'},
    {"桂", 'G'}, {"英", 'Y'}, {"华", 'H'}, {"玉", 'Y'}, {"萍", 'P'}, {"红", 'H'}, {"建", 'J'},
    {"文", 'W'}, {"辉", 'H'}, {"力", 'L'}, {"燕", 'Y'}, {"鹏", 'P'}, {"宇", 'Y'}, {"浩", 'H'},
    {"欣", 'X'}, {"雪", 'X'}, {"梅", 'M'}, {"琳", 'L'}, {"晨", 'C'}, {"佳", 'J'}, {"俊", 'J'},
    {"凯", 'K'}, {"宏", 'H'}, {"雅", 'Y'}, {"博", 'B'}, {"思", 'S'}, {"子", 'Z'}, {"晓", 'X'},
    {"小", 'X'}, {"志", 'Z'}, {"国", 'G'}, {"海", 'H'}, {"东", 'D'}, {"波", 'B'}, {"云", 'Y'},
    {"春", 'C'}, {"兰", 'L'}, {"慧", 'H'}, {"斌", 'B'}, {"宁", 'N'}, {"飞", 'F'}, {"亮", 'L'},
    {"成", 'C'}, {"新", 'X'}, {"龙", 'L'}, {"峰", 'F'}, {"丹", 'D'}, {"琴", 'Q'}, {"晶", 'J'},
    {"颖", 'Y'}, {"嘉", 'J'}, {"瑞", 'R'}, {"安", 'A'}, {"欢", 'H'}, {"阳", 'Y'}, {"轩", 'X'},
    {"泽", 'Z'}, {"涵", 'H'}, {"若", 'R'}, {"诗", 'S'}, {"然", 'R'}, {"一", 'Y'}, {"天", 'T'},
    {"心", 'X'}, {"如", 'R'}, {"蕾", 'L'}, {"乐", 'L'},
}};

// Names for shops S01 to S06; shops beyond the sixth get a name built from their number.
constexpr std::array<std::string_view, 6> kShopNames{"总店",   "东城店", "西城店",
                                                     "南山店", "北湖店", "滨江店"};
constexpr std::array<std::string_view, 4> kCardTypes{"普通卡", "银卡", "金卡", "钻石卡"};
constexpr std::array<std::string_view, 8> kAreaCodes{"010",  "021", "020", "0755",
                                                     "0571", "028", "027", "025"};
constexpr std::array<std::string_view, 15> kMobilePrefixes{"130", "131", "132", "135", "136",
                                                           "137", "138", "139", "150", "151",
                                                           "152", "158", "186", "187", "188"};

// Day numbers count from 1970-01-01, as the annotated dates show (2015-01-01 is 16436). Birthdays
// span 14245 - (-7305) = 21550 days and creation dates span 20089 - 16436 = 3653 days.
constexpr int64_t kDay1950 = -7305;  // 1950-01-01
constexpr int64_t kDay2008 = 14245;  // 2009-01-01, exclusive
constexpr int64_t kDay2015 = 16436;  // 2015-01-01
constexpr int64_t kDay2025 = 20089;  // 2025-01-01, exclusive

// A linear scan returning a pointer into the constexpr table, or nullptr when no entry matches.
template <size_t N>
const Hanzi* FindHanzi(const std::array<Hanzi, N>& table, std::string_view c) {
  for (const Hanzi& h : table) {
    if (h.text == c) return &h;
  }
  return nullptr;
}

}  // namespace

// Reads three bytes at a time and looks in kSurnames, then kGivenChars, so a character from either
// table is accepted at any position. "李娜" gives "LN", and an empty name gives "". An ASCII
// character, or a length that is not a multiple of three, leaves a piece that matches nothing, and
// the function throws.
std::string DemoNameLetters(std::string_view name) {
  std::string letters;
  size_t i = 0;
  while (i < name.size()) {
    // Every demo character is three bytes of UTF-8 (U+4E00..U+9FFF).
    std::string_view c = name.substr(i, 3);
    const Hanzi* h = FindHanzi(kSurnames, c);
    if (h == nullptr) h = FindHanzi(kGivenChars, c);
    if (h == nullptr) {
      throw std::invalid_argument("\"" + std::string(name) +
                                  "\" holds a character outside the demo name table");
    }
    letters += h->initial;
    i += 3;
  }
  return letters;
}

// At most 10,000,000 clients keeps "C%06d" within the id buffer ("C10000000" is 9 characters). At
// most 99 shops keeps "S%02d" at two digits.
DemoSeedResult SeedDemo(Database& db, const DemoSeedOptions& options) {
  if (options.clients < 0 || options.clients > 10'000'000) {
    throw DemoSeedError("the number of demo clients must be between 0 and 10000000");
  }
  if (options.shops < 1 || options.shops > 99) {
    throw DemoSeedError("the number of demo shops must be between 1 and 99");
  }
  // The emptiness check runs inside the transaction and before any insert, so a refusal writes
  // nothing.
  Transaction tx(db, Transaction::Mode::kImmediate);
  {
    Statement any = db.Prepare("SELECT EXISTS (SELECT 1 FROM Clients)");
    any.Step();
    if (any.Int64(0) != 0) {
      throw DemoSeedError("the database \"" + db.Path() +
                          "\" already holds clients; seed-demo only fills an empty one");
    }
  }

  // OR IGNORE keeps any shop row already present under the same ID, together with its existing
  // name.
  Statement shop = db.Prepare("INSERT OR IGNORE INTO Shops (ID, Name) VALUES (?, ?)");
  char shop_id[16];
  char shop_name[32];
  for (int s = 1; s <= options.shops; ++s) {
    std::snprintf(shop_id, sizeof shop_id, "S%02d", s);
    if (s <= static_cast<int>(kShopNames.size())) {
      // The kShopNames entries are string literals, so data() points at NUL-terminated text that
      // %s can read.
      std::snprintf(shop_name, sizeof shop_name, "%s", kShopNames[s - 1].data());
    } else {
      std::snprintf(shop_name, sizeof shop_name, "第%d分店", s);
    }
    shop.Reset();
    shop.BindAll(std::string_view(shop_id), std::string_view(shop_name)).Run();
  }

  Statement client = db.Prepare(
      "INSERT INTO Clients (ID, Name, NameABC, Phone, MoveTel, ShopID, CardType, "
      "InternalCardID, State, PhotoPath, SMSFee, Birthday, LunarBirthday, Gender, CreateDate) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // One stream serves every client in id order, so a change to how many draws a client takes
  // shifts every later client's values.
  DemoRandom rng(options.seed);
  // name holds up to three 3-byte characters plus NUL (10 bytes), and letters holds up to three
  // initials plus NUL.
  char id[16], name[16], letters[4], phone[16], mobile[16], card[16], photo[40];
  char lunar[16];
  for (int i = 1; i <= options.clients; ++i) {
    // Ids run C000001, C000002 and so on; beyond 999,999 the number grows past six digits.
    std::snprintf(id, sizeof id, "C%06d", i);

    const Hanzi& surname = kSurnames[rng.Below(kSurnames.size())];
    const Hanzi& given1 = kGivenChars[rng.Below(kGivenChars.size())];
    const bool two_given = rng.Percent(70);
    // given2 is drawn even for two-character names, so each client consumes the same number of
    // draws whatever the coin flips give.
    const Hanzi& given2 = kGivenChars[rng.Below(kGivenChars.size())];
    if (two_given) {
      std::snprintf(name, sizeof name, "%s%s%s", surname.text.data(), given1.text.data(),
                    given2.text.data());
      std::snprintf(letters, sizeof letters, "%c%c%c", surname.initial, given1.initial,
                    given2.initial);
    } else {
      std::snprintf(name, sizeof name, "%s%s", surname.text.data(), given1.text.data());
      std::snprintf(letters, sizeof letters, "%c%c", surname.initial, given1.initial);
    }

    const bool has_phone = rng.Percent(60);
    std::string_view area = kAreaCodes[rng.Below(kAreaCodes.size())];
    // The eight digits run from 20000000 to 99999998, so "021" gives an 11-character number such
    // as 02120000000; the number is formatted even when has_phone is false.
    std::snprintf(phone, sizeof phone, "%s%08u", area.data(), 20000000 + rng.Below(79999999));
    const bool has_mobile = rng.Percent(95);
    std::snprintf(mobile, sizeof mobile, "%s%08u",
                  kMobilePrefixes[rng.Below(kMobilePrefixes.size())].data(), rng.Below(100000000));

    // Tiers by roll: 0-49 gives the first type (50%), 50-74 the second (25%), 75-92 the third
    // (18%) and 93-99 the fourth (7%).
    uint32_t card_roll = rng.Below(100);
    std::string_view card_type = card_roll < 50   ? kCardTypes[0]
                                 : card_roll < 75 ? kCardTypes[1]
                                 : card_roll < 93 ? kCardTypes[2]
                                                  : kCardTypes[3];
    // i * 7919 mod 90,000,000 never repeats below 90 million clients.
    const bool has_card = rng.Percent(80);
    // Always eight digits from 10000000 to 99999999; client 1 gets IC10007919.
    std::snprintf(card, sizeof card, "IC%08lld",
                  10000000LL + (static_cast<long long>(i) * 7919) % 90000000LL);

    uint32_t state_roll = rng.Below(100);
    // State "0" for 90% of clients, "1" for 4%, "2" for 3% and "3" for 3%.
    const char* state = state_roll < 90 ? "0" : state_roll < 94 ? "1" : state_roll < 97 ? "2" : "3";
    const bool has_photo = rng.Percent(10);
    // Built from the client id, so each photo path is distinct.
    std::snprintf(photo, sizeof photo, "photos/%s.jpg", id);

    const std::string birthday =
        FormatDate(kDay1950 + rng.Below(static_cast<uint32_t>(kDay2008 - kDay1950)));
    // Demo lunar birthdays are drawn on their own, not converted from the
    // solar date.
    const bool has_lunar = rng.Percent(40);
    // Month 01-12 and day 01-29; capping the day at 29 keeps it within the shortest lunar month.
    std::snprintf(lunar, sizeof lunar, "%02u-%02u", 1 + rng.Below(12), 1 + rng.Below(29));
    // Creation dates fall from 2015-01-01 to 2024-12-31.
    const std::string created =
        FormatDate(kDay2015 + rng.Below(static_cast<uint32_t>(kDay2025 - kDay2015)));
    // Reuses the shop_id buffer from the shop loop; the home shop is uniform over S01 to S<shops>,
    // all of which were inserted above.
    std::snprintf(shop_id, sizeof shop_id, "S%02u", 1 + rng.Below(options.shops));

    const int sms_fee = rng.Percent(30) ? 1 : 0;
    const std::string_view gender = rng.Percent(50) ? "M" : "F";

    // A false flag binds NULL in place of the text already formatted for that column.
    auto text_or_null = [](bool present, const char* text) {
      return present ? std::optional<std::string_view>(text) : std::nullopt;
    };
    client.Reset();
    client
        .BindAll(std::string_view(id), std::string_view(name), std::string_view(letters),
                 text_or_null(has_phone, phone), text_or_null(has_mobile, mobile),
                 std::string_view(shop_id), card_type, text_or_null(has_card, card),
                 std::string_view(state), text_or_null(has_photo, photo), sms_fee,
                 std::string_view(birthday), text_or_null(has_lunar, lunar), gender,
                 std::string_view(created))
        .Run();
  }
  // These seeders run only after every client row exists, and inside the same transaction, so a
  // throw from any of them leaves nothing committed.
  SeedDemoMaintenance(db, options.seed);
  SeedDemoActivity(db, options.seed);
  SeedDemoCards(db, options.seed);
  tx.Commit();
  // Returns the requested counts, not rows counted; a shop skipped by OR IGNORE is still included.
  return {options.shops, options.clients};
}

}  // namespace tarnwick::server
