/*
 * Declares the client proxy for the TClientRule server methods, a public method per server method,
 * each paired with its own command field of the same stem. The private Call template takes a
 * command slot, a method name and the inputs, so it is the shared route from a public method to
 * its command; out parameters cannot pass through it and are written by the public method itself.
 * Every command field starts null and is bound to the connection given at construction.
 * unprepared_commands_ holds non-owning pointers into those same fields, which ties each entry to
 * its field's lifetime.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datapacket/Currency.h"
#include "datapacket/DataPacket.h"
#include "dbx/DBXCommon.h"
#include "dbx/DSAdminClient.h"
#include "dbx/StringList.h"

// The client-side proxy of the server class TClientRule: one method per
// server method, each running one prepared "DataSnap.ServerMethod" command
// on the live connection it was made on.
//
// Ownership: the proxy never owns the connection, which must outlive it. It
// owns one command per method, created and prepared on the method's first
// call, reused afterwards, and freed in declaration order by the destructor.
// With AInstanceOwner true (the one-argument constructor), the string list
// handed to OnlyIDToMeneySave is released by the call and the list handed
// back is also held by the command until its next execution.
//
// Failures: nothing is caught. A failure to create, prepare or run a command
// or a server error reaches the caller unchanged. Out texts are emptied on
// entry; an Int32 out is written only after the server has answered. A
// method whose command failed to prepare throws EInvalidOperation on every
// later call on the same proxy.
//
// One thread uses a proxy at a time.
class TClientRuleClient : public TDSAdminClient {
 public:
  // Throws EInvalidOperation when ADBXConnection is null. Sends nothing.
  explicit TClientRuleClient(TDBXConnection* ADBXConnection);
  // The only constructor that accepts false for AInstanceOwner; the list-release behaviour stated
  // for OnlyIDToMeneySave is given for true, so code built on false should not count on it.
  TClientRuleClient(TDBXConnection* ADBXConnection, bool AInstanceOwner);
  // Declared override, so deleting the proxy through a TDSAdminClient pointer still frees every
  // command; a field left null because its method was never called costs nothing to free.
  ~TClientRuleClient() override;

  // Takes no inputs, so a first call on a proxy only adds the cost of creating and preparing the
  // command; later calls reuse the prepared one.
  DataPacket GetAll();
  // GetByNamePhoneMoveTel and GetByNameByPhoneByMoveTelByNameABCOrderByShopId look alike but each
  // has its own command, so preparing one never prepares the others.
  DataPacket GetByNamePhoneMoveTelNameABC(const std::string& aValue);
  DataPacket GetSMSByNamePhoneMoveTelNameABC(const std::string& aValue, const std::string& aShopID);
  DataPacket GetVMemberByTimeAll();
  DataPacket GetVByShopID(const std::string& aShopID);
  // The two Int32 counts come first and share a type, so swapping topCount and nextPageCount
  // compiles silently; the shop id and the bool follow.
  DataPacket GetVPageByShopID(int32_t topCount, int32_t nextPageCount, const std::string& aShopID,
                              bool IsOnlyNormal);
  DataPacket GetVByPhone(const std::string& aPhone);
  DataPacket GetByNamePhoneMoveTel(const std::string& aValue);
  DataPacket GetVByIDNamePhoneMoveTel(const std::string& aValue, const std::string& aShopID);
  DataPacket GetVByIDNamePhoneMoveTelOtherShop(const std::string& aValue,
                                               const std::string& aShopID, bool IfShowOtherShop);
  // All five inputs are strings, so swapping the solar and lunar bounds, or a start and an end,
  // compiles without complaint; aShopID always comes last.
  DataPacket GetVBirthDayAwoke(const std::string& aStartMmDd, const std::string& aEndMmDd,
                               const std::string& aLunaryStartMmDd,
                               const std::string& aLunaryEndMmDd, const std::string& aShopID);
  // Same five inputs as GetVBirthDayAwoke but its own command, so counting first does not prepare
  // the list query; each of the three birthday methods is prepared on its own first call.
  int32_t GetVBirthDayAwokeCount(const std::string& aStartMmDd, const std::string& aEndMmDd,
                                 const std::string& aLunaryStartMmDd,
                                 const std::string& aLunaryEndMmDd, const std::string& aShopID);
  // The Int32 comes from the server's answer, so a failed run throws instead of handing back a
  // count such as zero.
  int32_t GetAWokeVBirthDayAwokeCount(const std::string& aStartMmDd, const std::string& aEndMmDd,
                                      const std::string& aLunaryStartMmDd,
                                      const std::string& aLunaryEndMmDd,
                                      const std::string& aShopID);
  // GetByID and GetVByID take one id each yet run different server methods through separate
  // commands.
  DataPacket GetByID(const std::string& aID);
  DataPacket GetVByID(const std::string& aID);
  DataPacket GetVVisitCount(const std::string& aClientID);
  // Dates travel as plain strings; this signature enforces no format, so the text must already be
  // in the form the server parses.
  DataPacket GetVByBetweenDate(const std::string& startDate, const std::string& endDate,
                               const std::string& aShopId, const std::string& aClientId);
  // Parameter order differs from GetVByBetweenDate: the shop id comes first, then the two dates,
  // then an Int32 count.
  DataPacket GetAwokeVByBetweenDate(const std::string& aShopId, const std::string& aStartDate,
                                    const std::string& aEndDate, int32_t aConsumeCount);
  DataPacket GetVSupplementCount(const std::string& aClientID);
  DataPacket GetUnionCourse(const std::string& aStartDate, const std::string& aEndDate,
                            const std::string& aID);
  DataPacket GetVCourseByCheckDate(const std::string& aStartDate, const std::string& aEndDate,
                                   const std::string& aID);
  // oMessage is emptied on entry, while oErrorCount is written only after the server answers; a
  // caller that passes oErrorCount as 7 and sees the call throw still reads 7 there, beside an
  // empty oMessage.
  void Save(const DataPacket& aDelta, const DataPacket& aDataUpLoadDelta,
            const DataPacket& aChangeLog, const DataPacket& aCardMangerDelta, int32_t& oErrorCount,
            std::string& oMessage);
  // The bool is the server's answer; because oMessage is cleared first, after a throw it is empty,
  // never a stale message from an earlier call.
  bool DeleteByID(const std::string& aID, std::string& oMessage);
  DataPacket GetMemberByTimeByID(const std::string& aID);
  DataPacket GetMemberByTimeByIDs(const std::string& aIDs);
  DataPacket GetMemberByTimeByCheckOutID(const std::string& aID);
  DataPacket GetVMemberByTimeByID(const std::string& aID);
  DataPacket GetVMemberAmount();
  DataPacket GetCancostmoneyByID(const std::string& aID);
  DataPacket GetVMemberAmountByID(const std::string& aID);
  DataPacket GetMemberAmountByID(const std::string& aID);
  bool DeleteMemberAmountIsZero(std::string& oMessage);
  // Same out timing as Save: if the call throws, oErrorCount keeps whatever the caller put in it.
  void SavePhotoPath(const std::string& aID, const std::string& aPhotoPath, int32_t& oErrorCount,
                     std::string& oMessage);
  // aIsReGet is only sent to the server; the proxy's fields are commands and pointers, with no
  // cached packet of its own to refresh.
  DataPacket GetHairmass(bool aIsReGet);
  DataPacket GetAnaphylaxis(bool aIsReGet);
  DataPacket GetGroupByPart(const std::string& aStartDate, const std::string& aEndDate,
                            const std::string& aPart, const std::string& aShopID);
  DataPacket GetGroupByAge(const std::string& aStartDate, const std::string& aEndDate,
                           const std::string& aNowYear, const std::string& aShopID);
  DataPacket GetNotComeDaysByClient(const std::string& aLastStartDate,
                                    const std::string& aLastEndDate, const std::string& aShopID);
  // Shares GetNotComeDaysByClient's inputs but prepares its own command;
  // GetAworkNotComeDaysByClientCount is a third, separate one.
  int32_t GetNotComeDaysByClientCount(const std::string& aLastStartDate,
                                      const std::string& aLastEndDate, const std::string& aShopID);
  int32_t GetAworkNotComeDaysByClientCount(const std::string& aLastStartDate,
                                           const std::string& aLastEndDate,
                                           const std::string& aShopID);
  // aIntegral is taken by value as Currency, so callers holding another numeric type convert
  // before the call.
  bool AddIntegral(const std::string& aClientID, Currency aIntegral, std::string& oMessage);
  bool UpdatePassword(const std::string& aClientID, const std::string& aNewPassword,
                      std::string& oMessage);
  bool UpdateSMSFee(const std::string& aClientID, std::string& oMessage);
  DataPacket GetClientOneDay(const std::string& aSatrtDate, const std::string& aEndDate,
                             const std::string& aShopId, const std::string& aClientId);
  DataPacket GetClientOutPercentage(const std::string& aBeforStartDate,
                                    const std::string& aBeforEndDate,
                                    const std::string& aAfterStartDate,
                                    const std::string& aAfterEndDate, const std::string& aShopId);
  DataPacket GetClientSupplePercentage(const std::string& aBeforStartDate,
                                       const std::string& aBeforEndDate,
                                       const std::string& aShopId);
  DataPacket GetCommemoratebyclientid(const std::string& aClientId);
  // Out timing matches Save: oMessage empty from entry, oErrorCount untouched until the server
  // answers.
  void SaveCommemorate(const DataPacket& aDelta, int32_t& oErrorCount, std::string& oMessage);
  bool DeleteCommemorateByAutoId(const std::string& aAutoId, std::string& oMessage);
  DataPacket GetCommemoratebyDate(const std::string& aStartDate, const std::string& aEndDate);
  DataPacket GetAwokeCommemoratebyDate(const std::string& aStartDate, const std::string& aEndDate);
  DataPacket GetClientMaturebyDate(const std::string& aStartDate, const std::string& aEndDate);
  DataPacket GetAwokeClientMaturebyDate(const std::string& aStartDate, const std::string& aEndDate);
  DataPacket GetVClientConsumeIsShopID(const std::string& aStartDate, const std::string& aEndDate,
                                       const std::string& aShopID);
  DataPacket GetVClientConsumeNotShopID(const std::string& aStartDate, const std::string& aEndDate,
                                        const std::string& aShopID);
  // oClientId is an out text, so it is emptied on entry; after a throw it stays empty rather than
  // keeping the caller's old id.
  bool CheckInternalCardID(const std::string& aCardId, std::string& oClientId);
  bool UpdateInternalCardID(const std::string& aClientID, const std::string& aCardId,
                            std::string& oMessage);
  // The shared_ptr is taken by non-const reference so the call can replace what the caller holds
  // with the list handed back. Since that list is shared, it stays alive in the caller's pointer
  // even after the command drops its own hold at the next execution; any other pointer kept to the
  // list passed in should not expect the proxy to keep it alive.
  bool OnlyIDToMeneySave(std::shared_ptr<TStringList>& ICardContentItems);
  DataPacket GetAllCabinetByShopId(const std::string& aShopId);
  void SaveCabinet(const DataPacket& aDelta, int32_t& oErrorCount, std::string& oMessage);
  bool DeleteCabinetByID(const std::string& aID, std::string& oMessage);
  // The out text sits between inputs, before aPrefix, so positional order matters here more than
  // in methods whose outs come last.
  bool UpdateClientState(const std::string& aClientID, const std::string& aState,
                         const DataPacket& aChangeLog, std::string& oMessage,
                         const std::string& aPrefix);
  DataPacket GetcClientStateChangeLog(const std::string& aStartDate, const std::string& aEndDate,
                                      const std::string& aShopID, const std::string& aClientID);
  DataPacket GetCanCostMoneyInfo(const std::string& aStartDate, const std::string& aEndDate,
                                 const std::string& aShopID);
  DataPacket GetCanCostMoneyTotalInfo(const std::string& aStartDate, const std::string& aEndDate,
                                      const std::string& aShopID);
  DataPacket GetEverySingleDay(const std::string& aStartDate, const std::string& aEndDate,
                               const std::string& aShopID);
  DataPacket GetVMenberByTimeDataByShopID(const std::string& aShopID, bool IsAll);
  // The only void method with no out parameters: success shows only as the absence of an
  // exception.
  void SaveToLoaclData(const DataPacket& aDelta, const std::string& aID);
  bool UpdateIntegralByID(const std::string& aID, std::string& oMessage);
  bool UpdateAllIntegral(std::string& oMessage);
  DataPacket GetVTotalDataByShopID(const std::string& aShopID);
  DataPacket GetMonthFeeDataByShopID(const std::string& aShopID);
  DataPacket ClientAnaphylaxis(const std::string& aInputId);
  int32_t GetClientUseCountByCurDay(const std::string& aClientID, const std::string& aStartDate,
                                    const std::string& aEndDate);
  DataPacket GetClientStatisticsInfo(const std::string& aStartDate, const std::string& aEndDate,
                                     const std::string& aShopID);
  DataPacket GetClientDailyConsumeReport(const std::string& aStartDate, const std::string& aEndDate,
                                         const std::string& aShopID, const std::string& aClientId);
  DataPacket GetClientTimeConsumeReport(const std::string& aStartDate, const std::string& aEndDate,
                                        const std::string& aShopID, const std::string& aClientId);
  DataPacket GetClientControlLogReport(int32_t aDayCount);
  DataPacket GetClientMonthSettlement(const std::string& aShopID, const std::string& aStartDateTime,
                                      const std::string& aEndDateTime);
  DataPacket GetClientIDsByShopID(const std::string& aShopID);
  DataPacket GetByNameByPhoneByMoveTelByNameABCOrderByShopId(const std::string& aValue,
                                                             const std::string& aShopId);
  // NewRebate is the single Int32 among the string inputs; the out text comes last.
  bool ModifyClientRebateByCardTypeAndRebateFieldName(const std::string& CardType,
                                                      const std::string& RebateFieldName,
                                                      int32_t NewRebate, const std::string& ShopID,
                                                      std::string& oMessage);

 private:
  // Gives the test peer access to the command fields, Call and unprepared_commands_, so renaming
  // or retyping any of them also breaks that class.
  friend class TClientRuleClientTestPeer;

  // Takes the slot as a reference to the unique_ptr, not to the command, so it can fill a
  // still-null slot on first use. Inputs arrive as const references and cannot be written back.
  // method is a non-owning view: pass a literal or other text that outlives the call.
  template <typename R, typename... Args>
  R Call(std::unique_ptr<TDBXCommand>& command, std::string_view method, const Args&... args);

  // In declaration order, which is also the order the destructor frees them.
  std::unique_ptr<TDBXCommand> FGetAllCommand;
  // Like every field below, null until its method's first call and then kept for reuse.
  std::unique_ptr<TDBXCommand> FGetByNamePhoneMoveTelNameABCCommand;
  std::unique_ptr<TDBXCommand> FGetSMSByNamePhoneMoveTelNameABCCommand;
  std::unique_ptr<TDBXCommand> FGetVMemberByTimeAllCommand;
  std::unique_ptr<TDBXCommand> FGetVByShopIDCommand;
  std::unique_ptr<TDBXCommand> FGetVPageByShopIDCommand;
  std::unique_ptr<TDBXCommand> FGetVByPhoneCommand;
  std::unique_ptr<TDBXCommand> FGetByNamePhoneMoveTelCommand;
  std::unique_ptr<TDBXCommand> FGetVByIDNamePhoneMoveTelCommand;
  std::unique_ptr<TDBXCommand> FGetVByIDNamePhoneMoveTelOtherShopCommand;
  // The three birthday fields are separate, so each is created and prepared independently of the
  // others.
  std::unique_ptr<TDBXCommand> FGetVBirthDayAwokeCommand;
  std::unique_ptr<TDBXCommand> FGetVBirthDayAwokeCountCommand;
  std::unique_ptr<TDBXCommand> FGetAWokeVBirthDayAwokeCountCommand;
  std::unique_ptr<TDBXCommand> FGetByIDCommand;
  std::unique_ptr<TDBXCommand> FGetVByIDCommand;
  std::unique_ptr<TDBXCommand> FGetVVisitCountCommand;
  std::unique_ptr<TDBXCommand> FGetVByBetweenDateCommand;
  std::unique_ptr<TDBXCommand> FGetAwokeVByBetweenDateCommand;
  std::unique_ptr<TDBXCommand> FGetVSupplementCountCommand;
  std::unique_ptr<TDBXCommand> FGetUnionCourseCommand;
  std::unique_ptr<TDBXCommand> FGetVCourseByCheckDateCommand;
  std::unique_ptr<TDBXCommand> FSaveCommand;
  std::unique_ptr<TDBXCommand> FDeleteByIDCommand;
  std::unique_ptr<TDBXCommand> FGetMemberByTimeByIDCommand;
  std::unique_ptr<TDBXCommand> FGetMemberByTimeByIDsCommand;
  std::unique_ptr<TDBXCommand> FGetMemberByTimeByCheckOutIDCommand;
  std::unique_ptr<TDBXCommand> FGetVMemberByTimeByIDCommand;
  std::unique_ptr<TDBXCommand> FGetVMemberAmountCommand;
  std::unique_ptr<TDBXCommand> FGetCancostmoneyByIDCommand;
  std::unique_ptr<TDBXCommand> FGetVMemberAmountByIDCommand;
  std::unique_ptr<TDBXCommand> FGetMemberAmountByIDCommand;
  std::unique_ptr<TDBXCommand> FDeleteMemberAmountIsZeroCommand;
  std::unique_ptr<TDBXCommand> FSavePhotoPathCommand;
  std::unique_ptr<TDBXCommand> FGetHairmassCommand;
  std::unique_ptr<TDBXCommand> FGetAnaphylaxisCommand;
  std::unique_ptr<TDBXCommand> FGetGroupByPartCommand;
  std::unique_ptr<TDBXCommand> FGetGroupByAgeCommand;
  std::unique_ptr<TDBXCommand> FGetNotComeDaysByClientCommand;
  std::unique_ptr<TDBXCommand> FGetNotComeDaysByClientCountCommand;
  std::unique_ptr<TDBXCommand> FGetAworkNotComeDaysByClientCountCommand;
  std::unique_ptr<TDBXCommand> FAddIntegralCommand;
  std::unique_ptr<TDBXCommand> FUpdatePasswordCommand;
  std::unique_ptr<TDBXCommand> FUpdateSMSFeeCommand;
  std::unique_ptr<TDBXCommand> FGetClientOneDayCommand;
  std::unique_ptr<TDBXCommand> FGetClientOutPercentageCommand;
  std::unique_ptr<TDBXCommand> FGetClientSupplePercentageCommand;
  std::unique_ptr<TDBXCommand> FGetCommemoratebyclientidCommand;
  std::unique_ptr<TDBXCommand> FSaveCommemorateCommand;
  std::unique_ptr<TDBXCommand> FDeleteCommemorateByAutoIdCommand;
  std::unique_ptr<TDBXCommand> FGetCommemoratebyDateCommand;
  std::unique_ptr<TDBXCommand> FGetAwokeCommemoratebyDateCommand;
  std::unique_ptr<TDBXCommand> FGetClientMaturebyDateCommand;
  std::unique_ptr<TDBXCommand> FGetAwokeClientMaturebyDateCommand;
  std::unique_ptr<TDBXCommand> FGetVClientConsumeIsShopIDCommand;
  std::unique_ptr<TDBXCommand> FGetVClientConsumeNotShopIDCommand;
  std::unique_ptr<TDBXCommand> FCheckInternalCardIDCommand;
  std::unique_ptr<TDBXCommand> FUpdateInternalCardIDCommand;
  // Besides the prepared command, this is where the list handed back stays held between
  // executions, so resetting the field ends that hold.
  std::unique_ptr<TDBXCommand> FOnlyIDToMeneySaveCommand;
  std::unique_ptr<TDBXCommand> FGetAllCabinetByShopIdCommand;
  std::unique_ptr<TDBXCommand> FSaveCabinetCommand;
  std::unique_ptr<TDBXCommand> FDeleteCabinetByIDCommand;
  std::unique_ptr<TDBXCommand> FUpdateClientStateCommand;
  std::unique_ptr<TDBXCommand> FGetcClientStateChangeLogCommand;
  std::unique_ptr<TDBXCommand> FGetCanCostMoneyInfoCommand;
  std::unique_ptr<TDBXCommand> FGetCanCostMoneyTotalInfoCommand;
  std::unique_ptr<TDBXCommand> FGetEverySingleDayCommand;
  std::unique_ptr<TDBXCommand> FGetVMenberByTimeDataByShopIDCommand;
  std::unique_ptr<TDBXCommand> FSaveToLoaclDataCommand;
  std::unique_ptr<TDBXCommand> FUpdateIntegralByIDCommand;
  std::unique_ptr<TDBXCommand> FUpdateAllIntegralCommand;
  std::unique_ptr<TDBXCommand> FGetVTotalDataByShopIDCommand;
  std::unique_ptr<TDBXCommand> FGetMonthFeeDataByShopIDCommand;
  std::unique_ptr<TDBXCommand> FClientAnaphylaxisCommand;
  std::unique_ptr<TDBXCommand> FGetClientUseCountByCurDayCommand;
  std::unique_ptr<TDBXCommand> FGetClientStatisticsInfoCommand;
  std::unique_ptr<TDBXCommand> FGetClientDailyConsumeReportCommand;
  std::unique_ptr<TDBXCommand> FGetClientTimeConsumeReportCommand;
  std::unique_ptr<TDBXCommand> FGetClientControlLogReportCommand;
  std::unique_ptr<TDBXCommand> FGetClientMonthSettlementCommand;
  std::unique_ptr<TDBXCommand> FGetClientIDsByShopIDCommand;
  std::unique_ptr<TDBXCommand> FGetByNameByPhoneByMoveTelByNameABCOrderByShopIdCommand;
  // Last in the list, so freed last; a field for a new method added below it would be freed later
  // still.
  std::unique_ptr<TDBXCommand> FModifyClientRebateByCardTypeAndRebateFieldNameCommand;

  // Raw pointers that own nothing: each entry aliases a command owned by a field above, so an
  // entry must not be dereferenced once its field is reset. Declared after every command field, it
  // is destroyed before them by implicit member destruction, so its pointers never dangle while it
  // is being destroyed.
  std::vector<const TDBXCommand*> unprepared_commands_;
};
