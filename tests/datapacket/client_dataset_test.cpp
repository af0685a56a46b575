/*
 * Exercises TClientDataSet against the eight-column, three-row packet from Clients(): opening and
 * closing, loading replacement packets, per-type text parsing and display, change notifications,
 * and the delta of pending edits. Each test gets a fresh fixture whose packet_ is built once and
 * handed over by OpenClients, which has to call SetData before Open because Open throws without
 * loaded data. A Recorder observer logs each notification together with the row count it reads at
 * that moment. Its expected event lists therefore pin down both the order of calls and where the
 * count changes between an about-to call and its after call.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "datapacket/ClientDataSet.h"

namespace {

// Indexes follow the order in which Clients() declares its columns, so kId is 0 and kVisited is 7;
// this is why FieldCount is 8 and why column 8 is out of range.
enum Col : size_t { kId, kName, kShop, kBirthday, kBalance, kVip, kRatio, kVisited };

DataPacket Clients() {
  // Row i (0 to 2) gets ID i+1, ShopID 100+i, Birthday 10000+i and Balance raw i*15000. VIP is
  // true only for row 1 and Visited is 1e12+i. ID is the only field declared with the fourth value
  // true, and it is the field whose empty text is refused as required, while empty Balance text
  // becomes null. Name's size of 4 is the four-character limit tested below.
  PacketBuilder b({{"ID", FieldType::kInt32, 0, true},
                   {"Name", FieldType::kText, 4},
                   {"ShopID", FieldType::kInt64},
                   {"Birthday", FieldType::kDate},
                   {"Balance", FieldType::kCurrency},
                   {"VIP", FieldType::kBoolean},
                   {"Ratio", FieldType::kFloat},
                   {"Visited", FieldType::kDateTime}});
  const char* names[] = {"张三", "李四", "王五"};
  for (int i = 0; i < 3; ++i) {
    b.BeginRow();
    b.AppendInt32(i + 1);
    b.AppendText(names[i]);
    b.AppendInt64(100 + i);
    b.AppendDate(10000 + i);
    b.AppendCurrency(Currency::FromRaw(i * 15000));
    b.AppendBoolean(i == 1);
    // The conditional is used as a statement: rows 0 and 1 get Ratio 0 and 0.5, and row 2 gets a
    // null.
    i == 2 ? b.AppendNull() : b.AppendFloat(0.5 * i);
    b.AppendDateTime(1'000'000'000'000LL + i);
  }
  return b.Finish();
}

// Records what an observer is told, with the row count it saw at the time.
struct Recorder : TDataSetObserver {
  explicit Recorder(const TClientDataSet& d) : data(d) {}
  void Log(const std::string& what) {
    // The count is read live through the reference when the callback runs, so "about-to-insert
    // 3+1@3" followed by "inserted 3+1@4" shows the row being added between the two calls.
    events.push_back(what + "@" + std::to_string(data.RecordCount()));
  }
  void DataSetAboutToReset() override { Log("about-to-reset"); }
  void DataSetReset() override { Log("reset"); }
  void RecordChanged(size_t row) override { Log("changed " + std::to_string(row)); }
  void RecordsAboutToBeInserted(size_t f, size_t n) override {
    Log("about-to-insert " + std::to_string(f) + "+" + std::to_string(n));
  }
  void RecordsInserted(size_t f, size_t n) override {
    Log("inserted " + std::to_string(f) + "+" + std::to_string(n));
  }
  void RecordsAboutToBeRemoved(size_t f, size_t n) override {
    Log("about-to-remove " + std::to_string(f) + "+" + std::to_string(n));
  }
  void RecordsRemoved(size_t f, size_t n) override {
    Log("removed " + std::to_string(f) + "+" + std::to_string(n));
  }
  const TClientDataSet& data;
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

class ClientDataSetTest : public ::testing::Test {
 protected:
  // SetData must come first; Open on a data set with nothing loaded throws std::logic_error.
  void OpenClients() {
    data_.SetData(packet_);
    data_.Open();
  }
  // Built per fixture instance, and kept so tests can compare it with what the data set holds
  // after edits.
  DataPacket packet_ = Clients();
  TClientDataSet data_;
};

TEST_F(ClientDataSetTest, OpenShowsThePacketAndCloseReleasesIt) {
  EXPECT_FALSE(data_.Active());
  // Nothing is loaded yet, so Open refuses.
  EXPECT_THROW(data_.Open(), std::logic_error);
  data_.SetData(packet_);
  EXPECT_FALSE(data_.Active());
  EXPECT_EQ(data_.RecordCount(), 0u);  // loaded but not open
  data_.Open();
  ASSERT_TRUE(data_.Active());
  EXPECT_EQ(data_.FieldCount(), 8u);
  // "shopid" finds "ShopID", so the lookup ignores case.
  EXPECT_EQ(data_.FieldIndex("shopid"), kShop);
  ASSERT_EQ(data_.RecordCount(), 3u);
  EXPECT_EQ(data_.DisplayText(1, kName), "李四");
  // Row 1's raw 15000 displays as "1.5", with trailing zeros dropped.
  EXPECT_EQ(data_.DisplayText(1, kBalance), "1.5");
  EXPECT_EQ(data_.DisplayText(1, kVip), "True");
  EXPECT_TRUE(data_.IsNull(2, kRatio));
  EXPECT_EQ(data_.Integer(2, kShop), 102);
  // Row 3 and column 8 are each one past the end and raise std::out_of_range rather than
  // DataPacketError.
  EXPECT_THROW(data_.DisplayText(3, 0), std::out_of_range);
  EXPECT_THROW(data_.DisplayText(0, 8), std::out_of_range);

  data_.Close();
  EXPECT_FALSE(data_.Active());
  EXPECT_EQ(data_.RecordCount(), 0u);
  EXPECT_EQ(data_.FieldCount(), 0u);
  // Close releases the loaded packet as well as the rows, which is why the Open below fails.
  EXPECT_TRUE(data_.Data().IsUnassigned());
  EXPECT_THROW(data_.Open(), std::logic_error);  // Close dropped the data
}

TEST_F(ClientDataSetTest, RefusedPacketKeepsWhatWasLoaded) {
  OpenClients();
  // A pending edit is made first, so the checks in the loop show that a refused packet discards
  // neither the rows nor unsaved changes.
  data_.SetFieldText(0, kName, "改");
  for (const DataPacket& bad :
       {DataPacket(), DataPacket::Null(), DataPacket::FromBytes("not a packet")}) {
    EXPECT_THROW(data_.SetData(bad), DataPacketError);
    EXPECT_TRUE(data_.Active());
    EXPECT_EQ(data_.RecordCount(), 3u);
    EXPECT_EQ(data_.DisplayText(0, kName), "改");
  }
}

TEST_F(ClientDataSetTest, SetDataOnAnOpenDataSetShowsTheNewRows) {
  OpenClients();
  // The append brings the count to 4, so the reset pair below shows 4 before the load and 1 after
  // it.
  data_.AppendRecord();
  PacketBuilder b({{"X", FieldType::kText}});
  b.BeginRow();
  b.AppendText("only");
  Recorder recorder(data_);
  data_.AddObserver(&recorder);
  data_.SetData(b.Finish());
  // Loading while open is announced as one reset pair, not as removals followed by inserts.
  EXPECT_EQ(recorder.events, (Events{"about-to-reset@4", "reset@1"}));
  EXPECT_EQ(data_.DisplayText(0, 0), "only");
  // The new packet discards the pending append, so nothing counts as modified.
  EXPECT_FALSE(data_.Modified());
  data_.RemoveObserver(&recorder);
}

TEST_F(ClientDataSetTest, DisabledControlsHoldBackNotificationsUntilTheLastEnable) {
  Recorder recorder(data_);
  data_.AddObserver(&recorder);
  // A run's sequence: suspend, close, load, open, resume.
  data_.DisableControls();
  // Disabling is counted, so two EnableControls calls are needed before anything is delivered.
  data_.DisableControls();
  data_.Close();
  OpenClients();
  data_.SetFieldText(0, kName, "x");
  data_.AppendRecord();
  // The first enable only lowers the count: controls stay disabled and no event is sent.
  data_.EnableControls();
  EXPECT_TRUE(data_.ControlsDisabled());
  EXPECT_TRUE(recorder.events.empty());
  data_.EnableControls();
  EXPECT_FALSE(data_.ControlsDisabled());
  // Close, load, edit and append all collapse into one reset pair delivered at the last enable.
  // Both entries read 4 because the count is taken at delivery, after the append.
  EXPECT_EQ(recorder.events, (Events{"about-to-reset@4", "reset@4"}));
  data_.EnableControls();  // unbalanced: ignored
  EXPECT_EQ(recorder.events.size(), 2u);
  data_.RemoveObserver(&recorder);
}

TEST_F(ClientDataSetTest, FailedReloadLeavesTheDataSetClosed) {
  OpenClients();
  Recorder recorder(data_);
  data_.AddObserver(&recorder);
  data_.DisableControls();
  data_.Close();
  // Null is refused after Close, so nothing gets loaded and Open has nothing to open.
  EXPECT_THROW(data_.SetData(DataPacket::Null()), DataPacketError);
  EXPECT_THROW(data_.Open(), std::logic_error);
  data_.EnableControls();
  EXPECT_FALSE(data_.Active());
  // Although the reload failed, the held-back reset pair is still delivered, with 0 rows on both
  // sides.
  EXPECT_EQ(recorder.events, (Events{"about-to-reset@0", "reset@0"}));
  data_.RemoveObserver(&recorder);
}

TEST_F(ClientDataSetTest, ObserversSeeCountsBeforeAndAfterEachChange) {
  OpenClients();
  Recorder recorder(data_);
  data_.AddObserver(&recorder);
  data_.SetFieldText(2, kName, "赵六");
  // The returned index of the new row equals the old count.
  EXPECT_EQ(data_.AppendRecord(), 3u);
  data_.DeleteRecord(0);
  // Undoing the edit, the append and the delete is reported as one reset, at 3 rows before and
  // after.
  data_.CancelUpdates();
  EXPECT_EQ(recorder.events,
            (Events{"changed 2@3", "about-to-insert 3+1@3", "inserted 3+1@4",
                    "about-to-remove 0+1@4", "removed 0+1@3", "about-to-reset@3", "reset@3"}));
  data_.RemoveObserver(&recorder);
  data_.SetFieldText(0, kName, "x");
  EXPECT_EQ(recorder.events.size(), 7u);  // removed observers hear nothing
}

TEST_F(ClientDataSetTest, SetFieldTextParsesPerFieldType) {
  OpenClients();
  // Every entry is written to row 0 in turn, so later entries for a field overwrite earlier ones.
  // Display normalizes the input: "+17" shows "17", a time without seconds gains ":00", ".25" is
  // padded to ".250", and a bare date gets midnight.
  const struct {
    size_t field;
    const char* text;
    const char* shown;
  } valid[] = {
      {kId, "-2147483648", "-2147483648"},
      {kId, "+17", "17"},
      {kName, "欧阳娜娜", "欧阳娜娜"},  // four characters fit a size of 4
      {kShop, "9223372036854775807", "9223372036854775807"},
      {kBirthday, "2024-02-29", "2024-02-29"},
      {kBalance, "-12.3456", "-12.3456"},
      {kBalance, "7", "7"},
      {kVip, "false", "False"},
      {kVip, "1", "True"},
      {kRatio, "2.5e-3", "0.0025"},
      {kVisited, "2026-12-15 10:30", "2026-12-15 10:30:00"},
      {kVisited, "2026-12-15T10:30:05.25", "2026-12-15 10:30:05.250"},
      {kVisited, "2026-12-15", "2026-12-15 00:00:00"},
  };
  for (const auto& c : valid) {
    SCOPED_TRACE(c.text);
    data_.SetFieldText(0, c.field, c.text);
    EXPECT_EQ(data_.DisplayText(0, c.field), c.shown);
  }
  // Balance still holds "7", the last Balance entry above, and the typed getter agrees with
  // Currency::Parse.
  EXPECT_EQ(data_.CurrencyValue(0, kBalance), Currency::Parse("7"));

  // Each text goes to row 1 and must throw DataPacketError whose message contains the fragment.
  // Examples: "2147483648" is one above the Int32 maximum, "2023-02-29" falls in a non-leap year,
  // "1.23456" has five decimals, the Name has five characters for a size of 4, and ".1234" has
  // four fractional digits where ".25" passed above.
  const struct {
    size_t field;
    const char* text;
    const char* message;
  } invalid[] = {
      {kId, "abc", "'abc' is not a valid Int32 value for field 'ID'"},
      {kId, "2147483648", "'2147483648' is not a valid Int32 value for field 'ID': out of range"},
      {kId, "12abc", "'12abc' is not a valid Int32 value for field 'ID'"},
      {kId, "", "field 'ID' is required and cannot be empty"},
      {kName, "欧阳娜娜娜", "longer than the field's 4 characters"},
      {kShop, "9223372036854775808", "out of range"},
      {kBirthday, "2023-02-29", "expected YYYY-MM-DD"},
      {kBirthday, "15.12.2026", "expected YYYY-MM-DD"},
      {kBalance, "1.23456", "at most four decimals"},
      {kVip, "yes", "expected True or False"},
      {kRatio, "inf", "'inf' is not a valid Float value for field 'Ratio'"},
      {kRatio, "1.5x", "not a valid Float"},
      {kVisited, "2026-12-15 24:00", "expected YYYY-MM-DD HH:MM:SS"},
      {kVisited, "2026-12-15 10:30:05.1234", "expected YYYY-MM-DD HH:MM:SS"},
  };
  for (const auto& c : invalid) {
    SCOPED_TRACE(c.text);
    // Captured first so the check after the catch shows that a refused text changes nothing.
    const std::string before = data_.DisplayText(1, c.field);
    try {
      data_.SetFieldText(1, c.field, c.text);
      // Reached only if SetFieldText did not throw.
      ADD_FAILURE() << "accepted";
    } catch (const DataPacketError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(data_.DisplayText(1, c.field), before);  // nothing lost
  }
}

TEST_F(ClientDataSetTest, EmptyTextSetsNullAndTypedGettersStillCheckTypes) {
  OpenClients();
  // Balance is not required, so empty text stores null instead of raising.
  data_.SetFieldText(0, kBalance, "");
  EXPECT_TRUE(data_.IsNull(0, kBalance));
  // A null Currency reads as the default Currency() and displays as empty text.
  EXPECT_EQ(data_.CurrencyValue(0, kBalance), Currency());
  EXPECT_EQ(data_.DisplayText(0, kBalance), "");
  data_.SetFieldText(0, kName, "新");
  EXPECT_EQ(data_.Text(0, kName), "新");
  // Typed getters check the field's type: Integer on a Text field and Text on a Currency field
  // both throw.
  EXPECT_THROW(data_.Integer(0, kName), DataPacketError);
  EXPECT_THROW(data_.Text(0, kBalance), DataPacketError);
}

TEST_F(ClientDataSetTest, EditsNeedAnOpenDataSet) {
  // Each edit and Delta throws std::logic_error while the set is closed; once it is open, a bad
  // row gives std::out_of_range instead.
  EXPECT_THROW(data_.SetFieldText(0, 0, "1"), std::logic_error);
  EXPECT_THROW(data_.AppendRecord(), std::logic_error);
  EXPECT_THROW(data_.DeleteRecord(0), std::logic_error);
  EXPECT_THROW(data_.Delta(), std::logic_error);
  OpenClients();
  EXPECT_THROW(data_.DeleteRecord(3), std::out_of_range);
}

TEST_F(ClientDataSetTest, DeltaCarriesInsertsModificationsAndDeletions) {
  OpenClients();
  EXPECT_FALSE(data_.Modified());
  data_.SetFieldText(1, kName, "李小四");
  data_.SetFieldText(1, kRatio, "");
  // Deleting row 0 moves the edited 李四 to row 0, and the final rows are 李小四, 王五 and 新人.
  data_.DeleteRecord(0);  // row 1 is now row 0
  // Two rows remain at this point, so added is 2.
  const size_t added = data_.AppendRecord();
  data_.SetFieldText(added, kId, "9");
  data_.SetFieldText(added, kName, "新人");
  const size_t dropped = data_.AppendRecord();
  // The second append takes index 3 and is deleted at once.
  data_.DeleteRecord(dropped);  // appended and deleted: leaves no trace
  ASSERT_TRUE(data_.Modified());
  EXPECT_EQ(data_.RecordCount(), 3u);
  EXPECT_EQ(data_.DisplayText(0, kName), "李小四");
  EXPECT_EQ(data_.DisplayText(2, kName), "新人");
  // Fields of an appended record that were never set stay null.
  EXPECT_TRUE(data_.IsNull(2, kBalance));

  // Here the delta holds the deleted row, then the modified row, then the inserted one. Untouched
  // 王五 is absent, and the delta keeps the loaded packet's fields.
  const PacketReader delta(data_.Delta());
  EXPECT_EQ(delta.Fields(), PacketReader(packet_).Fields());
  ASSERT_EQ(delta.RowCount(), 3u);
  EXPECT_EQ(delta.State(0), RowState::kDeleted);
  EXPECT_EQ(delta.Integer(0, kId), 1);
  EXPECT_EQ(delta.Text(0, kName), "张三");

  EXPECT_EQ(delta.State(1), RowState::kModified);
  ASSERT_TRUE(delta.HasOriginal(1));
  EXPECT_EQ(delta.Text(1, kName), "李小四");
  EXPECT_TRUE(delta.IsNull(1, kRatio));
  // The extra true argument reads the row's original values rather than the edited ones.
  EXPECT_EQ(delta.Text(1, kName, true), "李四");
  // The original Ratio is 0.5 because 李四 was loaded as row 1, with 0.5*1.
  EXPECT_EQ(delta.Float(1, kRatio, true), 0.5);
  EXPECT_EQ(delta.Integer(1, kShop), 101);  // unedited fields carry their values
  // The original balance 1.5 comes from row 1's raw 15000.
  EXPECT_EQ(delta.CurrencyValue(1, kBalance, true), Currency::Parse("1.5"));

  EXPECT_EQ(delta.State(2), RowState::kInserted);
  EXPECT_FALSE(delta.HasOriginal(2));
  EXPECT_EQ(delta.Integer(2, kId), 9);
  EXPECT_EQ(delta.Text(2, kName), "新人");
  EXPECT_TRUE(delta.IsNull(2, kVisited));
}

TEST_F(ClientDataSetTest, CancelUpdatesRestoresTheLoadedRows) {
  OpenClients();
  data_.SetFieldText(2, kName, "x");
  data_.DeleteRecord(0);
  data_.AppendRecord();
  data_.CancelUpdates();
  EXPECT_FALSE(data_.Modified());
  ASSERT_EQ(data_.RecordCount(), 3u);
  EXPECT_EQ(data_.DisplayText(0, kName), "张三");
  EXPECT_EQ(data_.DisplayText(2, kName), "王五");
  // No edits: a delta with the fields and no rows.
  const PacketReader delta(data_.Delta());
  EXPECT_EQ(delta.RowCount(), 0u);
  EXPECT_EQ(delta.Fields().size(), 8u);
}

TEST_F(ClientDataSetTest, CallersPacketIsNeverAltered) {
  // A copy and a byte snapshot are taken before any edit, to compare against later.
  const DataPacket copy = packet_;
  const std::string bytes(packet_.Bytes());
  OpenClients();
  data_.SetFieldText(0, kName, "改");
  data_.DeleteRecord(1);
  data_.AppendRecord();
  (void)data_.Delta();
  EXPECT_EQ(packet_.Bytes(), bytes);
  EXPECT_EQ(copy, packet_);
  // Even after edits, Data() still equals the caller's packet, so edits are kept apart from it.
  EXPECT_EQ(data_.Data(), packet_);
  const PacketReader again(packet_);
  EXPECT_EQ(again.Text(0, kName), "张三");
  data_.Close();
  // Closing leaves the caller's bytes unchanged too.
  EXPECT_EQ(packet_.Bytes(), bytes);
}

}  // namespace
