#pragma once

#include <string_view>

#include "app_server/methods/MethodCall.h"

// A small method table for exercising the call mechanism: one method that
// takes and gives back every kind, and methods that fail in each way a
// handler can.
namespace tarnwick::testing {

// Ordinals of EchoAll.
enum EchoOrdinal : uint32_t {
  kEchoText,
  kEchoCount,
  kEchoFlag,
  kEchoAmount,
  kEchoPacket,
  kEchoOutText,
  kEchoList,
  kEchoOutCount,
  kEchoResult
};

const MethodSpec* FindTestMethod(std::string_view name);
// Registers all but "Unregistered".
void RegisterTestMethods(server::Registry& registry);

}  // namespace tarnwick::testing
