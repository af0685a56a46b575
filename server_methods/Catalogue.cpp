/*
 * Holds the fixed table of parameter and result signatures for the methods of the server class
 * named by kServerClassName. It also provides helpers that name kinds and directions, print one
 * signature on a single line and look a method up by its exact name. The table is a function-local
 * static that is built on first use and never changed, so the references and pointers handed out
 * stay valid until the program exits. On a method's first call, the call frame looks the method up
 * here and compares the proxy's declared kinds and directions with it. When they differ, it
 * formats both signatures into the error it throws.
 */
#include "server_methods/Catalogue.h"

#include <algorithm>

namespace tarnwick {

// Joins the class name and the method name with a dot, so the name GetAll gives
// TClientRule.GetAll. CommandFor in the call frame builds the same dotted text separately when it
// sets a command's text before Prepare.
std::string MethodSpec::CommandText() const {
  std::string text(kServerClassName);
  text += '.';
  text += name;
  return text;
}

// Every ParamKind enumerator returns from inside the switch. A kind added to the enum without a
// case here prints as the fallback below.
std::string_view ParamKindName(ParamKind kind) {
  switch (kind) {
    case ParamKind::kWideString:
      return "WideString";
    case ParamKind::kInt32:
      return "Int32";
    case ParamKind::kBoolean:
      return "Boolean";
    case ParamKind::kCurrency:
      return "Currency";
    case ParamKind::kDataPacket:
      return "DataPacket";
    case ParamKind::kStringList:
      return "StringList";
  }
  // Reached only for a value that matches no enumerator, such as an integer cast into the enum.
  return "?";
}

// kInOut prints as var, the same word the call frame uses for its Var wrapper around in-out string
// lists.
std::string_view ParamDirectionName(ParamDirection direction) {
  switch (direction) {
    case ParamDirection::kIn:
      return "in";
    case ParamDirection::kOut:
      return "out";
    case ParamDirection::kInOut:
      return "var";
  }
  // Reached only for a direction value outside the three enumerators.
  return "?";
}

// Each parameter prints as its ordinal, name, kind and direction, with a comma and space before
// every parameter after the first, followed by the arrow and the result. With no parameters the
// list is empty and the result ordinal is 0, so GetAll formats as GetAll() -> 0 DataPacket. A
// method without a result ends in none, so SaveToLoaclData formats as SaveToLoaclData(0 aDelta
// DataPacket in, 1 aID WideString in) -> none.
std::string FormatMethodSpec(const MethodSpec& method) {
  std::string line(method.name);
  line += '(';
  for (size_t i = 0; i < method.params.size(); ++i) {
    const ParamSpec& param = method.params[i];
    if (i > 0) line += ", ";
    // The printed number is the index in params, which is the ordinal the frame sets or reads.
    // Declarations formatted by the call frame carry ? as every name, so their parameters read
    // like 0 ? WideString in.
    line += std::to_string(i) + ' ';
    line += param.name;
    line += ' ';
    line += ParamKindName(param.kind);
    line += ' ';
    line += ParamDirectionName(param.direction);
  }
  // Written even when params is empty, so every formatted line has the same shape and can be
  // compared with another by eye.
  line += ") -> ";
  if (method.result) {
    // ResultOrdinal is the parameter count. UpdateClientState, with five parameters, shows its
    // result as 5 Boolean.
    line += std::to_string(method.ResultOrdinal()) + ' ';
    line += ParamKindName(*method.result);
  } else {
    line += "none";
  }
  return line;
}

// Names are the server's, letter for letter: several look misspelt
// (SaveToLoaclData, aSatrtDate, GetcClientStateChangeLog) and shop ids are
// spelt aShopID, aShopId or ShopID depending on the method. Do not "fix"
// them; the server matches on the exact text.
const std::vector<MethodSpec>& ClientRuleCatalogue() {
  using enum ParamKind;
  using enum ParamDirection;
  // The entry order and every spelling are what callers depend on. Each params vector's order
  // fixes the ordinals the proxy must pass: UpdateClientState's oMessage out sits at 3, between
  // inputs at 0 to 2 and aPrefix at 4, with the Boolean result at 5. std::nullopt marks a method
  // that returns nothing. The language runs this static's initialization exactly once, even if
  // several threads reach it together. The name views point at string literals, so they never
  // outlive their text.
  static const std::vector<MethodSpec> kCatalogue = {
      {"GetAll", {}, kDataPacket},
      {"GetByNamePhoneMoveTelNameABC", {{"aValue", kWideString, kIn}}, kDataPacket},
      {"GetSMSByNamePhoneMoveTelNameABC",
       {{"aValue", kWideString, kIn}, {"aShopID", kWideString, kIn}},
       kDataPacket},
      {"GetVMemberByTimeAll", {}, kDataPacket},
      {"GetVByShopID", {{"aShopID", kWideString, kIn}}, kDataPacket},
      {"GetVPageByShopID",
       {{"topCount", kInt32, kIn},
        {"nextPageCount", kInt32, kIn},
        {"aShopID", kWideString, kIn},
        {"IsOnlyNormal", kBoolean, kIn}},
       kDataPacket},
      {"GetVByPhone", {{"aPhone", kWideString, kIn}}, kDataPacket},
      {"GetByNamePhoneMoveTel", {{"aValue", kWideString, kIn}}, kDataPacket},
      {"GetVByIDNamePhoneMoveTel",
       {{"aValue", kWideString, kIn}, {"aShopID", kWideString, kIn}},
       kDataPacket},
      {"GetVByIDNamePhoneMoveTelOtherShop",
       {{"aValue", kWideString, kIn},
        {"aShopID", kWideString, kIn},
        {"IfShowOtherShop", kBoolean, kIn}},
       kDataPacket},
      {"GetVBirthDayAwoke",
       {{"aStartMmDd", kWideString, kIn},
        {"aEndMmDd", kWideString, kIn},
        {"aLunaryStartMmDd", kWideString, kIn},
        {"aLunaryEndMmDd", kWideString, kIn},
        {"aShopID", kWideString, kIn}},
       kDataPacket},
      {"GetVBirthDayAwokeCount",
       {{"aStartMmDd", kWideString, kIn},
        {"aEndMmDd", kWideString, kIn},
        {"aLunaryStartMmDd", kWideString, kIn},
        {"aLunaryEndMmDd", kWideString, kIn},
        {"aShopID", kWideString, kIn}},
       kInt32},
      {"GetAWokeVBirthDayAwokeCount",
       {{"aStartMmDd", kWideString, kIn},
        {"aEndMmDd", kWideString, kIn},
        {"aLunaryStartMmDd", kWideString, kIn},
        {"aLunaryEndMmDd", kWideString, kIn},
        {"aShopID", kWideString, kIn}},
       kInt32},
      {"GetByID", {{"aID", kWideString, kIn}}, kDataPacket},
      {"GetVByID", {{"aID", kWideString, kIn}}, kDataPacket},
      {"GetVVisitCount", {{"aClientID", kWideString, kIn}}, kDataPacket},
      {"GetVByBetweenDate",
       {{"startDate", kWideString, kIn},
        {"endDate", kWideString, kIn},
        {"aShopId", kWideString, kIn},
        {"aClientId", kWideString, kIn}},
       kDataPacket},
      {"GetAwokeVByBetweenDate",
       {{"aShopId", kWideString, kIn},
        {"aStartDate", kWideString, kIn},
        {"aEndDate", kWideString, kIn},
        {"aConsumeCount", kInt32, kIn}},
       kDataPacket},
      {"GetVSupplementCount", {{"aClientID", kWideString, kIn}}, kDataPacket},
      {"GetUnionCourse",
       {{"aStartDate", kWideString, kIn},
        {"aEndDate", kWideString, kIn},
        {"aID", kWideString, kIn}},
       kDataPacket},
      {"GetVCourseByCheckDate",
       {{"aStartDate", kWideString, kIn},
        {"aEndDate", kWideString, kIn},
        {"aID", kWideString, kIn}},
       kDataPacket},
      {"Save",
       {{"aDelta", kDataPacket, kIn},
        {"aDataUpLoadDelta", kDataPacket, kIn},
        {"aChangeLog", kDataPacket, kIn},
        {"aCardMangerDelta", kDataPacket, kIn},
        {"oErrorCount", kInt32, kOut},
        {"oMessage", kWideString, kOut}},
       std::nullopt},
      {"DeleteByID", {{"aID", kWideString, kIn}, {"oMessage", kWideString, kOut}}, kBoolean},
      {"GetMemberByTimeByID", {{"aID", kWideString, kIn}}, kDataPacket},
      {"GetMemberByTimeByIDs", {{"aIDs", kWideString, kIn}}, kDataPacket},
      {"GetMemberByTimeByCheckOutID", {{"aID", kWideString, kIn}}, kDataPacket},
      {"GetVMemberByTimeByID", {{"aID", kWideString, kIn}}, kDataPacket},
      {"GetVMemberAmount", {}, kDataPacket},
      {"GetCancostmoneyByID", {{"aID", kWideString, kIn}}, kDataPacket},
      {"GetVMemberAmountByID", {{"aID", kWideString, kIn}}, kDataPacket},
      {"GetMemberAmountByID", {{"aID", kWideString, kIn}}, kDataPacket},
      {"DeleteMemberAmountIsZero", {{"oMessage", kWideString, kOut}}, kBoolean},
      {"SavePhotoPath",
       {{"aID", kWideString, kIn},
        {"aPhotoPath", kWideString, kIn},
        {"oErrorCount", kInt32, kOut},
        {"oMessage", kWideString, kOut}},
       std::nullopt},
      {"GetHairmass", {{"aIsReGet", kBoolean, kIn}}, kDataPacket},
      {"GetAnaphylaxis", {{"aIsReGet", kBoolean, kIn}}, kDataPacket},
      {"GetGroupByPart",
       {{"aStartDate", kWideString, kIn},
        {"aEndDate", kWideString, kIn},
        {"aPart", kWideString, kIn},
        {"aShopID", kWideString, kIn}},
       kDataPacket},
      {"GetGroupByAge",
       {{"aStartDate", kWideString, kIn},
        {"aEndDate", kWideString, kIn},
        {"aNowYear", kWideString, kIn},
        {"aShopID", kWideString, kIn}},
       kDataPacket},
      {"GetNotComeDaysByClient",
       {{"aLastStartDate", kWideString, kIn},
        {"aLastEndDate", kWideString, kIn},
        {"aShopID", kWideString, kIn}},
       kDataPacket},
      {"GetNotComeDaysByClientCount",
       {{"aLastStartDate", kWideString, kIn},
        {"aLastEndDate", kWideString, kIn},
        {"aShopID", kWideString, kIn}},
       kInt32},
      {"GetAworkNotComeDaysByClientCount",
       {{"aLastStartDate", kWideString, kIn},
        {"aLastEndDate", kWideString, kIn},
        {"aShopID", kWideString, kIn}},
       kInt32},
      {"AddIntegral",
       {{"aClientID", kWideString, kIn},
        {"aIntegral", kCurrency, kIn},
        {"oMessage", kWideString, kOut}},
       kBoolean},
      {"UpdatePassword",
       {{"aClientID", kWideString, kIn},
        {"aNewPassword", kWideString, kIn},
        {"oMessage", kWideString, kOut}},
       kBoolean},
      {"UpdateSMSFee",
       {{"aClientID", kWideString, kIn}, {"oMessage", kWideString, kOut}},
       kBoolean},
      {"GetClientOneDay",
       {{"aSatrtDate", kWideString, kIn},
        {"aEndDate", kWideString, kIn},
        {"aShopId", kWideString, kIn},
        {"aClientId", kWideString, kIn}},
       kDataPacket},
      {"GetClientOutPercentage",
       {{"aBeforStartDate", kWideString, kIn},
        {"aBeforEndDate", kWideString, kIn},
        {"aAfterStartDate", kWideString, kIn},
        {"aAfterEndDate", kWideString, kIn},
        {"aShopId", kWideString, kIn}},
       kDataPacket},
      {"GetClientSupplePercentage",
       {{"aBeforStartDate", kWideString, kIn},
        {"aBeforEndDate", kWideString, kIn},
        {"aShopId", kWideString, kIn}},
       kDataPacket},
      {"GetCommemoratebyclientid", {{"aClientId", kWideString, kIn}}, kDataPacket},
      {"SaveCommemorate",
       {{"aDelta", kDataPacket, kIn},
        {"oErrorCount", kInt32, kOut},
        {"oMessage", kWideString, kOut}},
       std::nullopt},
      {"DeleteCommemorateByAutoId",
       {{"aAutoId", kWideString, kIn}, {"oMessage", kWideString, kOut}},
       kBoolean},
      {"GetCommemoratebyDate",
       {{"aStartDate", kWideString, kIn}, {"aEndDate", kWideString, kIn}},
       kDataPacket},
      {"GetAwokeCommemoratebyDate",
       {{"aStartDate", kWideString, kIn}, {"aEndDate", kWideString, kIn}},
       kDataPacket},
      {"GetClientMaturebyDate",
       {{"aStartDate", kWideString, kIn}, {"aEndDate", kWideString, kIn}},
       kDataPacket},
      {"GetAwokeClientMaturebyDate",
       {{"aStartDate", kWideString, kIn}, {"aEndDate", kWideString, kIn}},
       kDataPacket},
      {"GetVClientConsumeIsShopID",
       {{"aStartDate", kWideString, kIn},
        {"aEndDate", kWideString, kIn},
        {"aShopID", kWideString, kIn}},
       kDataPacket},
      {"GetVClientConsumeNotShopID",
       {{"aStartDate", kWideString, kIn},
        {"aEndDate", kWideString, kIn},
        {"aShopID", kWideString, kIn}},
       kDataPacket},
      {"CheckInternalCardID",
       {{"aCardId", kWideString, kIn}, {"oClientId", kWideString, kOut}},
       kBoolean},
      {"UpdateInternalCardID",
       {{"aClientID", kWideString, kIn},
        {"aCardId", kWideString, kIn},
        {"oMessage", kWideString, kOut}},
       kBoolean},
      {"OnlyIDToMeneySave", {{"ICardContentItems", kStringList, kInOut}}, kBoolean},
      {"GetAllCabinetByShopId", {{"aShopId", kWideString, kIn}}, kDataPacket},
      {"SaveCabinet",
       {{"aDelta", kDataPacket, kIn},
        {"oErrorCount", kInt32, kOut},
        {"oMessage", kWideString, kOut}},
       std::nullopt},
      {"DeleteCabinetByID", {{"aID", kWideString, kIn}, {"oMessage", kWideString, kOut}}, kBoolean},
      {"UpdateClientState",
       {{"aClientID", kWideString, kIn},
        {"aState", kWideString, kIn},
        {"aChangeLog", kDataPacket, kIn},
        {"oMessage", kWideString, kOut},
        {"aPrefix", kWideString, kIn}},
       kBoolean},
      {"GetcClientStateChangeLog",
       {{"aStartDate", kWideString, kIn},
        {"aEndDate", kWideString, kIn},
        {"aShopID", kWideString, kIn},
        {"aClientID", kWideString, kIn}},
       kDataPacket},
      {"GetCanCostMoneyInfo",
       {{"aStartDate", kWideString, kIn},
        {"aEndDate", kWideString, kIn},
        {"aShopID", kWideString, kIn}},
       kDataPacket},
      {"GetCanCostMoneyTotalInfo",
       {{"aStartDate", kWideString, kIn},
        {"aEndDate", kWideString, kIn},
        {"aShopID", kWideString, kIn}},
       kDataPacket},
      {"GetEverySingleDay",
       {{"aStartDate", kWideString, kIn},
        {"aEndDate", kWideString, kIn},
        {"aShopID", kWideString, kIn}},
       kDataPacket},
      {"GetVMenberByTimeDataByShopID",
       {{"aShopID", kWideString, kIn}, {"IsAll", kBoolean, kIn}},
       kDataPacket},
      {"SaveToLoaclData", {{"aDelta", kDataPacket, kIn}, {"aID", kWideString, kIn}}, std::nullopt},
      {"UpdateIntegralByID",
       {{"aID", kWideString, kIn}, {"oMessage", kWideString, kOut}},
       kBoolean},
      {"UpdateAllIntegral", {{"oMessage", kWideString, kOut}}, kBoolean},
      {"GetVTotalDataByShopID", {{"aShopID", kWideString, kIn}}, kDataPacket},
      {"GetMonthFeeDataByShopID", {{"aShopID", kWideString, kIn}}, kDataPacket},
      {"ClientAnaphylaxis", {{"aInputId", kWideString, kIn}}, kDataPacket},
      {"GetClientUseCountByCurDay",
       {{"aClientID", kWideString, kIn},
        {"aStartDate", kWideString, kIn},
        {"aEndDate", kWideString, kIn}},
       kInt32},
      {"GetClientStatisticsInfo",
       {{"aStartDate", kWideString, kIn},
        {"aEndDate", kWideString, kIn},
        {"aShopID", kWideString, kIn}},
       kDataPacket},
      {"GetClientDailyConsumeReport",
       {{"aStartDate", kWideString, kIn},
        {"aEndDate", kWideString, kIn},
        {"aShopID", kWideString, kIn},
        {"aClientId", kWideString, kIn}},
       kDataPacket},
      {"GetClientTimeConsumeReport",
       {{"aStartDate", kWideString, kIn},
        {"aEndDate", kWideString, kIn},
        {"aShopID", kWideString, kIn},
        {"aClientId", kWideString, kIn}},
       kDataPacket},
      {"GetClientControlLogReport", {{"aDayCount", kInt32, kIn}}, kDataPacket},
      {"GetClientMonthSettlement",
       {{"aShopID", kWideString, kIn},
        {"aStartDateTime", kWideString, kIn},
        {"aEndDateTime", kWideString, kIn}},
       kDataPacket},
      {"GetClientIDsByShopID", {{"aShopID", kWideString, kIn}}, kDataPacket},
      {"GetByNameByPhoneByMoveTelByNameABCOrderByShopId",
       {{"aValue", kWideString, kIn}, {"aShopId", kWideString, kIn}},
       kDataPacket},
      {"ModifyClientRebateByCardTypeAndRebateFieldName",
       {{"CardType", kWideString, kIn},
        {"RebateFieldName", kWideString, kIn},
        {"NewRebate", kInt32, kIn},
        {"ShopID", kWideString, kIn},
        {"oMessage", kWideString, kOut}},
       kBoolean},
  };
  // A const reference to the static, so no caller can add, remove or reorder entries after
  // construction.
  return kCatalogue;
}

// Scans the entries in declaration order and stops at the first one whose name equals the argument
// byte for byte. A name differing only in letter case finds nothing.
const MethodSpec* FindClientRuleMethod(std::string_view name) {
  const std::vector<MethodSpec>& catalogue = ClientRuleCatalogue();
  // name is a view captured by value, so the lambda holds only a pointer and length for the length
  // of the scan.
  auto found = std::find_if(catalogue.begin(), catalogue.end(),
                            [name](const MethodSpec& method) { return method.name == name; });
  // The pointer refers into the static vector and stays valid for the program's life. A null
  // result makes CheckDeclaration throw logic_error naming the unknown method, before any command
  // is created.
  return found == catalogue.end() ? nullptr : &*found;
}

}  // namespace tarnwick
