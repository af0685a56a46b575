/*
 * Tests that a DataPacket made by PacketBuilder reads back unchanged through PacketReader: every
 * field type, extreme values, nulls, row states and original values, along with the text
 * DisplayText gives each type. Packets are always built first, with BeginRow, then one Append per
 * field in declaration order, an optional BeginOriginal for modified rows, then Finish. A
 * PacketReader is built from the finished packet. Its getters take a row, a field and an optional
 * flag that selects the original values. Misuse on either side throws DataPacketError with a
 * specific message.
 */
#include "datapacket/Packet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Limits64 = std::numeric_limits<int64_t>;
using Limits32 = std::numeric_limits<int32_t>;

// The shared schema, with one field of each of the nine types; tests index fields by their
// position in this list, so Name is 0 and Photo is 8.
std::vector<FieldDef> AllTypes() {
  return {{"Name", FieldType::kText, 20, true},
          {"Count", FieldType::kInt32},
          {"Big", FieldType::kInt64},
          {"Flag", FieldType::kBoolean},
          {"Ratio", FieldType::kFloat},
          {"Amount", FieldType::kCurrency},
          {"Day", FieldType::kDate},
          {"At", FieldType::kDateTime},
          {"Photo", FieldType::kBinary, 1024}};
}

// Three rows: ordinary values, the extremes of every type, all nulls.
DataPacket AllTypesPacket() {
  // Each row below gets exactly one value per field, in the order AllTypes declares them, since
  // the builder checks each append against the next field's type.
  PacketBuilder b(AllTypes());
  b.BeginRow();
  b.AppendText("张三");
  b.AppendInt32(42);
  b.AppendInt64(-7);
  b.AppendBoolean(true);
  b.AppendFloat(0.1);
  b.AppendCurrency(Currency::Parse("12.3456"));
  // The date is a count of days; the value shown by DisplayText in the test below is derived from
  // it.
  b.AppendDate(20802);  // 2026-12-15
  // A date-time is milliseconds counted on the same scale as days: 86'400'000 ms per day, plus
  // 37'800'000 ms, which is 10.5 hours and shows as 10:30:00.
  b.AppendDateTime(20802LL * 86'400'000 + 37'800'000);
  // Binary values may hold embedded zero bytes, so the length is given explicitly rather than
  // letting the literal stop at the first zero.
  b.AppendBinary(std::string("\0\xff\x01", 3));

  b.BeginRow();
  // The second row holds the extremes; the empty text and empty binary check that empty values
  // stay distinct from null.
  b.AppendText("");
  b.AppendInt32(Limits32::min());
  b.AppendInt64(Limits64::min());
  b.AppendBoolean(false);
  b.AppendFloat(-std::numeric_limits<double>::max());
  b.AppendCurrency(Currency::FromRaw(Limits64::min()));
  b.AppendDate(Limits32::min());
  b.AppendDateTime(Limits64::max());
  b.AppendBinary("");

  b.BeginRow();
  // The third row is all nulls, with one AppendNull per field, so a full row can be made of nulls
  // alone.
  for (size_t i = 0; i < AllTypes().size(); ++i) b.AppendNull();
  return b.Finish();
}

TEST(PacketTest, RoundTripsEveryTypeWithEdgesAndNulls) {
  // Integer serves Int32, Int64, Date and DateTime alike, so the date and date-time checks below
  // read through it.
  const PacketReader r(AllTypesPacket());
  EXPECT_EQ(r.Fields(), AllTypes());
  ASSERT_EQ(r.RowCount(), 3u);

  EXPECT_EQ(r.Text(0, 0), "张三");
  EXPECT_EQ(r.Integer(0, 1), 42);
  EXPECT_EQ(r.Integer(0, 2), -7);
  EXPECT_TRUE(r.Boolean(0, 3));
  // Float is compared exactly, so the double must survive storage bit for bit; 0.1 is not exact in
  // binary and would show any rounding.
  EXPECT_EQ(r.Float(0, 4), 0.1);
  EXPECT_EQ(r.CurrencyValue(0, 5), Currency::Parse("12.3456"));
  EXPECT_EQ(r.Integer(0, 6), 20802);
  // A binary field is read back through Text, with its zero byte intact.
  EXPECT_EQ(r.Text(0, 8), std::string("\0\xff\x01", 3));

  EXPECT_EQ(r.Text(1, 0), "");
  EXPECT_FALSE(r.IsNull(1, 0));  // empty is not null
  EXPECT_EQ(r.Integer(1, 1), Limits32::min());
  EXPECT_EQ(r.Integer(1, 2), Limits64::min());
  EXPECT_FALSE(r.Boolean(1, 3));
  EXPECT_EQ(r.Float(1, 4), -std::numeric_limits<double>::max());
  // The Currency extreme is checked through Raw, the stored integer, rather than through a parsed
  // value.
  EXPECT_EQ(r.CurrencyValue(1, 5).Raw(), Limits64::min());
  EXPECT_EQ(r.Integer(1, 6), Limits32::min());
  EXPECT_EQ(r.Integer(1, 7), Limits64::max());

  for (size_t f = 0; f < r.Fields().size(); ++f) {
    EXPECT_FALSE(r.IsNull(0, f));
    EXPECT_TRUE(r.IsNull(2, f)) << f;
    EXPECT_EQ(r.DisplayText(2, f), "") << f;
    // Rows begun with a plain BeginRow() read back as kUnchanged.
    EXPECT_EQ(r.State(2), RowState::kUnchanged);
  }
  // A null Int32 field reads back as zero through Integer rather than throwing.
  EXPECT_EQ(r.Integer(2, 1), 0);  // a null reads as zero
}

TEST(PacketTest, DisplayTextFormatsEachType) {
  const PacketReader r(AllTypesPacket());
  const char* expected[] = {
      "张三", "42", "-7", "True", "0.1", "12.3456", "2026-12-15", "2026-12-15 10:30:00", "(BLOB)"};
  // The expected strings follow field order; booleans read as True and False, and binary reads as
  // a placeholder rather than its bytes.
  for (size_t f = 0; f < 9; ++f) EXPECT_EQ(r.DisplayText(0, f), expected[f]) << f;
  EXPECT_EQ(r.DisplayText(1, 3), "False");
  // Currency text is the raw value with four decimal places: the raw minimum -9223372036854775808
  // divided by 10^4 gives -922337203685477.5808.
  EXPECT_EQ(r.DisplayText(1, 5), "-922337203685477.5808");
  // Far-off dates still have a text.
  EXPECT_EQ(r.DisplayText(1, 6), "-5877641-06-23");
  // Milliseconds appear only when they are non-zero: the first row's 10:30:00 has none, while
  // Limits64::max ends in 807 ms.
  EXPECT_EQ(r.DisplayText(1, 7), "292278994-08-17 07:12:55.807");
}

// Checks negative counts, which must round down to the previous day rather than toward zero: -1 ms
// falls at 23:59:59.999 of the day before day 0. It also checks a leap day and year zero.
TEST(PacketTest, DateTextsAroundTheEpochAndLeapDays) {
  const std::vector<FieldDef> fields = {{"D", FieldType::kDate}, {"T", FieldType::kDateTime}};
  const struct {
    int32_t days;
    int64_t ms;
    const char* date;
    const char* date_time;
  } cases[] = {
      {0, 0, "1970-01-01", "1970-01-01 00:00:00"},
      {-1, -1, "1969-12-31", "1969-12-31 23:59:59.999"},
      {11016, 11016LL * 86'400'000 + 1, "2000-02-29", "2000-02-29 00:00:00.001"},
      {-719528, -719528LL * 86'400'000, "0000-01-01", "0000-01-01 00:00:00"},
  };
  // One row per case, each carrying the date and the date-time of that case.
  PacketBuilder b(fields);
  for (const auto& c : cases) {
    b.BeginRow();
    b.AppendDate(c.days);
    b.AppendDateTime(c.ms);
  }
  const PacketReader r(b.Finish());
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(r.DisplayText(i, 0), cases[i].date);
    EXPECT_EQ(r.DisplayText(i, 1), cases[i].date_time);
  }
}

// A builder with fields but no rows still gives a packet that reports its fields and zero rows.
TEST(PacketTest, ZeroRowsAndZeroFields) {
  PacketBuilder b(AllTypes());
  const PacketReader r(b.Finish());
  EXPECT_EQ(r.RowCount(), 0u);
  EXPECT_EQ(r.Fields().size(), 9u);

  // A builder with no fields cannot begin a row, yet Finish still succeeds and gives an empty
  // packet.
  PacketBuilder none({});
  EXPECT_THROW(none.BeginRow(), DataPacketError);
  EXPECT_EQ(PacketReader(none.Finish()).RowCount(), 0u);
}

TEST(PacketTest, GettersCheckTypeAndBounds) {
  const PacketReader r(AllTypesPacket());
  // Getters throw when the field's type does not match; Text accepts Text and Binary fields only.
  EXPECT_THROW(r.Integer(0, 0), DataPacketError);  // text read as integer
  EXPECT_THROW(r.Text(0, 1), DataPacketError);     // int read as text
  EXPECT_THROW(r.Boolean(0, 1), DataPacketError);
  EXPECT_THROW(r.Float(0, 5), DataPacketError);
  EXPECT_THROW(r.CurrencyValue(0, 2), DataPacketError);
  // Row and field indexes are bounds-checked, with the first index past the end refused: three
  // rows, nine fields.
  EXPECT_THROW(r.IsNull(3, 0), DataPacketError);  // row past the end
  EXPECT_THROW(r.IsNull(0, 9), DataPacketError);  // field past the end
  EXPECT_THROW(r.State(3), DataPacketError);
  // Asking for original values on a row built without BeginOriginal throws rather than falling
  // back to the current values.
  EXPECT_THROW(r.Text(0, 0, /*original=*/true), DataPacketError);  // no originals here
}

TEST(PacketTest, FieldIndexIgnoresAsciiCase) {
  const PacketReader r(AllTypesPacket());
  // Lookup ignores ASCII letter case but needs the whole name: a prefix and the empty name both
  // give -1.
  EXPECT_EQ(r.FieldIndex("name"), 0);
  EXPECT_EQ(r.FieldIndex("PHOTO"), 8);
  EXPECT_EQ(r.FieldIndex("Nam"), -1);
  EXPECT_EQ(r.FieldIndex(""), -1);
}

// A packet with rows in several states; only the modified row that calls BeginOriginal gets a
// second set of values.
TEST(PacketTest, DeltaRoundTripsStatesAndOriginals) {
  PacketBuilder b({{"ID", FieldType::kInt32}, {"Name", FieldType::kText}});
  b.BeginRow(RowState::kInserted);
  b.AppendInt32(10);
  b.AppendText("new");
  b.BeginRow(RowState::kModified);
  b.AppendInt32(2);
  // A null current value over a non-null original: the flag passed to IsNull and Text selects
  // which set of values is read.
  b.AppendNull();
  // BeginOriginal comes after the row's full set of current values and is followed by one original
  // value for each field.
  b.BeginOriginal();
  b.AppendInt32(2);
  b.AppendText("old");
  b.BeginRow(RowState::kDeleted);
  b.AppendInt32(3);
  b.AppendText("gone");
  b.BeginRow(RowState::kModified);  // modified without originals is allowed
  b.AppendInt32(4);
  b.AppendText("four");
  const PacketReader r(b.Finish());

  ASSERT_EQ(r.RowCount(), 4u);
  EXPECT_EQ(r.State(0), RowState::kInserted);
  EXPECT_EQ(r.State(1), RowState::kModified);
  EXPECT_EQ(r.State(2), RowState::kDeleted);
  EXPECT_FALSE(r.HasOriginal(0));
  EXPECT_TRUE(r.HasOriginal(1));
  EXPECT_FALSE(r.HasOriginal(3));
  EXPECT_TRUE(r.IsNull(1, 1));
  EXPECT_FALSE(r.IsNull(1, 1, true));
  EXPECT_EQ(r.Text(1, 1, true), "old");
  EXPECT_EQ(r.DisplayText(1, 0, true), "2");
  EXPECT_EQ(r.Text(2, 1), "gone");
  // A deleted row keeps its current values, but it has no originals to read.
  EXPECT_THROW(r.Text(2, 1, true), DataPacketError);
}

TEST(PacketTest, BuilderRefusesMisuseWithAMessage) {
  // Runs one misuse on a fresh builder and returns the exception's text, or "no error" if nothing
  // threw, so each message is compared exactly.
  auto message_of = [](auto&& step) {
    PacketBuilder b({{"ID", FieldType::kInt32}, {"Name", FieldType::kText}});
    try {
      step(b);
    } catch (const DataPacketError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message_of([](PacketBuilder& b) { b.AppendInt32(1); }),
            "cannot append Int32 before BeginRow()");
  EXPECT_EQ(message_of([](PacketBuilder& b) {
              b.BeginRow();
              b.AppendText("x");
            }),
            "field 'ID' is Int32; cannot append Text");
  EXPECT_EQ(message_of([](PacketBuilder& b) {
              b.BeginRow();
              b.AppendInt32(1);
              // Finish refuses a partly filled row and reports how many of its values were given.
              b.Finish();
            }),
            "cannot finish the packet: row 0 has 1 of 2 values");
  EXPECT_EQ(message_of([](PacketBuilder& b) {
              b.BeginRow();
              b.AppendInt32(1);
              b.AppendText("a");
              b.AppendNull();
            }),
            "cannot append null: the row already has all values");
  EXPECT_EQ(message_of([](PacketBuilder& b) {
              b.BeginRow(RowState::kInserted);
              b.AppendInt32(1);
              b.AppendText("a");
              // BeginOriginal on an inserted row is refused, with the row named by its index.
              b.BeginOriginal();
            }),
            "only a modified row carries original values (row 0)");
  // A FieldType value outside the enumerators is refused as soon as the builder is built.
  EXPECT_THROW(PacketBuilder({{"X", static_cast<FieldType>(42)}}), DataPacketError);
}

// Finish hands over the rows so far and empties the builder, so the second packet holds only rows
// 2 and 3.
TEST(PacketTest, FinishResetsTheBuilderForTheNextPacket) {
  PacketBuilder b({{"ID", FieldType::kInt32}});
  b.BeginRow();
  b.AppendInt32(1);
  const DataPacket first = b.Finish();
  b.BeginRow();
  b.AppendInt32(2);
  b.BeginRow();
  b.AppendInt32(3);
  const DataPacket second = b.Finish();
  EXPECT_EQ(PacketReader(first).RowCount(), 1u);
  const PacketReader r(second);
  ASSERT_EQ(r.RowCount(), 2u);
  EXPECT_EQ(r.Integer(0, 0), 2);
}

TEST(PacketTest, NonFiniteFloatsSurvive) {
  PacketBuilder b({{"F", FieldType::kFloat}});
  // Infinity, NaN, negative zero and the smallest subnormal double must keep their exact bits.
  // Negative zero is checked through signbit, because -0.0 == 0.0.
  for (double v : {std::numeric_limits<double>::infinity(), std::nan(""), -0.0, 5e-324}) {
    b.BeginRow();
    b.AppendFloat(v);
  }
  const PacketReader r(b.Finish());
  EXPECT_TRUE(std::isinf(r.Float(0, 0)));
  EXPECT_TRUE(std::isnan(r.Float(1, 0)));
  EXPECT_TRUE(std::signbit(r.Float(2, 0)));
  EXPECT_EQ(r.Float(3, 0), 5e-324);
}

}  // namespace
