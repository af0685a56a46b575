#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "datapacket/Currency.h"
#include "datapacket/DataPacket.h"
#include "datapacket/Packet.h"

// Told about every change of a TClientDataSet while its controls are
// enabled. A grid model implements it to show the dataset in place. The
// "about to" calls come before the change, the others after it, so a model
// can bracket the change (begin/endInsertRows and the like).
class TDataSetObserver {
 public:
  virtual ~TDataSetObserver() = default;
  virtual void DataSetAboutToReset() {}
  // Anything may have changed: fields, rows, values.
  virtual void DataSetReset() = 0;
  virtual void RecordChanged(size_t /*row*/) {}
  virtual void RecordsAboutToBeInserted(size_t /*first*/, size_t /*count*/) {}
  virtual void RecordsInserted(size_t /*first*/, size_t /*count*/) {}
  virtual void RecordsAboutToBeRemoved(size_t /*first*/, size_t /*count*/) {}
  virtual void RecordsRemoved(size_t /*first*/, size_t /*count*/) {}
};

// The console's in-memory dataset: loaded from a DataPacket, read row by
// row and field by field, edited locally. Edits never leave the dataset
// unless a caller sends Delta() somewhere.
//
// Memory: the decoded packet is read in place (texts are views into the
// packet's shared bytes); edits live in a sparse overlay beside it, so an
// unedited dataset costs about its packet's size.
//
// Errors: an undecodable packet, a value of the wrong type or a text that
// does not parse throws DataPacketError; using a closed dataset throws
// std::logic_error; a row or field out of range throws std::out_of_range.
// A failed call leaves the dataset as it was.
//
// Not thread-safe; one thread (the GUI thread) uses it.
class TClientDataSet {
 public:
  TClientDataSet();
  ~TClientDataSet();
  TClientDataSet(const TClientDataSet&) = delete;
  TClientDataSet& operator=(const TClientDataSet&) = delete;

  // Loads packet, dropping the previous data and any edits. An open dataset
  // stays open and shows the new rows; a closed one waits for Open(). Throws
  // DataPacketError, and keeps what it had, when packet is null, unassigned
  // or does not decode. The caller's packet is shared, never changed.
  void SetData(const DataPacket& packet);
  // Throws std::logic_error when no data is loaded.
  void Open();
  // Releases the data and the edits; Open() then needs SetData() first.
  void Close();
  bool Active() const { return active_; }
  // The packet last loaded, as it came (edits not applied); unassigned when
  // none is loaded.
  const DataPacket& Data() const { return packet_; }

  // Nestable. While disabled no observer is told anything; the call that
  // brings the count back to 0 sends one reset. An EnableControls() without
  // a matching DisableControls() does nothing.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disable_count_ > 0; }

  // Observers are not owned and must be removed before they are destroyed.
  void AddObserver(TDataSetObserver* observer);
  void RemoveObserver(TDataSetObserver* observer);

  // Fields and rows; none while closed.
  const std::vector<FieldDef>& Fields() const;
  size_t FieldCount() const { return Fields().size(); }
  int FieldIndex(std::string_view name) const;  // ASCII case-insensitive; -1 when absent
  size_t RecordCount() const;

  bool IsNull(size_t row, size_t field) const;
  // As PacketReader::DisplayText: ISO dates, "True"/"False", exact
  // currency, "(BLOB)" for binary, empty for null.
  std::string DisplayText(size_t row, size_t field) const;
  // Typed getters; a null reads as 0, false or empty. Text() is valid until
  // the next change of the dataset.
  std::string_view Text(size_t row, size_t field) const;
  int64_t Integer(size_t row, size_t field) const;
  bool Boolean(size_t row, size_t field) const;
  double Float(size_t row, size_t field) const;
  Currency CurrencyValue(size_t row, size_t field) const;

  // Parses text as the field's type ("12", "True", "12.5", "2026-12-15",
  // "2026-12-15 10:30:00") and sets it. Empty text sets null, unless the
  // field is required. Throws DataPacketError naming the field and the text
  // when it does not parse, is too long for the field's size (characters),
  // or empties a required field.
  void SetFieldText(size_t row, size_t field, std::string_view text);
  // Adds a row of nulls at the end; returns its index.
  size_t AppendRecord();
  void DeleteRecord(size_t row);

  // True when any row was edited, appended or deleted since the data was
  // loaded or the updates cancelled.
  bool Modified() const;
  // The edits as a delta packet with the dataset's fields: modified rows
  // (current values, originals attached) and deleted rows (their original
  // values) in the order of the loaded packet, then appended rows in their
  // order. With no edits: a packet with the fields and no rows. Throws
  // std::logic_error when no data is loaded.
  DataPacket Delta() const;
  // Drops every edit; the loaded rows show again.
  void CancelUpdates();

 private:
  // An edited value: null, an integer (every integer-held type, currency
  // raw, booleans 0/1), a float, or a text or binary value.
  using Value = std::variant<std::monostate, int64_t, double, std::string>;
  using RowId = uint32_t;  // < base row count: a loaded row; above: appended
  using EditedRow = std::vector<std::optional<Value>>;  // one cell per field; nullopt: unedited

  void RequireActive(const char* action) const;
  RowId IdOf(size_t row, size_t field) const;
  const Value* Edited(RowId id, size_t field) const;
  Value Parse(const FieldDef& field, std::string_view text) const;
  void DropEdits();
  template <typename Fn>
  void Notify(Fn&& fn);
  void NotifyReset();

  DataPacket packet_;
  std::unique_ptr<PacketReader> reader_;
  bool active_ = false;
  int disable_count_ = 0;
  std::vector<TDataSetObserver*> observers_;

  // The overlay. order_ maps rows to ids once a row is appended or deleted;
  // before that row i is loaded row i.
  std::unordered_map<RowId, EditedRow> edits_;
  std::vector<RowId> deleted_;
  std::vector<RowId> order_;
  bool reordered_ = false;
  RowId next_appended_id_ = 0;
};
