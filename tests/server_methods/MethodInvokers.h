#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server_methods/Catalogue.h"
#include "server_methods/ProxyClassUnt.h"

// One generic way to call any of the proxy's 82 methods: each method's
// arguments are drawn from a set of caller variables by ordinal, so a test
// can call every method the same way and find each argument again by its
// ordinal in the recorded calls.
namespace tarnwick::testing {

inline constexpr size_t kMaxOrdinals = 8;

struct CallerVariables {
  std::array<std::string, kMaxOrdinals> texts;
  std::array<int32_t, kMaxOrdinals> int32s{};
  std::array<bool, kMaxOrdinals> booleans{};
  std::array<Currency, kMaxOrdinals> amounts{};
  std::array<DataPacket, kMaxOrdinals> packets;
  std::array<std::string, kMaxOrdinals> out_texts;
  std::array<int32_t, kMaxOrdinals> out_int32s{};
  std::array<std::shared_ptr<TStringList>, kMaxOrdinals> lists;

  // Distinct values per ordinal; out variables hold stale values.
  static CallerVariables Distinct();
  // Empty texts, zero and negative numbers, false, null packets.
  static CallerVariables EdgeValues();
};

using Returned = std::variant<std::monostate, DataPacket, bool, int32_t>;

struct Invoker {
  // The kinds and directions of the member function's parameters and result,
  // read from its C++ type (names are "?").
  MethodSpec declared;
  std::function<Returned(TClientRuleClient&, CallerVariables&)> call;
};

// name -> invoker, in the proxy's declaration order.
const std::vector<std::pair<std::string_view, Invoker>>& ProxyMethods();

}  // namespace tarnwick::testing
