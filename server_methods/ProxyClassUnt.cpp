/*
 * Implements the client proxy for the server class. Every public method forwards to the private
 * Call template, which wraps the proxy's connection, ownership flag, converter slots and list of
 * failed preparations in a CallContext and hands them to call_frame::Run. Each method passes its
 * own command field, the server method's exact name and its arguments wrapped by In, Out or Var in
 * the server's parameter order. So an argument's position becomes its parameter ordinal, and the
 * C++ return type selects the declared result kind. An empty command field is filled by the frame
 * on that method's next call, and the destructor frees the fields in a fixed order.
 */
#include "server_methods/ProxyClassUnt.h"

#include "server_methods/CallFrame.h"

using tarnwick::call_frame::In;
using tarnwick::call_frame::Out;
using tarnwick::call_frame::Var;

// Passes only the connection to the base constructor. Call later reads FInstanceOwner, which the
// frame uses to decide whether string lists passed to or received from the server are released
// early or handed to a command.
TClientRuleClient::TClientRuleClient(TDBXConnection* ADBXConnection)
    : TDSAdminClient(ADBXConnection) {}

// AInstanceOwner goes to the base constructor. When FInstanceOwner is true, SendStringList resets
// the caller's list after marshalling it, and ReceiveStringList gives the received list to the
// command through FreeOnExecute.
TClientRuleClient::TClientRuleClient(TDBXConnection* ADBXConnection, bool AInstanceOwner)
    : TDSAdminClient(ADBXConnection, AInstanceOwner) {}

// Members would be destroyed in reverse order; the commands are freed in
// declaration order instead.
TClientRuleClient::~TClientRuleClient() {
  // Each reset destroys a command the frame created, and on an empty field it does nothing, so
  // methods never called cost nothing here. A list handed to a command through FreeOnExecute is
  // released when that command is destroyed.
  FGetAllCommand.reset();
  FGetByNamePhoneMoveTelNameABCCommand.reset();
  FGetSMSByNamePhoneMoveTelNameABCCommand.reset();
  FGetVMemberByTimeAllCommand.reset();
  FGetVByShopIDCommand.reset();
  FGetVPageByShopIDCommand.reset();
  FGetVByPhoneCommand.reset();
  FGetByNamePhoneMoveTelCommand.reset();
  FGetVByIDNamePhoneMoveTelCommand.reset();
  FGetVByIDNamePhoneMoveTelOtherShopCommand.reset();
  FGetVBirthDayAwokeCommand.reset();
  FGetVBirthDayAwokeCountCommand.reset();
  FGetAWokeVBirthDayAwokeCountCommand.reset();
  FGetByIDCommand.reset();
  FGetVByIDCommand.reset();
  FGetVVisitCountCommand.reset();
  FGetVByBetweenDateCommand.reset();
  FGetAwokeVByBetweenDateCommand.reset();
  FGetVSupplementCountCommand.reset();
  FGetUnionCourseCommand.reset();
  FGetVCourseByCheckDateCommand.reset();
  FSaveCommand.reset();
  FDeleteByIDCommand.reset();
  FGetMemberByTimeByIDCommand.reset();
  FGetMemberByTimeByIDsCommand.reset();
  FGetMemberByTimeByCheckOutIDCommand.reset();
  FGetVMemberByTimeByIDCommand.reset();
  FGetVMemberAmountCommand.reset();
  FGetCancostmoneyByIDCommand.reset();
  FGetVMemberAmountByIDCommand.reset();
  FGetMemberAmountByIDCommand.reset();
  FDeleteMemberAmountIsZeroCommand.reset();
  FSavePhotoPathCommand.reset();
  FGetHairmassCommand.reset();
  FGetAnaphylaxisCommand.reset();
  FGetGroupByPartCommand.reset();
  FGetGroupByAgeCommand.reset();
  FGetNotComeDaysByClientCommand.reset();
  FGetNotComeDaysByClientCountCommand.reset();
  FGetAworkNotComeDaysByClientCountCommand.reset();
  FAddIntegralCommand.reset();
  FUpdatePasswordCommand.reset();
  FUpdateSMSFeeCommand.reset();
  FGetClientOneDayCommand.reset();
  FGetClientOutPercentageCommand.reset();
  FGetClientSupplePercentageCommand.reset();
  FGetCommemoratebyclientidCommand.reset();
  FSaveCommemorateCommand.reset();
  FDeleteCommemorateByAutoIdCommand.reset();
  FGetCommemoratebyDateCommand.reset();
  FGetAwokeCommemoratebyDateCommand.reset();
  FGetClientMaturebyDateCommand.reset();
  FGetAwokeClientMaturebyDateCommand.reset();
  FGetVClientConsumeIsShopIDCommand.reset();
  FGetVClientConsumeNotShopIDCommand.reset();
  FCheckInternalCardIDCommand.reset();
  FUpdateInternalCardIDCommand.reset();
  FOnlyIDToMeneySaveCommand.reset();
  FGetAllCabinetByShopIdCommand.reset();
  FSaveCabinetCommand.reset();
  FDeleteCabinetByIDCommand.reset();
  FUpdateClientStateCommand.reset();
  FGetcClientStateChangeLogCommand.reset();
  FGetCanCostMoneyInfoCommand.reset();
  FGetCanCostMoneyTotalInfoCommand.reset();
  FGetEverySingleDayCommand.reset();
  FGetVMenberByTimeDataByShopIDCommand.reset();
  FSaveToLoaclDataCommand.reset();
  FUpdateIntegralByIDCommand.reset();
  FUpdateAllIntegralCommand.reset();
  FGetVTotalDataByShopIDCommand.reset();
  FGetMonthFeeDataByShopIDCommand.reset();
  FClientAnaphylaxisCommand.reset();
  FGetClientUseCountByCurDayCommand.reset();
  FGetClientStatisticsInfoCommand.reset();
  FGetClientDailyConsumeReportCommand.reset();
  FGetClientTimeConsumeReportCommand.reset();
  FGetClientControlLogReportCommand.reset();
  FGetClientMonthSettlementCommand.reset();
  FGetClientIDsByShopIDCommand.reset();
  FGetByNameByPhoneByMoveTelByNameABCOrderByShopIdCommand.reset();
  // A field added for a new server method needs its reset in this list too. Otherwise it is freed
  // later by ordinary member destruction, outside the order kept here.
  FModifyClientRebateByCardTypeAndRebateFieldNameCommand.reset();
}

// Defined in this source file, so only the methods below can instantiate it. R is always given
// explicitly, and Args are deduced from the In, Out and Var wrappers, whose static kKind and
// kDirection members form the declaration checked on the first call.
template <typename R, typename... Args>
R TClientRuleClient::Call(std::unique_ptr<TDBXCommand>& command, std::string_view method,
                          const Args&... args) {
  // The initializers follow CallContext's member order: connection, owner flag, marshaller slot,
  // unmarshaller slot, unprepared list. FDBXConnection is dereferenced, so it must point to a live
  // connection for every call. FMarshal and FUnMarshal are bound by reference, so the frame can
  // set them while a list is converted and empty them afterwards.
  tarnwick::call_frame::CallContext context{*FDBXConnection, FInstanceOwner, FMarshal, FUnMarshal,
                                            unprepared_commands_};
  // The context is a temporary that lives only for this call. If the command's first Prepare
  // fails, unprepared_commands_ records it, and every later call of the same method on this proxy
  // throws EInvalidOperation without executing.
  return tarnwick::call_frame::Run<R>(context, command, method, args...);
}

// No arguments, so the declaration's span is empty and the DataPacket result is read from ordinal
// 0, matching the catalogue entry with no parameters.
DataPacket TClientRuleClient::GetAll() { return Call<DataPacket>(FGetAllCommand, "GetAll"); }

// aValue is set at ordinal 0, and the result comes back from ordinal 1.
DataPacket TClientRuleClient::GetByNamePhoneMoveTelNameABC(const std::string& aValue) {
  return Call<DataPacket>(FGetByNamePhoneMoveTelNameABCCommand, "GetByNamePhoneMoveTelNameABC",
                          In(aValue));
}

// aValue and aShopID go at ordinals 0 and 1. Swapping the two In calls would still pass the
// declaration check, because both are WideString, but each value would reach the server in the
// other's place.
DataPacket TClientRuleClient::GetSMSByNamePhoneMoveTelNameABC(const std::string& aValue,
                                                              const std::string& aShopID) {
  return Call<DataPacket>(FGetSMSByNamePhoneMoveTelNameABCCommand,
                          "GetSMSByNamePhoneMoveTelNameABC", In(aValue), In(aShopID));
}

// Another argument-free call, so the result sits at ordinal 0.
DataPacket TClientRuleClient::GetVMemberByTimeAll() {
  return Call<DataPacket>(FGetVMemberByTimeAllCommand, "GetVMemberByTimeAll");
}

// One WideString input at 0, and the DataPacket result at 1.
DataPacket TClientRuleClient::GetVByShopID(const std::string& aShopID) {
  return Call<DataPacket>(FGetVByShopIDCommand, "GetVByShopID", In(aShopID));
}

// In picks its overload from each argument's type, so topCount and nextPageCount become Int32 at 0
// and 1, aShopID becomes WideString at 2, and IsOnlyNormal becomes Boolean at 3. The result is
// read from 4. An argument of another integer type would select the deleted In template and fail
// to compile.
DataPacket TClientRuleClient::GetVPageByShopID(int32_t topCount, int32_t nextPageCount,
                                               const std::string& aShopID, bool IsOnlyNormal) {
  return Call<DataPacket>(FGetVPageByShopIDCommand, "GetVPageByShopID", In(topCount),
                          In(nextPageCount), In(aShopID), In(IsOnlyNormal));
}

DataPacket TClientRuleClient::GetVByPhone(const std::string& aPhone) {
  return Call<DataPacket>(FGetVByPhoneCommand, "GetVByPhone", In(aPhone));
}

// Same shape as GetByNamePhoneMoveTelNameABC: aValue at 0, result at 1.
DataPacket TClientRuleClient::GetByNamePhoneMoveTel(const std::string& aValue) {
  return Call<DataPacket>(FGetByNamePhoneMoveTelCommand, "GetByNamePhoneMoveTel", In(aValue));
}

// Two WideString inputs at 0 and 1, so their order matters as in GetSMSByNamePhoneMoveTelNameABC.
DataPacket TClientRuleClient::GetVByIDNamePhoneMoveTel(const std::string& aValue,
                                                       const std::string& aShopID) {
  return Call<DataPacket>(FGetVByIDNamePhoneMoveTelCommand, "GetVByIDNamePhoneMoveTel", In(aValue),
                          In(aShopID));
}

// IfShowOtherShop is sent as a Boolean at ordinal 2, and the DataPacket result follows at 3.
DataPacket TClientRuleClient::GetVByIDNamePhoneMoveTelOtherShop(const std::string& aValue,
                                                                const std::string& aShopID,
                                                                bool IfShowOtherShop) {
  return Call<DataPacket>(FGetVByIDNamePhoneMoveTelOtherShopCommand,
                          "GetVByIDNamePhoneMoveTelOtherShop", In(aValue), In(aShopID),
                          In(IfShowOtherShop));
}

// Five WideString inputs at ordinals 0 to 4, and the result at 5.
DataPacket TClientRuleClient::GetVBirthDayAwoke(const std::string& aStartMmDd,
                                                const std::string& aEndMmDd,
                                                const std::string& aLunaryStartMmDd,
                                                const std::string& aLunaryEndMmDd,
                                                const std::string& aShopID) {
  return Call<DataPacket>(FGetVBirthDayAwokeCommand, "GetVBirthDayAwoke", In(aStartMmDd),
                          In(aEndMmDd), In(aLunaryStartMmDd), In(aLunaryEndMmDd), In(aShopID));
}

// Same five inputs as GetVBirthDayAwoke, but the int32_t return type makes ResultKind yield Int32,
// which must match this name's catalogue result. The value is read with GetInt32 from ordinal 5.
int32_t TClientRuleClient::GetVBirthDayAwokeCount(const std::string& aStartMmDd,
                                                  const std::string& aEndMmDd,
                                                  const std::string& aLunaryStartMmDd,
                                                  const std::string& aLunaryEndMmDd,
                                                  const std::string& aShopID) {
  return Call<int32_t>(FGetVBirthDayAwokeCountCommand, "GetVBirthDayAwokeCount", In(aStartMmDd),
                       In(aEndMmDd), In(aLunaryStartMmDd), In(aLunaryEndMmDd), In(aShopID));
}

// Its parameter list matches GetVBirthDayAwokeCount exactly. Only the method name and the command
// field differ, so each method prepares and keeps its own command.
int32_t TClientRuleClient::GetAWokeVBirthDayAwokeCount(const std::string& aStartMmDd,
                                                       const std::string& aEndMmDd,
                                                       const std::string& aLunaryStartMmDd,
                                                       const std::string& aLunaryEndMmDd,
                                                       const std::string& aShopID) {
  return Call<int32_t>(FGetAWokeVBirthDayAwokeCountCommand, "GetAWokeVBirthDayAwokeCount",
                       In(aStartMmDd), In(aEndMmDd), In(aLunaryStartMmDd), In(aLunaryEndMmDd),
                       In(aShopID));
}

// aID at 0, and the result at 1.
DataPacket TClientRuleClient::GetByID(const std::string& aID) {
  return Call<DataPacket>(FGetByIDCommand, "GetByID", In(aID));
}

DataPacket TClientRuleClient::GetVByID(const std::string& aID) {
  return Call<DataPacket>(FGetVByIDCommand, "GetVByID", In(aID));
}

// aClientID at 0, and a DataPacket result at 1.
DataPacket TClientRuleClient::GetVVisitCount(const std::string& aClientID) {
  return Call<DataPacket>(FGetVVisitCountCommand, "GetVVisitCount", In(aClientID));
}

// Four WideString inputs at 0 to 3, and the result at 4.
DataPacket TClientRuleClient::GetVByBetweenDate(const std::string& startDate,
                                                const std::string& endDate,
                                                const std::string& aShopId,
                                                const std::string& aClientId) {
  return Call<DataPacket>(FGetVByBetweenDateCommand, "GetVByBetweenDate", In(startDate),
                          In(endDate), In(aShopId), In(aClientId));
}

// aShopId comes first here, unlike GetVByBetweenDate. aConsumeCount is the Int32 at ordinal 3, and
// the result is read from 4.
DataPacket TClientRuleClient::GetAwokeVByBetweenDate(const std::string& aShopId,
                                                     const std::string& aStartDate,
                                                     const std::string& aEndDate,
                                                     int32_t aConsumeCount) {
  return Call<DataPacket>(FGetAwokeVByBetweenDateCommand, "GetAwokeVByBetweenDate", In(aShopId),
                          In(aStartDate), In(aEndDate), In(aConsumeCount));
}

DataPacket TClientRuleClient::GetVSupplementCount(const std::string& aClientID) {
  return Call<DataPacket>(FGetVSupplementCountCommand, "GetVSupplementCount", In(aClientID));
}

// Three inputs at 0 to 2, and the DataPacket result at 3.
DataPacket TClientRuleClient::GetUnionCourse(const std::string& aStartDate,
                                             const std::string& aEndDate, const std::string& aID) {
  return Call<DataPacket>(FGetUnionCourseCommand, "GetUnionCourse", In(aStartDate), In(aEndDate),
                          In(aID));
}

DataPacket TClientRuleClient::GetVCourseByCheckDate(const std::string& aStartDate,
                                                    const std::string& aEndDate,
                                                    const std::string& aID) {
  return Call<DataPacket>(FGetVCourseByCheckDateCommand, "GetVCourseByCheckDate", In(aStartDate),
                          In(aEndDate), In(aID));
}

// Call<void> gives the declaration no result, so nothing is read after the outputs. The four
// DataPackets are set through SetAsVariant at ordinals 0 to 3. After ExecuteUpdate, oErrorCount is
// read from 4 and oMessage from 5. oMessage is emptied before the command is even looked up, while
// oErrorCount is written only once the server has answered.
void TClientRuleClient::Save(const DataPacket& aDelta, const DataPacket& aDataUpLoadDelta,
                             const DataPacket& aChangeLog, const DataPacket& aCardMangerDelta,
                             int32_t& oErrorCount, std::string& oMessage) {
  Call<void>(FSaveCommand, "Save", In(aDelta), In(aDataUpLoadDelta), In(aChangeLog),
             In(aCardMangerDelta), Out(oErrorCount), Out(oMessage));
}

// oMessage is the out at ordinal 1, and the Boolean result is at 2. The message is cleared first,
// even if the call then throws.
bool TClientRuleClient::DeleteByID(const std::string& aID, std::string& oMessage) {
  return Call<bool>(FDeleteByIDCommand, "DeleteByID", In(aID), Out(oMessage));
}

DataPacket TClientRuleClient::GetMemberByTimeByID(const std::string& aID) {
  return Call<DataPacket>(FGetMemberByTimeByIDCommand, "GetMemberByTimeByID", In(aID));
}

// One WideString input at 0 whatever its content, and the result at 1.
DataPacket TClientRuleClient::GetMemberByTimeByIDs(const std::string& aIDs) {
  return Call<DataPacket>(FGetMemberByTimeByIDsCommand, "GetMemberByTimeByIDs", In(aIDs));
}

DataPacket TClientRuleClient::GetMemberByTimeByCheckOutID(const std::string& aID) {
  return Call<DataPacket>(FGetMemberByTimeByCheckOutIDCommand, "GetMemberByTimeByCheckOutID",
                          In(aID));
}

DataPacket TClientRuleClient::GetVMemberByTimeByID(const std::string& aID) {
  return Call<DataPacket>(FGetVMemberByTimeByIDCommand, "GetVMemberByTimeByID", In(aID));
}

// No arguments, so the result is read from ordinal 0.
DataPacket TClientRuleClient::GetVMemberAmount() {
  return Call<DataPacket>(FGetVMemberAmountCommand, "GetVMemberAmount");
}

DataPacket TClientRuleClient::GetCancostmoneyByID(const std::string& aID) {
  return Call<DataPacket>(FGetCancostmoneyByIDCommand, "GetCancostmoneyByID", In(aID));
}

DataPacket TClientRuleClient::GetVMemberAmountByID(const std::string& aID) {
  return Call<DataPacket>(FGetVMemberAmountByIDCommand, "GetVMemberAmountByID", In(aID));
}

DataPacket TClientRuleClient::GetMemberAmountByID(const std::string& aID) {
  return Call<DataPacket>(FGetMemberAmountByIDCommand, "GetMemberAmountByID", In(aID));
}

// The only parameter is an out, so nothing is set before ExecuteUpdate. oMessage is read from
// ordinal 0, and the Boolean result from 1.
bool TClientRuleClient::DeleteMemberAmountIsZero(std::string& oMessage) {
  return Call<bool>(FDeleteMemberAmountIsZeroCommand, "DeleteMemberAmountIsZero", Out(oMessage));
}

// Two inputs at 0 and 1, then oErrorCount read from 2 and oMessage from 3. There is no result to
// read.
void TClientRuleClient::SavePhotoPath(const std::string& aID, const std::string& aPhotoPath,
                                      int32_t& oErrorCount, std::string& oMessage) {
  Call<void>(FSavePhotoPathCommand, "SavePhotoPath", In(aID), In(aPhotoPath), Out(oErrorCount),
             Out(oMessage));
}

// A bool input at 0, sent as Boolean, and the result at 1.
DataPacket TClientRuleClient::GetHairmass(bool aIsReGet) {
  return Call<DataPacket>(FGetHairmassCommand, "GetHairmass", In(aIsReGet));
}

DataPacket TClientRuleClient::GetAnaphylaxis(bool aIsReGet) {
  return Call<DataPacket>(FGetAnaphylaxisCommand, "GetAnaphylaxis", In(aIsReGet));
}

// Four WideString inputs at 0 to 3, and the result at 4.
DataPacket TClientRuleClient::GetGroupByPart(const std::string& aStartDate,
                                             const std::string& aEndDate, const std::string& aPart,
                                             const std::string& aShopID) {
  return Call<DataPacket>(FGetGroupByPartCommand, "GetGroupByPart", In(aStartDate), In(aEndDate),
                          In(aPart), In(aShopID));
}

DataPacket TClientRuleClient::GetGroupByAge(const std::string& aStartDate,
                                            const std::string& aEndDate,
                                            const std::string& aNowYear,
                                            const std::string& aShopID) {
  return Call<DataPacket>(FGetGroupByAgeCommand, "GetGroupByAge", In(aStartDate), In(aEndDate),
                          In(aNowYear), In(aShopID));
}

DataPacket TClientRuleClient::GetNotComeDaysByClient(const std::string& aLastStartDate,
                                                     const std::string& aLastEndDate,
                                                     const std::string& aShopID) {
  return Call<DataPacket>(FGetNotComeDaysByClientCommand, "GetNotComeDaysByClient",
                          In(aLastStartDate), In(aLastEndDate), In(aShopID));
}

// Three inputs at 0 to 2, and an Int32 result read from 3.
int32_t TClientRuleClient::GetNotComeDaysByClientCount(const std::string& aLastStartDate,
                                                       const std::string& aLastEndDate,
                                                       const std::string& aShopID) {
  return Call<int32_t>(FGetNotComeDaysByClientCountCommand, "GetNotComeDaysByClientCount",
                       In(aLastStartDate), In(aLastEndDate), In(aShopID));
}

// Same inputs as GetNotComeDaysByClientCount, under its own name and command.
int32_t TClientRuleClient::GetAworkNotComeDaysByClientCount(const std::string& aLastStartDate,
                                                            const std::string& aLastEndDate,
                                                            const std::string& aShopID) {
  return Call<int32_t>(FGetAworkNotComeDaysByClientCountCommand, "GetAworkNotComeDaysByClientCount",
                       In(aLastStartDate), In(aLastEndDate), In(aShopID));
}

// aIntegral is passed as Currency and set with SetAsCurrency at ordinal 1. oMessage is read from
// 2, and the Boolean result from 3.
bool TClientRuleClient::AddIntegral(const std::string& aClientID, Currency aIntegral,
                                    std::string& oMessage) {
  return Call<bool>(FAddIntegralCommand, "AddIntegral", In(aClientID), In(aIntegral),
                    Out(oMessage));
}

// Two inputs at 0 and 1, oMessage from 2, and the result from 3.
bool TClientRuleClient::UpdatePassword(const std::string& aClientID,
                                       const std::string& aNewPassword, std::string& oMessage) {
  return Call<bool>(FUpdatePasswordCommand, "UpdatePassword", In(aClientID), In(aNewPassword),
                    Out(oMessage));
}

// aClientID at 0, oMessage from 1, and the Boolean result from 2.
bool TClientRuleClient::UpdateSMSFee(const std::string& aClientID, std::string& oMessage) {
  return Call<bool>(FUpdateSMSFeeCommand, "UpdateSMSFee", In(aClientID), Out(oMessage));
}

DataPacket TClientRuleClient::GetClientOneDay(const std::string& aSatrtDate,
                                              const std::string& aEndDate,
                                              const std::string& aShopId,
                                              const std::string& aClientId) {
  return Call<DataPacket>(FGetClientOneDayCommand, "GetClientOneDay", In(aSatrtDate), In(aEndDate),
                          In(aShopId), In(aClientId));
}

// Five WideString inputs at 0 to 4, and the result at 5.
DataPacket TClientRuleClient::GetClientOutPercentage(const std::string& aBeforStartDate,
                                                     const std::string& aBeforEndDate,
                                                     const std::string& aAfterStartDate,
                                                     const std::string& aAfterEndDate,
                                                     const std::string& aShopId) {
  return Call<DataPacket>(FGetClientOutPercentageCommand, "GetClientOutPercentage",
                          In(aBeforStartDate), In(aBeforEndDate), In(aAfterStartDate),
                          In(aAfterEndDate), In(aShopId));
}

DataPacket TClientRuleClient::GetClientSupplePercentage(const std::string& aBeforStartDate,
                                                        const std::string& aBeforEndDate,
                                                        const std::string& aShopId) {
  return Call<DataPacket>(FGetClientSupplePercentageCommand, "GetClientSupplePercentage",
                          In(aBeforStartDate), In(aBeforEndDate), In(aShopId));
}

DataPacket TClientRuleClient::GetCommemoratebyclientid(const std::string& aClientId) {
  return Call<DataPacket>(FGetCommemoratebyclientidCommand, "GetCommemoratebyclientid",
                          In(aClientId));
}

// One DataPacket at 0, then oErrorCount from 1 and oMessage from 2. There is no result.
void TClientRuleClient::SaveCommemorate(const DataPacket& aDelta, int32_t& oErrorCount,
                                        std::string& oMessage) {
  Call<void>(FSaveCommemorateCommand, "SaveCommemorate", In(aDelta), Out(oErrorCount),
             Out(oMessage));
}

bool TClientRuleClient::DeleteCommemorateByAutoId(const std::string& aAutoId,
                                                  std::string& oMessage) {
  return Call<bool>(FDeleteCommemorateByAutoIdCommand, "DeleteCommemorateByAutoId", In(aAutoId),
                    Out(oMessage));
}

// Two inputs at 0 and 1, and the result at 2.
DataPacket TClientRuleClient::GetCommemoratebyDate(const std::string& aStartDate,
                                                   const std::string& aEndDate) {
  return Call<DataPacket>(FGetCommemoratebyDateCommand, "GetCommemoratebyDate", In(aStartDate),
                          In(aEndDate));
}

DataPacket TClientRuleClient::GetAwokeCommemoratebyDate(const std::string& aStartDate,
                                                        const std::string& aEndDate) {
  return Call<DataPacket>(FGetAwokeCommemoratebyDateCommand, "GetAwokeCommemoratebyDate",
                          In(aStartDate), In(aEndDate));
}

DataPacket TClientRuleClient::GetClientMaturebyDate(const std::string& aStartDate,
                                                    const std::string& aEndDate) {
  return Call<DataPacket>(FGetClientMaturebyDateCommand, "GetClientMaturebyDate", In(aStartDate),
                          In(aEndDate));
}

DataPacket TClientRuleClient::GetAwokeClientMaturebyDate(const std::string& aStartDate,
                                                         const std::string& aEndDate) {
  return Call<DataPacket>(FGetAwokeClientMaturebyDateCommand, "GetAwokeClientMaturebyDate",
                          In(aStartDate), In(aEndDate));
}

// Three inputs at 0 to 2, and the result at 3. GetVClientConsumeNotShopID below has the same
// shape.
DataPacket TClientRuleClient::GetVClientConsumeIsShopID(const std::string& aStartDate,
                                                        const std::string& aEndDate,
                                                        const std::string& aShopID) {
  return Call<DataPacket>(FGetVClientConsumeIsShopIDCommand, "GetVClientConsumeIsShopID",
                          In(aStartDate), In(aEndDate), In(aShopID));
}

DataPacket TClientRuleClient::GetVClientConsumeNotShopID(const std::string& aStartDate,
                                                         const std::string& aEndDate,
                                                         const std::string& aShopID) {
  return Call<DataPacket>(FGetVClientConsumeNotShopIDCommand, "GetVClientConsumeNotShopID",
                          In(aStartDate), In(aEndDate), In(aShopID));
}

// The out text here is oClientId. It is emptied first and filled from ordinal 1, with the Boolean
// result at 2.
bool TClientRuleClient::CheckInternalCardID(const std::string& aCardId, std::string& oClientId) {
  return Call<bool>(FCheckInternalCardIDCommand, "CheckInternalCardID", In(aCardId),
                    Out(oClientId));
}

// Two inputs at 0 and 1, oMessage from 2, and the result from 3.
bool TClientRuleClient::UpdateInternalCardID(const std::string& aClientID,
                                             const std::string& aCardId, std::string& oMessage) {
  return Call<bool>(FUpdateInternalCardIDCommand, "UpdateInternalCardID", In(aClientID),
                    In(aCardId), Out(oMessage));
}

// The one Var parameter. Before execution the list is marshalled to JSON at ordinal 0, or sent as
// null when the pointer is empty. Afterwards ICardContentItems is replaced by the list
// unmarshalled from ordinal 0, or reset when the server sends null. With FInstanceOwner set, the
// caller's original list is released after marshalling, and the new one is also held by the
// command until its next execution. The Boolean result is read from ordinal 1.
bool TClientRuleClient::OnlyIDToMeneySave(std::shared_ptr<TStringList>& ICardContentItems) {
  return Call<bool>(FOnlyIDToMeneySaveCommand, "OnlyIDToMeneySave", Var(ICardContentItems));
}

DataPacket TClientRuleClient::GetAllCabinetByShopId(const std::string& aShopId) {
  return Call<DataPacket>(FGetAllCabinetByShopIdCommand, "GetAllCabinetByShopId", In(aShopId));
}

// aDelta at 0, oErrorCount from 1 and oMessage from 2, with no result.
void TClientRuleClient::SaveCabinet(const DataPacket& aDelta, int32_t& oErrorCount,
                                    std::string& oMessage) {
  Call<void>(FSaveCabinetCommand, "SaveCabinet", In(aDelta), Out(oErrorCount), Out(oMessage));
}

bool TClientRuleClient::DeleteCabinetByID(const std::string& aID, std::string& oMessage) {
  return Call<bool>(FDeleteCabinetByIDCommand, "DeleteCabinetByID", In(aID), Out(oMessage));
}

// The out sits between inputs: ordinals 0 to 2 are in, oMessage is out at 3, aPrefix is in at 4,
// and the result is at 5. Ordinals 0, 1, 2 and 4 are set before execution and only 3 is read after
// it. So the wrapped arguments must follow the server's order, not a grouping of inputs and
// outputs.
bool TClientRuleClient::UpdateClientState(const std::string& aClientID, const std::string& aState,
                                          const DataPacket& aChangeLog, std::string& oMessage,
                                          const std::string& aPrefix) {
  return Call<bool>(FUpdateClientStateCommand, "UpdateClientState", In(aClientID), In(aState),
                    In(aChangeLog), Out(oMessage), In(aPrefix));
}

// Four WideString inputs at 0 to 3, and the result at 4.
DataPacket TClientRuleClient::GetcClientStateChangeLog(const std::string& aStartDate,
                                                       const std::string& aEndDate,
                                                       const std::string& aShopID,
                                                       const std::string& aClientID) {
  return Call<DataPacket>(FGetcClientStateChangeLogCommand, "GetcClientStateChangeLog",
                          In(aStartDate), In(aEndDate), In(aShopID), In(aClientID));
}

DataPacket TClientRuleClient::GetCanCostMoneyInfo(const std::string& aStartDate,
                                                  const std::string& aEndDate,
                                                  const std::string& aShopID) {
  return Call<DataPacket>(FGetCanCostMoneyInfoCommand, "GetCanCostMoneyInfo", In(aStartDate),
                          In(aEndDate), In(aShopID));
}

DataPacket TClientRuleClient::GetCanCostMoneyTotalInfo(const std::string& aStartDate,
                                                       const std::string& aEndDate,
                                                       const std::string& aShopID) {
  return Call<DataPacket>(FGetCanCostMoneyTotalInfoCommand, "GetCanCostMoneyTotalInfo",
                          In(aStartDate), In(aEndDate), In(aShopID));
}

DataPacket TClientRuleClient::GetEverySingleDay(const std::string& aStartDate,
                                                const std::string& aEndDate,
                                                const std::string& aShopID) {
  return Call<DataPacket>(FGetEverySingleDayCommand, "GetEverySingleDay", In(aStartDate),
                          In(aEndDate), In(aShopID));
}

// aShopID at 0, IsAll as Boolean at 1, and the result at 2.
DataPacket TClientRuleClient::GetVMenberByTimeDataByShopID(const std::string& aShopID, bool IsAll) {
  return Call<DataPacket>(FGetVMenberByTimeDataByShopIDCommand, "GetVMenberByTimeDataByShopID",
                          In(aShopID), In(IsAll));
}

// No outputs and no result, so Run only sets ordinals 0 and 1, executes and returns.
void TClientRuleClient::SaveToLoaclData(const DataPacket& aDelta, const std::string& aID) {
  Call<void>(FSaveToLoaclDataCommand, "SaveToLoaclData", In(aDelta), In(aID));
}

bool TClientRuleClient::UpdateIntegralByID(const std::string& aID, std::string& oMessage) {
  return Call<bool>(FUpdateIntegralByIDCommand, "UpdateIntegralByID", In(aID), Out(oMessage));
}

// Same shape as DeleteMemberAmountIsZero: oMessage from 0, and the result from 1.
bool TClientRuleClient::UpdateAllIntegral(std::string& oMessage) {
  return Call<bool>(FUpdateAllIntegralCommand, "UpdateAllIntegral", Out(oMessage));
}

DataPacket TClientRuleClient::GetVTotalDataByShopID(const std::string& aShopID) {
  return Call<DataPacket>(FGetVTotalDataByShopIDCommand, "GetVTotalDataByShopID", In(aShopID));
}

DataPacket TClientRuleClient::GetMonthFeeDataByShopID(const std::string& aShopID) {
  return Call<DataPacket>(FGetMonthFeeDataByShopIDCommand, "GetMonthFeeDataByShopID", In(aShopID));
}

// aInputId at 0, and the result at 1.
DataPacket TClientRuleClient::ClientAnaphylaxis(const std::string& aInputId) {
  return Call<DataPacket>(FClientAnaphylaxisCommand, "ClientAnaphylaxis", In(aInputId));
}

// aClientID comes first, then the two dates, and the Int32 result is read from ordinal 3.
int32_t TClientRuleClient::GetClientUseCountByCurDay(const std::string& aClientID,
                                                     const std::string& aStartDate,
                                                     const std::string& aEndDate) {
  return Call<int32_t>(FGetClientUseCountByCurDayCommand, "GetClientUseCountByCurDay",
                       In(aClientID), In(aStartDate), In(aEndDate));
}

DataPacket TClientRuleClient::GetClientStatisticsInfo(const std::string& aStartDate,
                                                      const std::string& aEndDate,
                                                      const std::string& aShopID) {
  return Call<DataPacket>(FGetClientStatisticsInfoCommand, "GetClientStatisticsInfo",
                          In(aStartDate), In(aEndDate), In(aShopID));
}

// Four inputs at 0 to 3, and the result at 4. GetClientTimeConsumeReport below has the same shape.
DataPacket TClientRuleClient::GetClientDailyConsumeReport(const std::string& aStartDate,
                                                          const std::string& aEndDate,
                                                          const std::string& aShopID,
                                                          const std::string& aClientId) {
  return Call<DataPacket>(FGetClientDailyConsumeReportCommand, "GetClientDailyConsumeReport",
                          In(aStartDate), In(aEndDate), In(aShopID), In(aClientId));
}

DataPacket TClientRuleClient::GetClientTimeConsumeReport(const std::string& aStartDate,
                                                         const std::string& aEndDate,
                                                         const std::string& aShopID,
                                                         const std::string& aClientId) {
  return Call<DataPacket>(FGetClientTimeConsumeReportCommand, "GetClientTimeConsumeReport",
                          In(aStartDate), In(aEndDate), In(aShopID), In(aClientId));
}

// aDayCount is the only input, an Int32 at 0, and the result is at 1.
DataPacket TClientRuleClient::GetClientControlLogReport(int32_t aDayCount) {
  return Call<DataPacket>(FGetClientControlLogReportCommand, "GetClientControlLogReport",
                          In(aDayCount));
}

// aShopID comes before the two date-time texts, at 0, 1 and 2, and the result is at 3.
DataPacket TClientRuleClient::GetClientMonthSettlement(const std::string& aShopID,
                                                       const std::string& aStartDateTime,
                                                       const std::string& aEndDateTime) {
  return Call<DataPacket>(FGetClientMonthSettlementCommand, "GetClientMonthSettlement", In(aShopID),
                          In(aStartDateTime), In(aEndDateTime));
}

DataPacket TClientRuleClient::GetClientIDsByShopID(const std::string& aShopID) {
  return Call<DataPacket>(FGetClientIDsByShopIDCommand, "GetClientIDsByShopID", In(aShopID));
}

// Two WideString inputs at 0 and 1, and the result at 2.
DataPacket TClientRuleClient::GetByNameByPhoneByMoveTelByNameABCOrderByShopId(
    const std::string& aValue, const std::string& aShopId) {
  return Call<DataPacket>(FGetByNameByPhoneByMoveTelByNameABCOrderByShopIdCommand,
                          "GetByNameByPhoneByMoveTelByNameABCOrderByShopId", In(aValue),
                          In(aShopId));
}

// NewRebate at ordinal 2 is the only Int32 among the four inputs. oMessage is the out at 4, and
// the Boolean result is read from 5.
bool TClientRuleClient::ModifyClientRebateByCardTypeAndRebateFieldName(
    const std::string& CardType, const std::string& RebateFieldName, int32_t NewRebate,
    const std::string& ShopID, std::string& oMessage) {
  return Call<bool>(FModifyClientRebateByCardTypeAndRebateFieldNameCommand,
                    "ModifyClientRebateByCardTypeAndRebateFieldName", In(CardType),
                    In(RebateFieldName), In(NewRebate), In(ShopID), Out(oMessage));
}
