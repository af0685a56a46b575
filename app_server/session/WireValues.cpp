/*
 * Converts between protobuf wire values and the handler-side ParamValue variant, and maps
 * parameter kinds and directions to their wire enums. FromWire checks each incoming value against
 * its ParamSpec and throws BadParameterError on a mismatch. ToWire writes the value back through a
 * visitor. String lists travel as JSON text, read by a SAX handler that accepts only one flat
 * array of strings.
 */
#include "app_server/session/WireValues.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace tarnwick::server {

// A value outside the enumerators falls out of the switch and becomes KIND_UNSPECIFIED;
// ToWireDirection below follows the same scheme.
wire::Kind ToWireKind(ParamKind kind) {
  switch (kind) {
    case ParamKind::kWideString:
      return wire::KIND_WIDE_STRING;
    case ParamKind::kInt32:
      return wire::KIND_INT32;
    case ParamKind::kBoolean:
      return wire::KIND_BOOLEAN;
    case ParamKind::kCurrency:
      return wire::KIND_CURRENCY;
    case ParamKind::kDataPacket:
      return wire::KIND_DATA_PACKET;
    case ParamKind::kStringList:
      return wire::KIND_STRING_LIST;
  }
  return wire::KIND_UNSPECIFIED;
}

wire::Direction ToWireDirection(ParamDirection direction) {
  switch (direction) {
    case ParamDirection::kIn:
      return wire::DIRECTION_IN;
    case ParamDirection::kOut:
      return wire::DIRECTION_OUT;
    case ParamDirection::kInOut:
      return wire::DIRECTION_IN_OUT;
  }
  return wire::DIRECTION_UNSPECIFIED;
}

namespace {

// Phrases completing "must be ..." in the kind-mismatch errors that FromWire builds.
std::string_view KindText(ParamKind kind) {
  switch (kind) {
    case ParamKind::kWideString:
      return "a text";
    case ParamKind::kInt32:
      return "a 32-bit integer";
    case ParamKind::kBoolean:
      return "a boolean";
    case ParamKind::kCurrency:
      return "a currency amount";
    case ParamKind::kDataPacket:
      return "a data packet or null";
    case ParamKind::kStringList:
      return "a string list (JSON array of strings) or null";
  }
  return "a value";
}

// Accepts exactly one flat array of strings and builds the list while
// parsing, so no JSON tree is ever built and nesting cannot run deep.
class StringListSax {
 public:
  explicit StringListSax(StringList& out) : out_(out) {}

  bool null() { return Reject(); }
  bool boolean(bool) { return Reject(); }
  bool number_integer(nlohmann::json::number_integer_t) { return Reject(); }
  bool number_unsigned(nlohmann::json::number_unsigned_t) { return Reject(); }
  bool number_float(nlohmann::json::number_float_t, const std::string&) { return Reject(); }
  bool binary(nlohmann::json::binary_t&) { return Reject(); }
  bool start_object(std::size_t) { return Reject(); }
  bool key(std::string&) { return Reject(); }
  bool end_object() { return Reject(); }
  // Strings count only inside the one top-level array, so a bare top-level string such as "a"
  // arrives at depth 0 and is rejected.
  bool string(std::string& value) {
    if (depth_ != 1) return Reject();
    out_.push_back(std::move(value));
    return true;
  }
  // The list opens once. A nested array arrives at depth 1, and a second top-level array comes
  // after seen_array_ is set, so both are rejected: [["a"]] fails while [] yields an empty list.
  bool start_array(std::size_t) {
    if (depth_ != 0 || seen_array_) return Reject();
    depth_ = 1;
    seen_array_ = true;
    return true;
  }
  bool end_array() {
    depth_ = 0;
    return true;
  }
  // Keeps the parser's own message for malformed text, such as empty input or a missing bracket,
  // so that ParseStringList can report it.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = e.what();
    return false;
  }

  const std::string& Error() const { return error_; }

 private:
  bool Reject() {
    error_ = "expected an array of strings";
    return false;
  }

  StringList& out_;
  int depth_ = 0;
  bool seen_array_ = false;
  std::string error_;
};

}  // namespace

// Example: ["x","y"] gives {"x","y"}, while ["x",1] stops at the number with "expected an array of
// strings". Every failure throws, so a partly filled list never escapes.
StringList ParseStringList(std::string_view json) {
  StringList list;
  StringListSax sax(list);
  if (!nlohmann::json::sax_parse(json.begin(), json.end(), &sax)) {
    throw std::invalid_argument(sax.Error().empty() ? "expected an array of strings" : sax.Error());
  }
  return list;
}

std::string StringListToJson(const StringList& list) {
  // Replace invalid UTF-8 rather than failing the whole answer on it.
  return nlohmann::json(list).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ParamValue FromWire(const wire::Value& value, const ParamSpec& param, const MethodSpec& method) {
  auto wrong_kind = [&]() {
    return BadParameterError("parameter " + std::string(param.name) + " of " +
                             method.CommandText() + " must be " +
                             std::string(KindText(param.kind)));
  };
  switch (param.kind) {
    case ParamKind::kWideString:
      // Each scalar kind requires exactly its own oneof field, so an unset value fails here too.
      if (value.kind_case() != wire::Value::kWideString) throw wrong_kind();
      return value.wide_string();
    case ParamKind::kInt32:
      if (value.kind_case() != wire::Value::kInt32) throw wrong_kind();
      return value.int32();
    case ParamKind::kBoolean:
      if (value.kind_case() != wire::Value::kBoolean) throw wrong_kind();
      return value.boolean();
    case ParamKind::kCurrency:
      if (value.kind_case() != wire::Value::kCurrency) throw wrong_kind();
      return Currency::FromRaw(value.currency());
    // A data packet has three accepted forms: bytes, an explicit null, or no field at all, which
    // yields a default DataPacket.
    case ParamKind::kDataPacket:
      switch (value.kind_case()) {
        case wire::Value::kDataPacket:
          return DataPacket::FromBytes(value.data_packet());
        case wire::Value::kNull:
          return DataPacket::Null();
        case wire::Value::KIND_NOT_SET:
          return DataPacket();
        default:
          throw wrong_kind();
      }
    case ParamKind::kStringList:
      // A null becomes NullValue. Otherwise the field must be JSON, and the parser's
      // std::invalid_argument is rewrapped so that the client sees the parameter, the method and
      // the parser's reason.
      if (value.kind_case() == wire::Value::kNull) return NullValue{};
      if (value.kind_case() != wire::Value::kJson) throw wrong_kind();
      try {
        return ParseStringList(value.json());
      } catch (const std::invalid_argument& e) {
        throw BadParameterError("parameter " + std::string(param.name) + " of " +
                                method.CommandText() +
                                " must be a JSON array of strings: " + e.what());
      }
  }
  throw wrong_kind();
}

// monostate, and a DataPacket that is neither packet nor null, both leave every field unset.
// FromWire reads that back as a default DataPacket for a data-packet parameter. NullValue sets
// null, and a StringList goes out as JSON text.
wire::Value ToWire(const ParamValue& value) {
  wire::Value out;
  struct Visitor {
    wire::Value& out;
    void operator()(std::monostate) const {}
    void operator()(NullValue) const { out.set_null(true); }
    void operator()(const std::string& s) const { out.set_wide_string(s); }
    void operator()(int32_t i) const { out.set_int32(i); }
    void operator()(bool b) const { out.set_boolean(b); }
    void operator()(Currency c) const { out.set_currency(c.Raw()); }
    void operator()(const DataPacket& p) const {
      if (p.HasPacket()) {
        out.set_data_packet(std::string(p.Bytes()));
      } else if (p.IsNull()) {
        out.set_null(true);
      }
    }
    void operator()(const StringList& list) const { out.set_json(StringListToJson(list)); }
  };
  std::visit(Visitor{out}, value);
  return out;
}

}  // namespace tarnwick::server
