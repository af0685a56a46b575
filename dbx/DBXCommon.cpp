/*
 * Implements the value, parameter and list parts of the command layer. Each setter overwrites the
 * single variant in TDBXValue, and each getter reads it back through one checked lookup that turns
 * a kind mismatch into an EConvertError naming both the wanted and the held kind. Null packets and
 * null JSON pointers are stored as the Null kind, so IsNull answers true for them too.
 */
#include "dbx/DBXCommon.h"

#include "dbx/Errors.h"

namespace {

// The case numbers follow the order of the Storage alternatives (monostate, Null, string, int32_t,
// bool, Currency, DataPacket, JSON pointer), so reordering Storage requires reordering these.
const char* KindName(const TDBXValue::Storage& storage) {
  switch (storage.index()) {
    case 0: return "unassigned";
    case 1: return "null";
    case 2: return "a WideString";
    case 3: return "an Int32";
    case 4: return "a Boolean";
    case 5: return "a Currency";
    case 6: return "a DataPacket";
    default: return "a JSON value";
  }
}

template <typename T>
const T& Get(const TDBXValue::Storage& storage, const char* wanted) {
  if (const T* value = std::get_if<T>(&storage)) return *value;
  // For example, GetInt32 on a null value throws "cannot read the value as an Int32: it is null".
  throw EConvertError(std::string("cannot read the value as ") + wanted + ": it is " + KindName(storage));
}

}  // namespace

void TDBXValue::SetWideString(const std::string& value) { storage_ = value; }
std::string TDBXValue::GetWideString() const { return Get<std::string>(storage_, "a WideString"); }
void TDBXValue::SetInt32(int32_t value) { storage_ = value; }
int32_t TDBXValue::GetInt32() const { return Get<int32_t>(storage_, "an Int32"); }
void TDBXValue::SetBoolean(bool value) { storage_ = value; }
bool TDBXValue::GetBoolean() const { return Get<bool>(storage_, "a Boolean"); }
void TDBXValue::SetAsCurrency(Currency value) { storage_ = value; }
Currency TDBXValue::AsCurrency() const { return Get<Currency>(storage_, "a Currency"); }

void TDBXValue::SetAsVariant(const DataPacket& value) {
  if (value.IsNull()) {
    storage_ = Null{};
  } else {
    storage_ = value;
  }
}

// An unassigned value gives a default DataPacket here rather than throwing, unlike the other
// getters.
DataPacket TDBXValue::AsVariant() const {
  if (std::holds_alternative<Null>(storage_)) return DataPacket::Null();
  if (std::holds_alternative<std::monostate>(storage_)) return DataPacket();
  return Get<DataPacket>(storage_, "a DataPacket");
}

void TDBXValue::SetJSONValue(std::unique_ptr<nlohmann::json> value) {
  if (value) {
    storage_ = std::move(value);
  } else {
    storage_ = Null{};
  }
}

// A null value answers nullptr, but an unassigned value still throws, since it holds monostate
// rather than Null.
const nlohmann::json* TDBXValue::GetJSONValue() const {
  if (IsNull()) return nullptr;
  return Get<std::unique_ptr<nlohmann::json>>(storage_, "a JSON value").get();
}

void TDBXValue::SetNull() { storage_ = Null{}; }
bool TDBXValue::IsNull() const { return std::holds_alternative<Null>(storage_); }

std::unique_ptr<TJSONMarshal> TDBXConnectionHandler::GetJSONMarshaler() {
  return std::make_unique<TJSONMarshal>();
}
std::unique_ptr<TJSONUnMarshal> TDBXConnectionHandler::GetJSONUnMarshaler() {
  return std::make_unique<TJSONUnMarshal>();
}

// A missing value is replaced by an empty one, so Value() can dereference value_ without a check.
TDBXParameter::TDBXParameter(std::string name, int ordinal, TDBXDataType data_type,
                             TDBXParameterDirection direction, TDBXConnectionHandler& handler,
                             std::unique_ptr<TDBXValue> value)
    : name_(std::move(name)),
      ordinal_(ordinal),
      data_type_(data_type),
      direction_(direction),
      handler_(handler),
      value_(value ? std::move(value) : std::make_unique<TDBXValue>()) {}

TDBXParameter& TDBXParameterList::GetParameterByOrdinal(int ordinal) {
  if (ordinal < 0 || ordinal >= Count()) {
    throw EInvalidOperation("parameter ordinal " + std::to_string(ordinal) + " is out of range; the command has " +
                            std::to_string(Count()) + " parameters");
  }
  return *parameters_[static_cast<size_t>(ordinal)];
}

TDBXCommand::~TDBXCommand() = default;
