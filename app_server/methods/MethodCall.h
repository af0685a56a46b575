#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "datapacket/Currency.h"
#include "datapacket/DataPacket.h"
#include "server_methods/Catalogue.h"

namespace tarnwick::server {

class Database;

// A method's own refusal or failure; the client sees the message unchanged.
class MethodError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An input that is missing or of the wrong kind; the message names it.
class BadParameterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct NullValue {
  friend bool operator==(NullValue, NullValue) = default;
};
using StringList = std::vector<std::string>;
// One parameter value as a handler sees it; monostate means "not sent".
using ParamValue =
    std::variant<std::monostate, NullValue, std::string, int32_t, bool, Currency, DataPacket, StringList>;

// One execution of a server method: the inputs by name, the outputs and
// result the handler fills, and the database it runs against. Getters
// throw BadParameterError naming the parameter when it is missing or of
// another kind; setters throw it for a name the method does not declare
// as an output.
class MethodCall {
 public:
  MethodCall(const MethodSpec& spec, std::vector<ParamValue> values_by_ordinal, Database& db);

  const MethodSpec& Spec() const { return spec_; }
  Database& Db() { return db_; }

  const std::string& Text(std::string_view name) const;
  int32_t Int32(std::string_view name) const;
  bool Boolean(std::string_view name) const;
  Currency CurrencyValue(std::string_view name) const;
  // Null, unassigned or a packet, as the caller sent it.
  const DataPacket& Packet(std::string_view name) const;
  // nullopt when the caller sent null.
  std::optional<StringList> Strings(std::string_view name) const;

  void SetText(std::string_view name, std::string value);
  void SetInt32(std::string_view name, int32_t value);
  void SetStrings(std::string_view name, std::optional<StringList> value);
  void SetResult(ParamValue value);

  // Values by ordinal after the handler ran: outputs and result included.
  const std::vector<ParamValue>& Values() const { return values_; }

 private:
  size_t OrdinalOf(std::string_view name) const;
  const ParamValue& Input(std::string_view name) const;

  const MethodSpec& spec_;
  std::vector<ParamValue> values_;  // params then result
  Database& db_;
};

using Handler = std::function<void(MethodCall&)>;

// The handlers of TClientRule's methods by name. Each area of the server
// registers its methods in one function (RegisterLookupMethods, ...).
class Registry {
 public:
  // Finds a method's signature by name; null when there is none.
  using SpecLookup = const MethodSpec* (*)(std::string_view);

  // The methods this registry serves are those of lookup: TClientRule's
  // catalogue unless a test brings a table of its own.
  explicit Registry(SpecLookup lookup = &FindClientRuleMethod) : lookup_(lookup) {}

  // Throws std::logic_error for a name the catalogue does not hold or one
  // already registered.
  void Register(std::string_view method, Handler handler);
  const Handler* Find(std::string_view method) const;
  // The signature the server describes at prepare time; null if unknown.
  const MethodSpec* FindSpec(std::string_view method) const;
  size_t Size() const { return handlers_.size(); }

 private:
  SpecLookup lookup_;
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace tarnwick::server
