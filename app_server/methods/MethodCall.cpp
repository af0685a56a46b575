/*
 * Implements typed, by-name access to one method call's values. Each getter finds the ordinal in
 * the spec, refuses a value that was not sent, and then checks the variant alternative. Each
 * setter also checks that the parameter is an output of the declared kind. Faults on the caller's
 * side become BadParameterError. A handler that writes a value of the wrong kind, or sets a result
 * the method lacks, raises std::logic_error. The result goes into the slot after the parameters,
 * which the constructor reserves.
 */
#include "app_server/methods/MethodCall.h"

#include <utility>

namespace tarnwick::server {
namespace {

// InOut counts as an output, so a handler may overwrite a value the caller sent.
bool IsOutput(ParamDirection direction) {
  return direction == ParamDirection::kOut || direction == ParamDirection::kInOut;
}

// Gives a text such as "parameter aValue of " followed by the method's command text, which then
// heads every parameter error message.
std::string Describe(const MethodSpec& spec, std::string_view name) {
  return "parameter " + std::string(name) + " of " + spec.CommandText();
}

}  // namespace

MethodCall::MethodCall(const MethodSpec& spec, std::vector<ParamValue> values_by_ordinal,
                       Database& db)
    : spec_(spec), values_(std::move(values_by_ordinal)), db_(db) {
  // Room for every parameter and the result, whatever the caller handed in.
  values_.resize(spec_.params.size() + (spec_.result ? 1 : 0));
}

// Linear search by exact name, where the first match wins. The result slot lies past the
// parameters, so no name ever reaches it.
size_t MethodCall::OrdinalOf(std::string_view name) const {
  for (size_t i = 0; i < spec_.params.size(); ++i) {
    if (spec_.params[i].name == name) return i;
  }
  throw BadParameterError(spec_.CommandText() + " has no parameter named " + std::string(name));
}

const ParamValue& MethodCall::Input(std::string_view name) const {
  const size_t ordinal = OrdinalOf(name);
  const ParamValue& value = values_[ordinal];
  // Only monostate counts as missing here. A NullValue passes, and the typed getter then refuses
  // it unless that getter accepts null.
  if (std::holds_alternative<std::monostate>(value)) {
    throw BadParameterError(Describe(spec_, name) + " was not sent");
  }
  return value;
}

namespace {

template <typename T>
const T& Expect(const ParamValue& value, const MethodSpec& spec, std::string_view name,
                std::string_view kind) {
  // get_if matches the exact alternative with no conversion, so an int32_t sent where a bool is
  // expected is refused.
  if (const T* typed = std::get_if<T>(&value)) return *typed;
  throw BadParameterError(Describe(spec, name) + " must be " + std::string(kind));
}

}  // namespace

const std::string& MethodCall::Text(std::string_view name) const {
  return Expect<std::string>(Input(name), spec_, name, "a text");
}

int32_t MethodCall::Int32(std::string_view name) const {
  return Expect<int32_t>(Input(name), spec_, name, "a 32-bit integer");
}

bool MethodCall::Boolean(std::string_view name) const {
  return Expect<bool>(Input(name), spec_, name, "a boolean");
}

// Returns a copy, unlike Text and Packet, which return references into values_ that stay valid
// while this call object lives.
Currency MethodCall::CurrencyValue(std::string_view name) const {
  return Expect<Currency>(Input(name), spec_, name, "a currency amount");
}

const DataPacket& MethodCall::Packet(std::string_view name) const {
  return Expect<DataPacket>(Input(name), spec_, name, "a data packet");
}

std::optional<StringList> MethodCall::Strings(std::string_view name) const {
  const ParamValue& value = Input(name);
  // Null is tested before Expect so that it maps to nullopt instead of a kind error; a value that
  // was not sent was already refused by Input.
  if (std::holds_alternative<NullValue>(value)) return std::nullopt;
  return Expect<StringList>(value, spec_, name, "a string list or null");
}

namespace {

// A handler that writes the wrong kind is a bug in the server, not in the
// caller's request, so it surfaces as an internal error.
void CheckOutputKind(const MethodSpec& spec, const ParamSpec& param, ParamKind kind) {
  if (param.kind != kind) {
    throw std::logic_error("handler of " + spec.CommandText() +
                           " wrote a value of another kind to " + std::string(param.name));
  }
}

}  // namespace

void MethodCall::SetText(std::string_view name, std::string value) {
  // The checks run in a fixed order: name, then direction, then kind. An unknown name or a
  // non-output throws BadParameterError, while a kind mismatch throws logic_error.
  const size_t ordinal = OrdinalOf(name);
  const ParamSpec& param = spec_.params[ordinal];
  if (!IsOutput(param.direction))
    throw BadParameterError(Describe(spec_, name) + " is not an output");
  // A text output must be declared as kWideString; no other kind accepts a std::string here.
  CheckOutputKind(spec_, param, ParamKind::kWideString);
  values_[ordinal] = std::move(value);
}

void MethodCall::SetInt32(std::string_view name, int32_t value) {
  const size_t ordinal = OrdinalOf(name);
  const ParamSpec& param = spec_.params[ordinal];
  if (!IsOutput(param.direction))
    throw BadParameterError(Describe(spec_, name) + " is not an output");
  CheckOutputKind(spec_, param, ParamKind::kInt32);
  values_[ordinal] = value;
}

void MethodCall::SetStrings(std::string_view name, std::optional<StringList> value) {
  const size_t ordinal = OrdinalOf(name);
  const ParamSpec& param = spec_.params[ordinal];
  if (!IsOutput(param.direction))
    throw BadParameterError(Describe(spec_, name) + " is not an output");
  CheckOutputKind(spec_, param, ParamKind::kStringList);
  // nullopt is stored as NullValue, so the caller sees null rather than "not sent".
  if (value) {
    values_[ordinal] = std::move(*value);
  } else {
    values_[ordinal] = NullValue{};
  }
}

void MethodCall::SetResult(ParamValue value) {
  // The result is checked against spec_.result rather than against a ParamSpec, and it has no
  // direction to check.
  if (!spec_.result) {
    throw std::logic_error("handler of " + spec_.CommandText() +
                           " set a result the method does not have");
  }
  // A result kind outside the listed cases leaves matches false, so the value is refused.
  bool matches = false;
  switch (*spec_.result) {
    case ParamKind::kWideString:
      matches = std::holds_alternative<std::string>(value);
      break;
    case ParamKind::kInt32:
      matches = std::holds_alternative<int32_t>(value);
      break;
    case ParamKind::kBoolean:
      matches = std::holds_alternative<bool>(value);
      break;
    case ParamKind::kCurrency:
      matches = std::holds_alternative<Currency>(value);
      break;
    case ParamKind::kDataPacket:
      matches = std::holds_alternative<DataPacket>(value);
      break;
    case ParamKind::kStringList:
      // A string-list result is the only kind that also accepts NullValue.
      matches =
          std::holds_alternative<StringList>(value) || std::holds_alternative<NullValue>(value);
      break;
  }
  if (!matches) {
    throw std::logic_error("handler of " + spec_.CommandText() + " set a result of another kind");
  }
  // back() is the result slot the constructor reserved, which exists because spec_.result was
  // confirmed above.
  values_.back() = std::move(value);
}

}  // namespace tarnwick::server
