/*
 * Builds a table of invokers for the TClientRuleClient proxy methods. For each method, MakeInvoker
 * reads the member-pointer type to record its declared result kind and each parameter's kind and
 * direction. It also stores a call that supplies every argument from CallerVariables by the
 * parameter's ordinal. Distinct and EdgeValues fill CallerVariables with two contrasting sets of
 * inputs, and ProxyMethods pairs each method name with its invoker.
 */
#include "tests/server_methods/MethodInvokers.h"

#include <type_traits>
#include <utility>

namespace tarnwick::testing {
namespace {

// How a C++ parameter type of the proxy maps to a kind, a direction and the
// caller variable it is drawn from.
template <typename P>
struct Pick;

// Holds the kind and direction for one parameter type; each Pick specialisation inherits from it.
// Pick itself is only declared, so a proxy parameter type with no specialisation does not compile.
template <ParamKind K, ParamDirection D>
struct PickBase {
  static constexpr ParamKind kKind = K;
  static constexpr ParamDirection kDirection = D;
};

// A const string reference is an input, read from texts at the parameter's ordinal.
template <>
struct Pick<const std::string&> : PickBase<ParamKind::kWideString, ParamDirection::kIn> {
  static const std::string& From(CallerVariables& v, size_t i) { return v.texts[i]; }
};
// A non-const reference is handed straight to the method, so whatever it writes lands in
// out_texts.
template <>
struct Pick<std::string&> : PickBase<ParamKind::kWideString, ParamDirection::kOut> {
  static std::string& From(CallerVariables& v, size_t i) { return v.out_texts[i]; }
};
template <>
struct Pick<int32_t> : PickBase<ParamKind::kInt32, ParamDirection::kIn> {
  static int32_t From(CallerVariables& v, size_t i) { return v.int32s[i]; }
};
template <>
struct Pick<int32_t&> : PickBase<ParamKind::kInt32, ParamDirection::kOut> {
  static int32_t& From(CallerVariables& v, size_t i) { return v.out_int32s[i]; }
};
template <>
struct Pick<bool> : PickBase<ParamKind::kBoolean, ParamDirection::kIn> {
  static bool From(CallerVariables& v, size_t i) { return v.booleans[i]; }
};
template <>
struct Pick<Currency> : PickBase<ParamKind::kCurrency, ParamDirection::kIn> {
  static Currency From(CallerVariables& v, size_t i) { return v.amounts[i]; }
};
template <>
struct Pick<const DataPacket&> : PickBase<ParamKind::kDataPacket, ParamDirection::kIn> {
  static const DataPacket& From(CallerVariables& v, size_t i) { return v.packets[i]; }
};
template <>
struct Pick<std::shared_ptr<TStringList>&>
    : PickBase<ParamKind::kStringList, ParamDirection::kInOut> {
  static std::shared_ptr<TStringList>& From(CallerVariables& v, size_t i) { return v.lists[i]; }
};

// Void yields no result kind; DataPacket, bool and int32_t map to their kinds.
template <typename R>
std::optional<ParamKind> ResultKindOf() {
  if constexpr (std::is_void_v<R>) return std::nullopt;
  if constexpr (std::is_same_v<R, DataPacket>) return ParamKind::kDataPacket;
  if constexpr (std::is_same_v<R, bool>) return ParamKind::kBoolean;
  if constexpr (std::is_same_v<R, int32_t>) return ParamKind::kInt32;
}

// Works for any proxy member function whose parameter types all have a Pick specialisation.
template <typename R, typename... P>
Invoker MakeInvoker(R (TClientRuleClient::*method)(P...)) {
  Invoker invoker;
  invoker.declared.result = ResultKindOf<R>();
  (invoker.declared.params.push_back({"?", Pick<P>::kKind, Pick<P>::kDirection}), ...);
  // The call captures only the member pointer, so one invoker can be used with any proxy and
  // variable set.
  invoker.call = [method](TClientRuleClient& proxy, CallerVariables& v) -> Returned {
    // The index sequence pairs each parameter type with its ordinal, so the I-th argument is
    // Pick<P_I>::From(v, I).
    return [&]<size_t... I>(std::index_sequence<I...>)->Returned {
      if constexpr (std::is_void_v<R>) {
        (proxy.*method)(Pick<P>::From(v, I)...);
        // A void method returns std::monostate so that every call yields a Returned value.
        return std::monostate{};
      } else {
        return (proxy.*method)(Pick<P>::From(v, I)...);
      }
    }
    (std::index_sequence_for<P...>{});
  };
  return invoker;
}

}  // namespace

// Each ordinal gets its own input values; ordinal 3, for instance, gets "in-3", 103, raw amount
// 123459 and packet "caller-packet-3". The out slots start as "stale" and -7, so an output the
// method never wrote is easy to spot.
CallerVariables CallerVariables::Distinct() {
  CallerVariables v;
  for (size_t i = 0; i < kMaxOrdinals; ++i) {
    v.texts[i] = "in-" + std::to_string(i);
    v.int32s[i] = 100 + static_cast<int32_t>(i);
    v.booleans[i] = true;
    v.amounts[i] = Currency::FromRaw(123456 + static_cast<int64_t>(i));
    v.packets[i] = DataPacket::FromBytes("caller-packet-" + std::to_string(i));
    v.out_texts[i] = "stale";
    v.out_int32s[i] = -7;
  }
  return v;
}

// Gives zero at ordinal 0 and negative values beyond it, for both int32 and the raw currency
// amount. Packets alternate between Null() at even ordinals and default-constructed at odd ones.
// The out slots are preset the same way as in Distinct.
CallerVariables CallerVariables::EdgeValues() {
  CallerVariables v;
  for (size_t i = 0; i < kMaxOrdinals; ++i) {
    v.int32s[i] = -static_cast<int32_t>(i);  // zero at ordinal 0
    v.amounts[i] = Currency::FromRaw(-static_cast<int64_t>(i));
    v.packets[i] = i % 2 == 0 ? DataPacket::Null() : DataPacket();
    v.out_texts[i] = "stale";
    v.out_int32s[i] = -7;
  }
  return v;
}

// The table is a function-local static, built on the first call and kept for the rest of the
// program. Entries stay in the order listed here.
const std::vector<std::pair<std::string_view, Invoker>>& ProxyMethods() {
  static const std::vector<std::pair<std::string_view, Invoker>> kMethods = {
      {"GetAll", MakeInvoker(&TClientRuleClient::GetAll)},
      {"GetByNamePhoneMoveTelNameABC",
       MakeInvoker(&TClientRuleClient::GetByNamePhoneMoveTelNameABC)},
      {"GetSMSByNamePhoneMoveTelNameABC",
       MakeInvoker(&TClientRuleClient::GetSMSByNamePhoneMoveTelNameABC)},
      {"GetVMemberByTimeAll", MakeInvoker(&TClientRuleClient::GetVMemberByTimeAll)},
      {"GetVByShopID", MakeInvoker(&TClientRuleClient::GetVByShopID)},
      {"GetVPageByShopID", MakeInvoker(&TClientRuleClient::GetVPageByShopID)},
      {"GetVByPhone", MakeInvoker(&TClientRuleClient::GetVByPhone)},
      {"GetByNamePhoneMoveTel", MakeInvoker(&TClientRuleClient::GetByNamePhoneMoveTel)},
      {"GetVByIDNamePhoneMoveTel", MakeInvoker(&TClientRuleClient::GetVByIDNamePhoneMoveTel)},
      {"GetVByIDNamePhoneMoveTelOtherShop",
       MakeInvoker(&TClientRuleClient::GetVByIDNamePhoneMoveTelOtherShop)},
      {"GetVBirthDayAwoke", MakeInvoker(&TClientRuleClient::GetVBirthDayAwoke)},
      {"GetVBirthDayAwokeCount", MakeInvoker(&TClientRuleClient::GetVBirthDayAwokeCount)},
      {"GetAWokeVBirthDayAwokeCount", MakeInvoker(&TClientRuleClient::GetAWokeVBirthDayAwokeCount)},
      {"GetByID", MakeInvoker(&TClientRuleClient::GetByID)},
      {"GetVByID", MakeInvoker(&TClientRuleClient::GetVByID)},
      {"GetVVisitCount", MakeInvoker(&TClientRuleClient::GetVVisitCount)},
      {"GetVByBetweenDate", MakeInvoker(&TClientRuleClient::GetVByBetweenDate)},
      {"GetAwokeVByBetweenDate", MakeInvoker(&TClientRuleClient::GetAwokeVByBetweenDate)},
      {"GetVSupplementCount", MakeInvoker(&TClientRuleClient::GetVSupplementCount)},
      {"GetUnionCourse", MakeInvoker(&TClientRuleClient::GetUnionCourse)},
      {"GetVCourseByCheckDate", MakeInvoker(&TClientRuleClient::GetVCourseByCheckDate)},
      {"Save", MakeInvoker(&TClientRuleClient::Save)},
      {"DeleteByID", MakeInvoker(&TClientRuleClient::DeleteByID)},
      {"GetMemberByTimeByID", MakeInvoker(&TClientRuleClient::GetMemberByTimeByID)},
      {"GetMemberByTimeByIDs", MakeInvoker(&TClientRuleClient::GetMemberByTimeByIDs)},
      {"GetMemberByTimeByCheckOutID", MakeInvoker(&TClientRuleClient::GetMemberByTimeByCheckOutID)},
      {"GetVMemberByTimeByID", MakeInvoker(&TClientRuleClient::GetVMemberByTimeByID)},
      {"GetVMemberAmount", MakeInvoker(&TClientRuleClient::GetVMemberAmount)},
      {"GetCancostmoneyByID", MakeInvoker(&TClientRuleClient::GetCancostmoneyByID)},
      {"GetVMemberAmountByID", MakeInvoker(&TClientRuleClient::GetVMemberAmountByID)},
      {"GetMemberAmountByID", MakeInvoker(&TClientRuleClient::GetMemberAmountByID)},
      {"DeleteMemberAmountIsZero", MakeInvoker(&TClientRuleClient::DeleteMemberAmountIsZero)},
      {"SavePhotoPath", MakeInvoker(&TClientRuleClient::SavePhotoPath)},
      {"GetHairmass", MakeInvoker(&TClientRuleClient::GetHairmass)},
      {"GetAnaphylaxis", MakeInvoker(&TClientRuleClient::GetAnaphylaxis)},
      {"GetGroupByPart", MakeInvoker(&TClientRuleClient::GetGroupByPart)},
      {"GetGroupByAge", MakeInvoker(&TClientRuleClient::GetGroupByAge)},
      {"GetNotComeDaysByClient", MakeInvoker(&TClientRuleClient::GetNotComeDaysByClient)},
      {"GetNotComeDaysByClientCount", MakeInvoker(&TClientRuleClient::GetNotComeDaysByClientCount)},
      {"GetAworkNotComeDaysByClientCount",
       MakeInvoker(&TClientRuleClient::GetAworkNotComeDaysByClientCount)},
      {"AddIntegral", MakeInvoker(&TClientRuleClient::AddIntegral)},
      {"UpdatePassword", MakeInvoker(&TClientRuleClient::UpdatePassword)},
      {"UpdateSMSFee", MakeInvoker(&TClientRuleClient::UpdateSMSFee)},
      {"GetClientOneDay", MakeInvoker(&TClientRuleClient::GetClientOneDay)},
      {"GetClientOutPercentage", MakeInvoker(&TClientRuleClient::GetClientOutPercentage)},
      {"GetClientSupplePercentage", MakeInvoker(&TClientRuleClient::GetClientSupplePercentage)},
      {"GetCommemoratebyclientid", MakeInvoker(&TClientRuleClient::GetCommemoratebyclientid)},
      {"SaveCommemorate", MakeInvoker(&TClientRuleClient::SaveCommemorate)},
      {"DeleteCommemorateByAutoId", MakeInvoker(&TClientRuleClient::DeleteCommemorateByAutoId)},
      {"GetCommemoratebyDate", MakeInvoker(&TClientRuleClient::GetCommemoratebyDate)},
      {"GetAwokeCommemoratebyDate", MakeInvoker(&TClientRuleClient::GetAwokeCommemoratebyDate)},
      {"GetClientMaturebyDate", MakeInvoker(&TClientRuleClient::GetClientMaturebyDate)},
      {"GetAwokeClientMaturebyDate", MakeInvoker(&TClientRuleClient::GetAwokeClientMaturebyDate)},
      {"GetVClientConsumeIsShopID", MakeInvoker(&TClientRuleClient::GetVClientConsumeIsShopID)},
      {"GetVClientConsumeNotShopID", MakeInvoker(&TClientRuleClient::GetVClientConsumeNotShopID)},
      {"CheckInternalCardID", MakeInvoker(&TClientRuleClient::CheckInternalCardID)},
      {"UpdateInternalCardID", MakeInvoker(&TClientRuleClient::UpdateInternalCardID)},
      {"OnlyIDToMeneySave", MakeInvoker(&TClientRuleClient::OnlyIDToMeneySave)},
      {"GetAllCabinetByShopId", MakeInvoker(&TClientRuleClient::GetAllCabinetByShopId)},
      {"SaveCabinet", MakeInvoker(&TClientRuleClient::SaveCabinet)},
      {"DeleteCabinetByID", MakeInvoker(&TClientRuleClient::DeleteCabinetByID)},
      {"UpdateClientState", MakeInvoker(&TClientRuleClient::UpdateClientState)},
      {"GetcClientStateChangeLog", MakeInvoker(&TClientRuleClient::GetcClientStateChangeLog)},
      {"GetCanCostMoneyInfo", MakeInvoker(&TClientRuleClient::GetCanCostMoneyInfo)},
      {"GetCanCostMoneyTotalInfo", MakeInvoker(&TClientRuleClient::GetCanCostMoneyTotalInfo)},
      {"GetEverySingleDay", MakeInvoker(&TClientRuleClient::GetEverySingleDay)},
      {"GetVMenberByTimeDataByShopID",
       MakeInvoker(&TClientRuleClient::GetVMenberByTimeDataByShopID)},
      {"SaveToLoaclData", MakeInvoker(&TClientRuleClient::SaveToLoaclData)},
      {"UpdateIntegralByID", MakeInvoker(&TClientRuleClient::UpdateIntegralByID)},
      {"UpdateAllIntegral", MakeInvoker(&TClientRuleClient::UpdateAllIntegral)},
      {"GetVTotalDataByShopID", MakeInvoker(&TClientRuleClient::GetVTotalDataByShopID)},
      {"GetMonthFeeDataByShopID", MakeInvoker(&TClientRuleClient::GetMonthFeeDataByShopID)},
      {"ClientAnaphylaxis", MakeInvoker(&TClientRuleClient::ClientAnaphylaxis)},
      {"GetClientUseCountByCurDay", MakeInvoker(&TClientRuleClient::GetClientUseCountByCurDay)},
      {"GetClientStatisticsInfo", MakeInvoker(&TClientRuleClient::GetClientStatisticsInfo)},
      {"GetClientDailyConsumeReport", MakeInvoker(&TClientRuleClient::GetClientDailyConsumeReport)},
      {"GetClientTimeConsumeReport", MakeInvoker(&TClientRuleClient::GetClientTimeConsumeReport)},
      {"GetClientControlLogReport", MakeInvoker(&TClientRuleClient::GetClientControlLogReport)},
      {"GetClientMonthSettlement", MakeInvoker(&TClientRuleClient::GetClientMonthSettlement)},
      {"GetClientIDsByShopID", MakeInvoker(&TClientRuleClient::GetClientIDsByShopID)},
      {"GetByNameByPhoneByMoveTelByNameABCOrderByShopId",
       MakeInvoker(&TClientRuleClient::GetByNameByPhoneByMoveTelByNameABCOrderByShopId)},
      {"ModifyClientRebateByCardTypeAndRebateFieldName",
       MakeInvoker(&TClientRuleClient::ModifyClientRebateByCardTypeAndRebateFieldName)},
  };
  // Returns a reference to the static table, which callers must not outlive the program to use.
  return kMethods;
}

}  // namespace tarnwick::testing
