// Decoding packets that did not come from our builder: every malformed
// packet must raise DataPacketError with a message, never crash, hang or
// allocate what its bytes do not justify.
#include <gtest/gtest.h>

#include <random>

#include "datapacket.pb.h"
#include "datapacket/Packet.h"

namespace {

namespace pb = tarnwick::datapacket;

// A small valid packet: an Int32 and a Text column, two rows.
pb::Packet Valid() {
  // Two rows of two fields. The Int32 column keeps its values in ints, and the Text column keeps
  // all its text in one text_data string, cut by per-row lengths: 1 and 1 make "a" and "b". The
  // malformed cases break one of these counts.
  pb::Packet p;
  p.set_format_version(1);
  p.set_row_count(2);
  auto* id = p.add_fields();
  id->set_name("ID");
  id->set_type(static_cast<uint32_t>(FieldType::kInt32));
  auto* name = p.add_fields();
  name->set_name("Name");
  name->set_type(static_cast<uint32_t>(FieldType::kText));
  auto* ids = p.add_columns();
  ids->add_ints(1);
  ids->add_ints(2);
  auto* names = p.add_columns();
  names->set_text_data("ab");
  names->add_text_lengths(1);
  names->add_text_lengths(1);
  return p;
}

// The error message, or "decoded" when the bytes decode.
std::string Outcome(const std::string& bytes) {
  // Decoding alone is not enough: every state and display text, originals included, is read so
  // that faults found only on reading also show. A DataPacketError becomes its message, while any
  // other exception escapes to the caller.
  try {
    const PacketReader reader(DataPacket::FromBytes(bytes));
    // Read everything: a packet that decodes must be readable throughout.
    for (size_t row = 0; row < reader.RowCount(); ++row) {
      reader.State(row);
      for (size_t f = 0; f < reader.Fields().size(); ++f) {
        reader.DisplayText(row, f);
        if (reader.HasOriginal(row)) reader.DisplayText(row, f, true);
      }
    }
    return "decoded";
  } catch (const DataPacketError& e) {
    return e.what();
  }
}

// The message is serialized and then takes the same path as raw bytes.
std::string Outcome(const pb::Packet& p) { return Outcome(p.SerializeAsString()); }

TEST(PacketDecodeTest, ValidFixtureDecodes) { EXPECT_EQ(Outcome(Valid()), "decoded"); }

TEST(PacketDecodeTest, NullAndUnassignedAreRefused) {
  // Both are refused when the reader is built, before any row is read.
  EXPECT_THROW(PacketReader(DataPacket::Null()), DataPacketError);
  EXPECT_THROW(PacketReader{DataPacket()}, DataPacketError);
}

TEST(PacketDecodeTest, EveryTruncationIsRefused) {
  const std::string bytes = Valid().SerializeAsString();
  // The first two bytes, the format version alone, are a valid packet
  // without fields or rows; any longer prefix cuts something off.
  EXPECT_EQ(Outcome(bytes.substr(0, 2)), "decoded");
  // Each other prefix must be refused, including the empty one of size 0.
  for (size_t size = 0; size < bytes.size(); ++size) {
    if (size == 2) continue;
    EXPECT_NE(Outcome(bytes.substr(0, size)), "decoded") << "prefix of " << size << " bytes";
  }
}

// Each case changes one thing in a fresh Valid() and expects the reason inside the message. For
// example, row_count 3 against two ints gives "2 integer values for 3 rows", and text lengths of 1
// and 1 under data "abc" "add up to 2". A second length of 5 makes 1+5 run past two bytes, and
// 1<<31 is one past the Int32 maximum.
TEST(PacketDecodeTest, MalformedPacketsAreRefusedWithAReason) {
  struct Case {
    const char* name;
    void (*spoil)(pb::Packet&);
    const char* reason;  // a part of the message
  };
  const Case cases[] = {
      {"no version", [](pb::Packet& p) { p.clear_format_version(); }, "no format version"},
      {"future version", [](pb::Packet& p) { p.set_format_version(2); }, "format version 2"},
      {"type tag 0", [](pb::Packet& p) { p.mutable_fields(0)->set_type(0); },
       "unknown field type 0"},
      {"type tag 10", [](pb::Packet& p) { p.mutable_fields(1)->set_type(10); },
       "unknown field type 10"},
      {"type tag 258", [](pb::Packet& p) { p.mutable_fields(1)->set_type(258); },
       "unknown field type"},
      {"missing column", [](pb::Packet& p) { p.mutable_columns()->RemoveLast(); },
       "1 columns for 2 fields"},
      {"row count above values", [](pb::Packet& p) { p.set_row_count(3); },
       "2 integer values for 3 rows"},
      {"row count below values", [](pb::Packet& p) { p.set_row_count(1); },
       "2 integer values for 1 rows"},
      {"huge row count", [](pb::Packet& p) { p.set_row_count(4'000'000'000u); },
       "for 4000000000 rows"},
      {"rows without fields",
       [](pb::Packet& p) {
         p.clear_fields();
         p.clear_columns();
         // With no fields, a huge row count must be refused on its own rather than accepted as
         // empty rows.
         p.set_row_count(4'000'000'000u);
       },
       "rows without any field"},
      {"text lengths short of data",
       [](pb::Packet& p) { p.mutable_columns(1)->set_text_data("abc"); }, "add up to 2"},
      {"text lengths past data",
       [](pb::Packet& p) { p.mutable_columns(1)->set_text_lengths(1, 5); }, "run past"},
      {"huge text length",
       [](pb::Packet& p) { p.mutable_columns(1)->set_text_lengths(0, 4'294'967'295u); },
       "run past"},
      {"text bytes in int column", [](pb::Packet& p) { p.mutable_columns(0)->set_text_data("x"); },
       "carries text bytes"},
      {"floats in int column", [](pb::Packet& p) { p.mutable_columns(0)->add_floats(1); },
       "float values"},
      {"ints in text column", [](pb::Packet& p) { p.mutable_columns(1)->add_ints(1); },
       "integer values"},
      {"short null bitmap",
       [](pb::Packet& p) { p.mutable_columns(0)->set_null_bitmap(std::string(2, '\1')); },
       "null bitmap has 2 bytes for 2 rows"},
      {"null bit past last row",
       [](pb::Packet& p) { p.mutable_columns(0)->set_null_bitmap("\x04"); }, "past the last row"},
      {"int32 out of range", [](pb::Packet& p) { p.mutable_columns(0)->set_ints(0, 1LL << 31); },
       "out-of-range"},
      {"boolean 2",
       [](pb::Packet& p) {
         p.mutable_fields(0)->set_type(static_cast<uint32_t>(FieldType::kBoolean));
         p.mutable_columns(0)->set_ints(0, 2);
       },
       "out-of-range value 2"},
      {"row states too short", [](pb::Packet& p) { p.set_row_states("\x01"); },
       "1 row states for 2 rows"},
      {"unknown row state", [](pb::Packet& p) { p.set_row_states(std::string("\x00\x07", 2)); },
       "unknown state 7"},
      {"original of unmodified row", [](pb::Packet& p) { p.add_original_rows(0); },
       "is not modified"},
      {"original past last row",
       [](pb::Packet& p) {
         p.set_row_states(std::string("\x02\x02", 2));
         p.add_original_rows(5);
       },
       "past row 2"},
      {"originals out of order",
       [](pb::Packet& p) {
         p.set_row_states(std::string("\x02\x02", 2));
         p.add_original_rows(1);
         p.add_original_rows(0);
       },
       "out of order"},
      {"original rows without columns",
       [](pb::Packet& p) {
         p.set_row_states(std::string("\x02\x00", 2));
         p.add_original_rows(0);
       },
       "0 original columns for 2 fields"},
      {"original column with a missing value",
       [](pb::Packet& p) {
         p.set_row_states(std::string("\x02\x00", 2));
         p.add_original_rows(0);
         p.add_originals();
         p.add_originals()->add_text_lengths(0);
       },
       "0 integer values for 1 rows"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps changes from piling up.
    pb::Packet p = Valid();
    c.spoil(p);
    const std::string outcome = Outcome(p);
    EXPECT_NE(outcome.find(c.reason), std::string::npos) << c.name << ": " << outcome;
  }
}

TEST(PacketDecodeTest, RawWireFaultsAreRefused) {
  // These bytes are fed in directly, bypassing serialization. Only refusal is checked, not a
  // message, and several cases splice bad bytes onto an otherwise valid packet.
  const std::string valid = Valid().SerializeAsString();
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"plain text", "hello, this is not a packet"},
      {"eleven-byte varint", "\x08" + std::string(10, '\xff') + "\x01"},
      {"field number 0", std::string("\x00\x01", 2) + valid},
      {"group wire type", "\x0b" + valid},
      {"length past the end", valid + "\x22\x7f"},
      {"version as bytes", "\x0a\x01\x01" + valid},
      {"packed ints cut inside a number", valid + "\x22\x04\x12\x02\x80\x80"},
  };
  for (const auto& c : cases) EXPECT_NE(Outcome(c.bytes), "decoded") << c.name;
}

TEST(PacketDecodeTest, AcceptsWhatOtherProtobufWritersMayProduce) {
  // Unknown fields are skipped, and numbers may come unpacked or in several
  // packed runs: both are valid protobuf encodings of the same packet.
  std::string bytes = Valid().SerializeAsString();
  bytes += "\xa0\x06\x05";  // field 100, varint 5: from some newer writer
  EXPECT_EQ(Outcome(bytes), "decoded");

  pb::Packet head = Valid();
  // The names column is serialized alone so it can be appended after a hand-built ID column.
  const std::string names = head.columns(1).SerializeAsString();
  head.clear_columns();
  for (const std::string& ids : {std::string("\x10\x02\x10\x04"),             // unpacked
                                 std::string("\x12\x01\x02\x12\x01\x04")}) {  // two packed runs
    // Each column is appended as a tag byte, a one-byte length and its contents; one byte holds
    // the length because both columns are short.
    const std::string bytes = head.SerializeAsString() + "\x22" + static_cast<char>(ids.size()) +
                              ids + "\x22" + static_cast<char>(names.size()) + names;
    ASSERT_EQ(Outcome(bytes), "decoded");
    const PacketReader r(DataPacket::FromBytes(bytes));
    // Row 1 reads 2 under both encodings, so separate runs are joined in order.
    EXPECT_EQ(r.Integer(1, 0), 2);
    EXPECT_EQ(r.Text(1, 1), "b");
  }
}

// Random mutations of a packet that uses every part of the format: flipped
// bits, overwritten bytes, cuts and insertions. Only DataPacketError may
// come out, and the sanitizer build checks no read strays.
TEST(PacketDecodeTest, RandomMutationsOnlyEverRaiseDataPacketError) {
  // Uses every field type. The row state cycles with row % 4, and rows with row % 4 == 2 get a
  // second pass after BeginOriginal, so they carry original values. Name is null when row % 3 ==
  // 0, Ratio when row % 5 == 0, and Blob holds row bytes, which leaves row 0's empty.
  PacketBuilder b({{"ID", FieldType::kInt32, 0, true},
                   {"Name", FieldType::kText, 10},
                   {"Flag", FieldType::kBoolean},
                   {"Ratio", FieldType::kFloat},
                   {"Amount", FieldType::kCurrency},
                   {"Day", FieldType::kDate},
                   {"At", FieldType::kDateTime},
                   {"Blob", FieldType::kBinary}});
  for (int row = 0; row < 12; ++row) {
    b.BeginRow(static_cast<RowState>(row % 4));
    for (int pass = 0; pass < (row % 4 == 2 ? 2 : 1); ++pass) {
      if (pass == 1) b.BeginOriginal();
      b.AppendInt32(row * 1000 - 5000);
      row % 3 == 0 ? b.AppendNull() : b.AppendText("名字" + std::to_string(row));
      b.AppendBoolean(row % 2 == 0);
      row % 5 == 0 ? b.AppendNull() : b.AppendFloat(row / 3.0);
      b.AppendCurrency(Currency::FromRaw(row * 12345LL - 99999));
      b.AppendDate(20000 + row);
      b.AppendDateTime(1'700'000'000'000LL + row);
      b.AppendBinary(std::string(static_cast<size_t>(row), '\x80'));
    }
  }
  const std::string valid = std::string(b.Finish().Bytes());
  ASSERT_EQ(Outcome(valid), "decoded");

  std::mt19937 random(20261215);  // fixed seed: a failure reproduces
  // Uniform over 0 to n-1, so n must be positive; the loop below guards bytes.size() with
  // !bytes.empty().
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  int decoded = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string bytes = valid;
    // One to three edits; a cut at position 0 empties the bytes and ends the edits early.
    for (size_t edits = 1 + pick(3); edits > 0 && !bytes.empty(); --edits) {
      const size_t at = pick(bytes.size());
      // Flip one bit, overwrite a byte, cut at the position, or insert a random byte.
      switch (pick(4)) {
        case 0:
          bytes[at] = static_cast<char>(bytes[at] ^ (1 << pick(8)));
          break;
        case 1:
          bytes[at] = static_cast<char>(pick(256));
          break;
        case 2:
          bytes.resize(at);
          break;
        case 3:
          bytes.insert(at, 1, static_cast<char>(pick(256)));
          break;
      }
    }
    try {
      // Outcome already turns DataPacketError into a message, so any exception reaching here is of
      // another kind and fails with the mutation's index.
      decoded += Outcome(bytes) == "decoded";
    } catch (const std::exception& e) {
      FAIL() << "mutation " << i << " raised " << typeid(e).name() << ": " << e.what();
    }
  }
  // Some mutations only touch values; they must still decode.
  EXPECT_GT(decoded, 0);
}

}  // namespace
