// Usage: datapacket_bench [rows]   (100000 by default)
//
// Builds client-like rows (id, name, name letters, phone, mobile, shop,
// card type, state, birthday, balance) and prints, side by side in one run:
//   - encoding them into a packet, decoding it, loading it into a
//     TClientDataSet and reading every cell's display text;
//   - SQLite (in memory) stepping through the same rows, the reference;
//   - the heap a loaded dataset holds beside its packet's size.
#include <malloc.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "datapacket.pb.h"
#include "datapacket/ClientDataSet.h"

namespace {

// One generated row, holding the same ten fields in the order kFields declares them.
struct Client {
  int32_t id;
  std::string name, letters, phone, mobile;
  int32_t shop;
  std::string card;
  int32_t state;
  int32_t birthday;
  int64_t balance;
};

std::vector<Client> MakeClients(size_t rows) {
  static const char* kSurnames[][2] = {{"王", "W"}, {"李", "L"}, {"张", "Z"}, {"刘", "L"},
                                       {"陈", "C"}, {"杨", "Y"}, {"黄", "H"}, {"赵", "Z"}};
  static const char* kGiven[][2] = {{"伟", "W"}, {"芳", "F"}, {"娜", "N"}, {"敏", "M"},
                                    {"静", "J"}, {"丽", "L"}, {"强", "Q"}, {"磊", "L"},
                                    {"军", "J"}, {"洋", "Y"}};
  static const char* kCards[] = {"普通卡", "银卡", "金卡", "钻石卡"};
  // A fixed seed makes every run build the same rows.
  std::mt19937 random(7);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<Client> clients(rows);
  for (size_t i = 0; i < rows; ++i) {
    Client& c = clients[i];
    c.id = static_cast<int32_t>(i + 1);
    const auto& surname = kSurnames[pick(8)];
    c.name = surname[0];
    c.letters = surname[1];
    // Each name gets one or two given-name parts, and each part's letter is appended to letters.
    for (int g = 0, n = 1 + pick(2); g < n; ++g) {
      const auto& given = kGiven[pick(10)];
      c.name += given[0];
      c.letters += given[1];
    }
    // 20000000 plus 0 to 9999998 always has eight digits, so a phone is 12 characters; the mobile
    // number below is "13" plus nine digits, 11 characters.
    c.phone = "0755" + std::to_string(20000000 + pick(9999999));
    c.mobile = "13" + std::to_string(100000000 + pick(899999999));
    c.shop = 1 + pick(12);
    c.card = kCards[pick(4)];
    c.state = pick(3);
    c.birthday = 3000 + pick(15000);
    c.balance = static_cast<int64_t>(pick(5'000'000)) * 100;
  }
  return clients;
}

// The order and types must match the Append calls in Encode, one per field in each row.
const std::vector<FieldDef> kFields = {
    {"ClientID", FieldType::kInt32, 0, true}, {"Name", FieldType::kText, 20},
    {"NameABC", FieldType::kText, 10},        {"Phone", FieldType::kText, 20},
    {"MoveTel", FieldType::kText, 20},        {"ShopID", FieldType::kInt32},
    {"CardType", FieldType::kText, 10},       {"State", FieldType::kInt32},
    {"Birthday", FieldType::kDate},           {"Balance", FieldType::kCurrency}};

DataPacket Encode(const std::vector<Client>& clients) {
  PacketBuilder b(kFields);
  for (const Client& c : clients) {
    b.BeginRow();
    b.AppendInt32(c.id);
    b.AppendText(c.name);
    b.AppendText(c.letters);
    b.AppendText(c.phone);
    b.AppendText(c.mobile);
    b.AppendInt32(c.shop);
    b.AppendText(c.card);
    b.AppendInt32(c.state);
    b.AppendDate(c.birthday);
    // The balance is passed as Currency's raw value; MakeClients always makes it a multiple of
    // 100.
    b.AppendCurrency(Currency::FromRaw(c.balance));
  }
  return b.Finish();
}

// Any code other than OK, DONE or ROW ends the process with SQLite's message.
void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

sqlite3* FillSqlite(const std::vector<Client>& clients) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(":memory:", &db), db);
  // The trailing BEGIN opens one transaction for all inserts, committed at the end, so rows are
  // not synced one by one.
  Check(sqlite3_exec(db,
                     "CREATE TABLE Client(ClientID INTEGER PRIMARY KEY, Name TEXT, NameABC TEXT,"
                     " Phone TEXT, MoveTel TEXT, ShopID INTEGER, CardType TEXT, State INTEGER,"
                     " Birthday INTEGER, Balance INTEGER); BEGIN",
                     nullptr, nullptr, nullptr),
        db);
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO Client VALUES(?,?,?,?,?,?,?,?,?,?)", -1, &insert,
                           nullptr),
        db);
  for (const Client& c : clients) {
    sqlite3_bind_int(insert, 1, c.id);
    // SQLITE_STATIC is enough because each string outlives the step that reads it.
    sqlite3_bind_text(insert, 2, c.name.data(), static_cast<int>(c.name.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, c.letters.data(), static_cast<int>(c.letters.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(insert, 4, c.phone.data(), static_cast<int>(c.phone.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 5, c.mobile.data(), static_cast<int>(c.mobile.size()), SQLITE_STATIC);
    sqlite3_bind_int(insert, 6, c.shop);
    sqlite3_bind_text(insert, 7, c.card.data(), static_cast<int>(c.card.size()), SQLITE_STATIC);
    sqlite3_bind_int(insert, 8, c.state);
    sqlite3_bind_int(insert, 9, c.birthday);
    sqlite3_bind_int64(insert, 10, c.balance);
    Check(sqlite3_step(insert), db);
    // Reset makes the statement reusable; every parameter is bound again on the next row.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  return db;
}

// Steps through every row reading every column, as a server would before
// encoding; returns a checksum so nothing is optimised away.
size_t ReadSqlite(sqlite3* db) {
  sqlite3_stmt* select = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT * FROM Client", -1, &select, nullptr), db);
  size_t sum = 0;
  while (sqlite3_step(select) == SQLITE_ROW) {
    for (int col = 0; col < 10; ++col) {
      // Text columns add their byte length and all others add their integer value, so every cell
      // is read.
      if (sqlite3_column_type(select, col) == SQLITE_TEXT) {
        sum += static_cast<size_t>(sqlite3_column_bytes(select, col));
      } else {
        sum += static_cast<size_t>(sqlite3_column_int64(select, col));
      }
    }
  }
  sqlite3_finalize(select);
  return sum;
}

// glibc's count of bytes currently allocated by malloc.
size_t HeapInUse() { return mallinfo2().uordblks; }

template <typename Fn>
double BestMs(int repeats, Fn&& fn) {
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100'000;
  constexpr int kRepeats = 5;
  const std::vector<Client> clients = MakeClients(rows);
  sqlite3* db = FillSqlite(clients);

  DataPacket packet;
  // Each repeat overwrites packet; the last encoding is the one the later steps use.
  const double encode_ms = BestMs(kRepeats, [&] { packet = Encode(clients); });
  // Building a PacketReader is the decode being timed; the reader is discarded.
  const double decode_ms = BestMs(kRepeats, [&] { PacketReader reader(packet); });
  size_t sink = 0;
  // The generated parser, for comparison: it copies every text column and
  // widens every number to 8 bytes.
  size_t generated_bytes = 0;
  const double generated_ms = BestMs(kRepeats, [&] {
    tarnwick::datapacket::Packet message;
    message.ParseFromArray(packet.Bytes().data(), static_cast<int>(packet.Bytes().size()));
    generated_bytes = message.SpaceUsedLong();
  });
  // Adding to sink keeps the reads in use.
  const double sqlite_ms = BestMs(kRepeats, [&] { sink += ReadSqlite(db); });
  const double load_ms = BestMs(kRepeats, [&] {
    TClientDataSet data;
    data.SetData(packet);
    data.Open();
  });

  // Measured around one dataset that stays alive: held is what SetData and Open allocate, apart
  // from the packet, which already exists.
  const size_t heap_before = HeapInUse();
  auto data = std::make_unique<TClientDataSet>();
  data->SetData(packet);
  data->Open();
  const size_t held = HeapInUse() - heap_before;

  const double show_ms = BestMs(kRepeats, [&] {
    for (size_t r = 0; r < data->RecordCount(); ++r) {
      for (size_t f = 0; f < data->FieldCount(); ++f) sink += data->DisplayText(r, f).size();
    }
  });
  // Load plus display text of at most 50 rows, with a fresh dataset each repeat.
  const double first_screen_ms = BestMs(kRepeats, [&] {
    TClientDataSet fresh;
    fresh.SetData(packet);
    fresh.Open();
    for (size_t r = 0; r < std::min<size_t>(50, fresh.RecordCount()); ++r) {
      for (size_t f = 0; f < fresh.FieldCount(); ++f) sink += fresh.DisplayText(r, f).size();
    }
  });

  const double bytes = static_cast<double>(packet.Bytes().size());
  std::printf("rows                          %zu\n", rows);
  std::printf("packet size                   %.0f bytes (%.1f bytes/row)\n", bytes, bytes / rows);
  // Bytes over 1e3 over milliseconds equals bytes per microsecond, that is MB/s: 5,000,000 bytes
  // in 10 ms gives 500.
  std::printf("encode                        %8.2f ms  (%.0f MB/s)\n", encode_ms,
              bytes / 1e3 / encode_ms);
  std::printf("decode (PacketReader)         %8.2f ms\n", decode_ms);
  std::printf("generated protobuf parse      %8.2f ms  (holds %zu bytes)\n", generated_ms,
              generated_bytes);
  std::printf("load (SetData + Open)         %8.2f ms\n", load_ms);
  std::printf("load + first 50 rows shown    %8.2f ms\n", first_screen_ms);
  std::printf("DisplayText of every cell     %8.2f ms\n", show_ms);
  std::printf("SQLite SELECT * (reference)   %8.2f ms\n", sqlite_ms);
  std::printf("load / SQLite read            %8.2f\n", load_ms / sqlite_ms);
  std::printf("heap held by the dataset      %zu bytes beside the packet\n", held);
  // 1.00 would mean the dataset holds nothing beyond its packet.
  std::printf("memory (packet + held)/packet %8.2f\n", (bytes + static_cast<double>(held)) / bytes);
  sqlite3_close(db);
  // The exit status is 1 only if every read summed to zero.
  return sink == 0;  // keeps the reads from being optimised away
}
