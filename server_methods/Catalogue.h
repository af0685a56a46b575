#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The signatures of the 82 methods of the server class TClientRule, in the
// order the class declares them. The proxy is built over it, the server
// describes methods from it at prepare time, and a test holds it fixed.
namespace tarnwick {

inline constexpr std::string_view kServerClassName = "TClientRule";

enum class ParamKind { kWideString, kInt32, kBoolean, kCurrency, kDataPacket, kStringList };
enum class ParamDirection { kIn, kOut, kInOut };

struct ParamSpec {
  std::string_view name;
  ParamKind kind;
  ParamDirection direction;
};

struct MethodSpec {
  std::string_view name;
  std::vector<ParamSpec> params;  // ordinal = index
  std::optional<ParamKind> result;

  // The result travels at the ordinal after the last parameter.
  int ResultOrdinal() const { return static_cast<int>(params.size()); }
  // "TClientRule.<name>"
  std::string CommandText() const;
};

// "WideString", "Int32", "Boolean", "Currency", "DataPacket", "StringList".
std::string_view ParamKindName(ParamKind kind);
// "in", "out", "var".
std::string_view ParamDirectionName(ParamDirection direction);
// One line, e.g. "DeleteByID(0 aID WideString in, 1 oMessage WideString out)
// -> 2 Boolean"; "-> none" when there is no result.
std::string FormatMethodSpec(const MethodSpec& method);

// All 82, in declaration order.
const std::vector<MethodSpec>& ClientRuleCatalogue();
// The method named exactly name (case-sensitive), or null.
const MethodSpec* FindClientRuleMethod(std::string_view name);

}  // namespace tarnwick
