/*
 * Pairs a fixed table of method signatures with handlers registered in a server::Registry. Each
 * signature holds a name, typed parameters with an in/out direction, and a result kind.
 * FindTestMethod serves signatures from the table. RegisterTestMethods gives every name except
 * "Unregistered" a handler, so that one name has a signature but no handler. The handlers either
 * echo their inputs, throw one of three exception types, leave an output unset, or build a result
 * of a requested size.
 */
#include "tests/app_server/TestMethods.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace tarnwick::testing {
namespace {

using K = ParamKind;
using D = ParamDirection;

const std::vector<MethodSpec>& Table() {
  // Built once on first use and returned by reference, so pointers from FindTestMethod stay valid.
  // EchoAll's entries must keep the order of EchoOrdinal, whose last value, kEchoResult, follows
  // the eight parameters.
  static const std::vector<MethodSpec> table = {
      {"EchoAll",
       {{"aText", K::kWideString, D::kIn},
        {"aCount", K::kInt32, D::kIn},
        {"aFlag", K::kBoolean, D::kIn},
        {"aAmount", K::kCurrency, D::kIn},
        {"aPacket", K::kDataPacket, D::kIn},
        {"oText", K::kWideString, D::kOut},
        {"ICardContentItems", K::kStringList, D::kInOut},
        {"oCount", K::kInt32, D::kOut}},
       K::kDataPacket},
      {"Refuse", {{"oMessage", K::kWideString, D::kOut}}, K::kBoolean},
      {"BadInput", {}, K::kBoolean},
      {"Crash", {}, K::kBoolean},
      {"ForgetOutput", {{"oMessage", K::kWideString, D::kOut}}, K::kBoolean},
      {"Big", {{"aSize", K::kInt32, D::kIn}}, K::kWideString},
      {"Unregistered", {}, K::kBoolean},
  };
  return table;
}

}  // namespace

// Linear scan that returns the first exact name match, or nullptr for an unknown name.
const MethodSpec* FindTestMethod(std::string_view name) {
  for (const MethodSpec& spec : Table()) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

void RegisterTestMethods(server::Registry& registry) {
  registry.Register("EchoAll", [](server::MethodCall& call) {
    // For example, aText "hi" with aFlag false gives "hi;false;" followed by the amount's ToString
    // text.
    call.SetText("oText", call.Text("aText") + ";" + (call.Boolean("aFlag") ? "true" : "false") +
                              ";" + call.CurrencyValue("aAmount").ToString());
    call.SetInt32("oCount", call.Int32("aCount") + 1);
    std::optional<server::StringList> list = call.Strings("ICardContentItems");
    // A missing list goes back missing; a present one comes back reversed, so [a, b, c] returns as
    // [c, b, a].
    if (list) std::reverse(list->begin(), list->end());
    call.SetStrings("ICardContentItems", std::move(list));
    call.SetResult(call.Packet("aPacket"));
  });
  registry.Register("Refuse", [](server::MethodCall& call) {
    // oMessage is written before the throw, so the call ends in a MethodError with an output
    // already set.
    call.SetText("oMessage", "partial");
    throw server::MethodError("card 0042 is blocked");
  });
  registry.Register("BadInput", [](server::MethodCall&) {
    throw server::BadParameterError("aDate is not a date: 2024-13-01");
  });
  registry.Register("Crash",
                    [](server::MethodCall&) -> void { throw std::runtime_error("disk on fire"); });
  // Sets the result only; oMessage is declared as an output but is never written.
  registry.Register("ForgetOutput", [](server::MethodCall& call) { call.SetResult(true); });
  registry.Register("Big", [](server::MethodCall& call) {
    call.SetResult(std::string(static_cast<size_t>(call.Int32("aSize")), 'x'));
  });
}

}  // namespace tarnwick::testing
