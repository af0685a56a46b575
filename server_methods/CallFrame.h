#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "datapacket/Currency.h"
#include "datapacket/DataPacket.h"
#include "dbx/DBXCommon.h"
#include "dbx/JSONMarshal.h"
#include "dbx/StringList.h"
#include "server_methods/Catalogue.h"

// The one call frame behind every server method of a proxy. A proxy method
// is a declaration over it:
//
//   return Call<bool>(FUpdateClientStateCommand, "UpdateClientState",
//                     In(aClientID), In(aState), In(aChangeLog), Out(oMessage), In(aPrefix));
//
// An argument's position is its ordinal; the result takes the next one. On a
// method's first call its declaration is checked against the catalogue, so a
// wrong kind, direction or count fails before anything reaches the server.
//
// The frame, for every call:
//   1. every out text is emptied;
//   2. on the first call the command is created on the connection, stored in
//      its field at once, given its type and text, and prepared;
//   3. inputs (in, var) are set in ascending ordinal order, each through
//      Parameters().GetParameterByOrdinal(i).Value();
//   4. one ExecuteUpdate;
//   5. outputs (out, var) are read in ascending ordinal order straight into
//      the caller's variables, so an Int32 out keeps its value when the call
//      fails before the answer;
//   6. the result is read last.
// Nothing is caught: every failure reaches the caller unchanged.
namespace tarnwick::call_frame {

inline constexpr std::string_view kServerMethodCommandType = "DataSnap.ServerMethod";

// What the frame needs of the proxy it runs in. The references point into
// the proxy; the context lives for one call.
struct CallContext {
  TDBXConnection& connection;
  bool instance_owner;
  TJSONMarshal*& marshal;      // set only while an input list is converted
  TJSONUnMarshal*& unmarshal;  // set only while an output list is converted
  // Commands whose first preparation failed; they stay in their fields but
  // are never run.
  std::vector<const TDBXCommand*>& unprepared;
};

template <ParamKind K, typename T>
struct InArg {
  static constexpr ParamKind kKind = K;
  static constexpr ParamDirection kDirection = ParamDirection::kIn;
  const T& value;
};

template <ParamKind K, typename T>
struct OutArg {
  static constexpr ParamKind kKind = K;
  static constexpr ParamDirection kDirection = ParamDirection::kOut;
  T& target;
};

struct StringListVarArg {
  static constexpr ParamKind kKind = ParamKind::kStringList;
  static constexpr ParamDirection kDirection = ParamDirection::kInOut;
  std::shared_ptr<TStringList>& list;
};

inline InArg<ParamKind::kWideString, std::string> In(const std::string& value) { return {value}; }
inline InArg<ParamKind::kInt32, int32_t> In(const int32_t& value) { return {value}; }
inline InArg<ParamKind::kBoolean, bool> In(const bool& value) { return {value}; }
inline InArg<ParamKind::kCurrency, Currency> In(const Currency& value) { return {value}; }
inline InArg<ParamKind::kDataPacket, DataPacket> In(const DataPacket& value) { return {value}; }
// No silent conversions (a string literal would otherwise become a bool).
template <typename T>
void In(const T&) = delete;

inline OutArg<ParamKind::kWideString, std::string> Out(std::string& target) { return {target}; }
inline OutArg<ParamKind::kInt32, int32_t> Out(int32_t& target) { return {target}; }
template <typename T>
void Out(T&) = delete;

inline StringListVarArg Var(std::shared_ptr<TStringList>& list) { return {list}; }

// A proxy method's declaration as the frame sees it.
struct DeclaredParam {
  ParamKind kind;
  ParamDirection direction;
};
struct Declaration {
  std::span<const DeclaredParam> params;
  std::optional<ParamKind> result;
};

// Throws std::logic_error, naming the catalogue's signature, when method is
// not in the catalogue or the declaration differs from it.
void CheckDeclaration(std::string_view method, const Declaration& declaration);

// The method's command, created and prepared when field is empty. Throws
// EInvalidOperation for a command whose first preparation failed.
TDBXCommand& CommandFor(CallContext& context, std::unique_ptr<TDBXCommand>& field,
                        std::string_view method, const Declaration& declaration);

// The string-list exchange at one ordinal, before and after ExecuteUpdate.
void SendStringList(CallContext& context, TDBXCommand& command, int ordinal,
                    std::shared_ptr<TStringList>& list);
void ReceiveStringList(CallContext& context, TDBXCommand& command, int ordinal,
                       std::shared_ptr<TStringList>& list);

namespace internal {

inline TDBXValue& ValueAt(TDBXCommand& command, int ordinal) {
  return command.Parameters().GetParameterByOrdinal(ordinal).Value();
}

inline void Assign(TDBXValue& value, const std::string& text) { value.SetWideString(text); }
inline void Assign(TDBXValue& value, int32_t number) { value.SetInt32(number); }
inline void Assign(TDBXValue& value, bool flag) { value.SetBoolean(flag); }
inline void Assign(TDBXValue& value, Currency amount) { value.SetAsCurrency(amount); }
inline void Assign(TDBXValue& value, const DataPacket& packet) { value.SetAsVariant(packet); }

template <typename T>
T Read(TDBXValue& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    return value.GetWideString();
  } else if constexpr (std::is_same_v<T, int32_t>) {
    return value.GetInt32();
  } else if constexpr (std::is_same_v<T, bool>) {
    return value.GetBoolean();
  } else {
    static_assert(std::is_same_v<T, DataPacket>, "results are DataPacket, Boolean, Int32 or none");
    return value.AsVariant();
  }
}

template <typename R>
constexpr std::optional<ParamKind> ResultKind() {
  if constexpr (std::is_void_v<R>) {
    return std::nullopt;
  } else if constexpr (std::is_same_v<R, std::string>) {
    return ParamKind::kWideString;
  } else if constexpr (std::is_same_v<R, int32_t>) {
    return ParamKind::kInt32;
  } else if constexpr (std::is_same_v<R, bool>) {
    return ParamKind::kBoolean;
  } else {
    static_assert(std::is_same_v<R, DataPacket>, "results are DataPacket, Boolean, Int32 or none");
    return ParamKind::kDataPacket;
  }
}

template <typename Arg>
void ClearOutText(const Arg& arg) {
  if constexpr (std::is_same_v<Arg, OutArg<ParamKind::kWideString, std::string>>)
    arg.target.clear();
}

template <ParamKind K, typename T>
void SetInput(CallContext&, TDBXCommand& command, int ordinal, const InArg<K, T>& arg) {
  Assign(ValueAt(command, ordinal), arg.value);
}
template <ParamKind K, typename T>
void SetInput(CallContext&, TDBXCommand&, int, const OutArg<K, T>&) {}
inline void SetInput(CallContext& context, TDBXCommand& command, int ordinal,
                     const StringListVarArg& arg) {
  SendStringList(context, command, ordinal, arg.list);
}

template <ParamKind K, typename T>
void ReadOutput(CallContext&, TDBXCommand&, int, const InArg<K, T>&) {}
template <ParamKind K, typename T>
void ReadOutput(CallContext&, TDBXCommand& command, int ordinal, const OutArg<K, T>& arg) {
  arg.target = Read<T>(ValueAt(command, ordinal));
}
inline void ReadOutput(CallContext& context, TDBXCommand& command, int ordinal,
                       const StringListVarArg& arg) {
  ReceiveStringList(context, command, ordinal, arg.list);
}

template <typename... Args>
inline constexpr DeclaredParam kDeclaredParams[sizeof...(Args) + 1] = {
    {Args::kKind, Args::kDirection}..., {}};  // one spare entry: arrays cannot be empty

}  // namespace internal

template <typename R, typename... Args>
R Run(CallContext& context, std::unique_ptr<TDBXCommand>& field, std::string_view method,
      const Args&... args) {
  using internal::ClearOutText;
  (ClearOutText(args), ...);

  static constexpr Declaration kDeclaration{
      std::span<const DeclaredParam>(internal::kDeclaredParams<Args...>, sizeof...(Args)),
      internal::ResultKind<R>()};
  TDBXCommand& command = CommandFor(context, field, method, kDeclaration);

  auto each_ordinal = [&](auto&& step) {
    [&]<size_t... I>(std::index_sequence<I...>) {
      (step(static_cast<int>(I), args), ...);  // left to right: ascending ordinals
    }
    (std::index_sequence_for<Args...>{});
  };
  each_ordinal(
      [&](int ordinal, const auto& arg) { internal::SetInput(context, command, ordinal, arg); });
  command.ExecuteUpdate();
  each_ordinal(
      [&](int ordinal, const auto& arg) { internal::ReadOutput(context, command, ordinal, arg); });
  if constexpr (!std::is_void_v<R>) {
    return internal::Read<R>(internal::ValueAt(command, static_cast<int>(sizeof...(Args))));
  }
}

}  // namespace tarnwick::call_frame
