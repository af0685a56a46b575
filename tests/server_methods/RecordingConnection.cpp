/*
 * Gives tests a connection whose command, parameter list, values and JSON converters each append
 * one line to the connection's CallLog and then hand the call to their base class. Prepare looks
 * up the catalogue entry named in the command text and builds one parameter per catalogue
 * parameter, plus the result, each holding a RecordingValue with the same ordinal. ExecuteUpdate
 * runs the Script hooks and then writes the server's answer into every parameter that is not an
 * input. It writes through base-class members, so the answers themselves never appear in the log.
 * The Script flags make Prepare, ExecuteUpdate or SetJSONValue throw on demand.
 */
#include "tests/server_methods/RecordingConnection.h"

#include "dbx/Errors.h"
#include "server_methods/Catalogue.h"

namespace tarnwick::testing {

// The hook runs before push_back, so while it runs `events` does not yet hold the new event; a
// test can check caller state before the first call is recorded.
void CallLog::Add(std::string event) {
  if (on_event) on_event(event);
  events.push_back(std::move(event));
}

// Answers depend only on the ordinal. For ordinal 3 the server sends "server-3", 703 and true; for
// ordinal 4 it sends "server-4", 704 and false.
std::string ServerText(int ordinal) { return "server-" + std::to_string(ordinal); }
int32_t ServerInt32(int ordinal) { return 700 + ordinal; }
bool ServerBoolean(int ordinal) { return ordinal % 2 != 0; }
DataPacket ServerPacket(int ordinal) {
  return DataPacket::FromBytes("server-packet-" + std::to_string(ordinal));
}

// Unassigned is tested before null, so a packet that is both is logged as "unassigned".
std::string DescribePacket(const DataPacket& packet) {
  if (packet.IsUnassigned()) return "unassigned";
  if (packet.IsNull()) return "null";
  return "packet:" + std::string(packet.Bytes());
}

namespace {

// Each override logs "<operation> <ordinal>", plus the value for setters, and then calls the
// TDBXValue implementation. For example, SetWideString("c1") on ordinal 0 logs "SetWideString 0
// 'c1'".
class RecordingValue : public TDBXValue {
 public:
  RecordingValue(RecordingConnection& connection, int ordinal)
      : connection_(connection), ordinal_(ordinal) {}

  void SetWideString(const std::string& value) override {
    Log("SetWideString", "'" + value + "'");
    TDBXValue::SetWideString(value);
  }
  std::string GetWideString() const override {
    Log("GetWideString");
    return TDBXValue::GetWideString();
  }
  void SetInt32(int32_t value) override {
    Log("SetInt32", std::to_string(value));
    TDBXValue::SetInt32(value);
  }
  int32_t GetInt32() const override {
    Log("GetInt32");
    return TDBXValue::GetInt32();
  }
  void SetBoolean(bool value) override {
    Log("SetBoolean", value ? "true" : "false");
    TDBXValue::SetBoolean(value);
  }
  bool GetBoolean() const override {
    Log("GetBoolean");
    return TDBXValue::GetBoolean();
  }
  void SetAsCurrency(Currency value) override {
    Log("SetAsCurrency", std::to_string(value.Raw()));
    TDBXValue::SetAsCurrency(value);
  }
  Currency AsCurrency() const override {
    Log("AsCurrency");
    return TDBXValue::AsCurrency();
  }
  void SetAsVariant(const DataPacket& value) override {
    Log("SetAsVariant", DescribePacket(value));
    TDBXValue::SetAsVariant(value);
  }
  DataPacket AsVariant() const override {
    Log("AsVariant");
    return TDBXValue::AsVariant();
  }
  void SetJSONValue(std::unique_ptr<nlohmann::json> value) override {
    Log("SetJSONValue", value ? value->dump() : "nullptr");
    // The call is logged before the throw, and the base never receives the value, so a test sees
    // the attempt but nothing is stored.
    if (connection_.script.fail_set_json) throw EConvertError("the test value refuses JSON");
    TDBXValue::SetJSONValue(std::move(value));
  }
  const nlohmann::json* GetJSONValue() const override {
    Log("GetJSONValue");
    // The base reads IsNull itself; that is not a call of the caller's.
    quiet_ = true;
    // The destructor clears quiet_ both on return and when the base throws, so later calls on this
    // value are logged again; quiet_ is mutable because this getter is const.
    struct Restore {
      bool& flag;
      ~Restore() { flag = false; }
    } restore{quiet_};
    return TDBXValue::GetJSONValue();
  }
  void SetNull() override {
    Log("SetNull");
    TDBXValue::SetNull();
  }
  bool IsNull() const override {
    Log("IsNull");
    return TDBXValue::IsNull();
  }

 private:
  // An empty value adds nothing, so getters log just "GetInt32 2", and setters given an empty
  // string log the value part as "''" because quotes are added first.
  void Log(const char* operation, const std::string& value = "") const {
    if (quiet_) return;
    std::string event = std::string(operation) + " " + std::to_string(ordinal_);
    if (!value.empty()) event += " " + value;
    connection_.log.Add(std::move(event));
  }

  RecordingConnection& connection_;
  int ordinal_;
  mutable bool quiet_ = false;
};

// Logs every ordinal lookup the proxy makes; the test server itself looks parameters up through
// the base member, so its own lookups stay out of the log.
class RecordingParameterList : public TDBXParameterList {
 public:
  explicit RecordingParameterList(CallLog& log) : log_(log) {}
  TDBXParameter& GetParameterByOrdinal(int ordinal) override {
    log_.Add("GetParameterByOrdinal " + std::to_string(ordinal));
    return TDBXParameterList::GetParameterByOrdinal(ordinal);
  }

 private:
  CallLog& log_;
};

class RecordingMarshal : public TJSONMarshal {
 public:
  explicit RecordingMarshal(RecordingConnection& connection) : connection_(connection) {}
  ~RecordingMarshal() override {
    // The free hook runs before "FreeMarshaler" is logged, so a test can inspect the proxy's
    // fields while this converter is still being destroyed.
    if (connection_.script.on_marshaller_freed) connection_.script.on_marshaller_freed();
    connection_.log.Add("FreeMarshaler");
  }
  std::unique_ptr<nlohmann::json> Marshal(const TStringList& list) override {
    connection_.log.Add("Marshal");
    // The hook receives this converter, so a test can compare it with the pointer the proxy holds
    // through the test peer during the conversion.
    if (connection_.script.on_marshal) connection_.script.on_marshal(*this);
    return TJSONMarshal::Marshal(list);
  }

 private:
  RecordingConnection& connection_;
};

class RecordingUnMarshal : public TJSONUnMarshal {
 public:
  explicit RecordingUnMarshal(RecordingConnection& connection) : connection_(connection) {}
  ~RecordingUnMarshal() override {
    if (connection_.script.on_unmarshaller_freed) connection_.script.on_unmarshaller_freed();
    connection_.log.Add("FreeUnMarshaler");
  }
  std::unique_ptr<TStringList> Unmarshal(const nlohmann::json& value) override {
    connection_.log.Add("Unmarshal");
    if (connection_.script.on_unmarshal) connection_.script.on_unmarshal(*this);
    return TJSONUnMarshal::Unmarshal(value);
  }

 private:
  RecordingConnection& connection_;
};

// A string list travels as a JSON value. The final return covers values outside the listed
// enumerators, because the switch has no default.
TDBXDataType DataTypeOf(ParamKind kind) {
  switch (kind) {
    case ParamKind::kWideString:
      return TDBXDataType::kWideString;
    case ParamKind::kInt32:
      return TDBXDataType::kInt32;
    case ParamKind::kBoolean:
      return TDBXDataType::kBoolean;
    case ParamKind::kCurrency:
      return TDBXDataType::kCurrency;
    case ParamKind::kDataPacket:
      return TDBXDataType::kDataPacket;
    case ParamKind::kStringList:
      return TDBXDataType::kJsonValue;
  }
  return TDBXDataType::kUnknown;
}

// Writes the server's answer for one output without logging it.
void Answer(TDBXValue& value, ParamKind kind, int ordinal, const Script& script) {
  // Each setter is called with TDBXValue:: qualification, which bypasses RecordingValue's virtual
  // overrides, so the answer is stored but not logged. A currency answer is the raw value equal to
  // the ordinal, so ordinal 2 gives raw 2.
  switch (kind) {
    case ParamKind::kWideString:
      value.TDBXValue::SetWideString(ServerText(ordinal));
      break;
    case ParamKind::kInt32:
      value.TDBXValue::SetInt32(ServerInt32(ordinal));
      break;
    case ParamKind::kBoolean:
      value.TDBXValue::SetBoolean(ServerBoolean(ordinal));
      break;
    case ParamKind::kCurrency:
      value.TDBXValue::SetAsCurrency(Currency::FromRaw(ordinal));
      break;
    case ParamKind::kDataPacket:
      value.TDBXValue::SetAsVariant(ServerPacket(ordinal));
      break;
    case ParamKind::kStringList:
      // With no scripted answer the string-list output is set to null, which the proxy then reads
      // through IsNull.
      if (script.string_list_answer) {
        value.TDBXValue::SetJSONValue(std::make_unique<nlohmann::json>(*script.string_list_answer));
      } else {
        value.TDBXValue::SetNull();
      }
      break;
  }
}

}  // namespace

class RecordingCommand : public TDBXCommand {
 public:
  explicit RecordingCommand(RecordingConnection& connection)
      : connection_(connection), parameters_(connection.log) {}
  // Each command logs "FreeCommand <text>" once, when it is destroyed, so tests can count commands
  // and see the order in which they are freed.
  ~RecordingCommand() override { connection_.log.Add("FreeCommand " + Text()); }

  void SetCommandType(const std::string& command_type) override {
    connection_.log.Add("SetCommandType " + command_type);
    TDBXCommand::SetCommandType(command_type);
  }
  void SetText(const std::string& text) override {
    connection_.log.Add("SetText " + text);
    TDBXCommand::SetText(text);
  }
  void Prepare() override {
    connection_.log.Add("Prepare");
    // Thrown right after "Prepare" is logged and before any parameter exists, so the command stays
    // unprepared.
    if (connection_.script.fail_prepare) throw TDBXError(1, kPrepareError);
    const std::string prefix = std::string(kServerClassName) + ".";
    // Drops the class-name prefix and the dot, then looks the rest up exactly; an unknown name
    // throws error 2.
    spec_ = FindClientRuleMethod(std::string_view(Text()).substr(prefix.size()));
    if (spec_ == nullptr) throw TDBXError(2, "no such method: " + Text());
    // Parameter i is given ordinal i and the catalogue's direction, so ordinals match the method's
    // declared positions, including an output placed between inputs.
    for (size_t i = 0; i < spec_->params.size(); ++i) {
      const ParamSpec& param = spec_->params[i];
      Add(std::string(param.name), static_cast<int>(i), param.kind,
          param.direction == ParamDirection::kIn    ? TDBXParameterDirection::kIn
          : param.direction == ParamDirection::kOut ? TDBXParameterDirection::kOut
                                                    : TDBXParameterDirection::kInOut);
    }
    // The result becomes one more parameter at ResultOrdinal(), with the return-value direction.
    if (spec_->result) {
      Add("ReturnParameter", spec_->ResultOrdinal(), *spec_->result,
          TDBXParameterDirection::kReturnValue);
    }
  }
  TDBXParameterList& Parameters() override {
    connection_.log.Add("Parameters");
    return parameters_;
  }
  void ExecuteUpdate() override {
    connection_.log.Add("ExecuteUpdate");
    // ReleaseFreeOnExecute runs before the hook and before the failure, so it happens even on an
    // execution that then throws.
    ReleaseFreeOnExecute();
    if (connection_.script.on_execute) connection_.script.on_execute();
    // Thrown before any output is written, so after a failed execution the caller has nothing to
    // read back.
    if (connection_.script.fail_execute) throw TDBXError(3, kExecuteError);
    for (int i = 0; i < parameters_.Count(); ++i) {
      TDBXParameter& parameter = parameters_.TDBXParameterList::GetParameterByOrdinal(i);
      if (parameter.ParameterDirection() == TDBXParameterDirection::kIn) continue;
      // Ordinals past the declared parameters can only be the result parameter, so they take the
      // result's kind.
      const ParamKind kind =
          i < static_cast<int>(spec_->params.size()) ? spec_->params[i].kind : *spec_->result;
      Answer(parameter.Value(), kind, i, connection_.script);
    }
  }
  void Close() override {
    connection_.log.Add("Close");
    TDBXCommand::Close();
  }

 private:
  // Every parameter shares the connection's handler, which the friend declaration makes reachable,
  // so string-list conversions get their converters from Handler and are logged.
  void Add(std::string name, int ordinal, ParamKind kind, TDBXParameterDirection direction) {
    parameters_.Add(std::make_unique<TDBXParameter>(
        std::move(name), ordinal, DataTypeOf(kind), direction, connection_.handler_,
        std::make_unique<RecordingValue>(connection_, ordinal)));
  }

  RecordingConnection& connection_;
  RecordingParameterList parameters_;
  const MethodSpec* spec_ = nullptr;
};

// Each call creates a new command; this is the event that shows the proxy creating a command.
std::unique_ptr<TDBXCommand> RecordingConnection::CreateCommand() {
  log.Add("CreateCommand");
  return std::make_unique<RecordingCommand>(*this);
}

// Every request returns a new converter, and its destruction is logged as FreeMarshaler; the
// unmarshaler below works the same way.
std::unique_ptr<TJSONMarshal> RecordingConnection::Handler::GetJSONMarshaler() {
  connection_.log.Add("GetJSONMarshaler");
  return std::make_unique<RecordingMarshal>(connection_);
}

std::unique_ptr<TJSONUnMarshal> RecordingConnection::Handler::GetJSONUnMarshaler() {
  connection_.log.Add("GetJSONUnMarshaler");
  return std::make_unique<RecordingUnMarshal>(connection_);
}

}  // namespace tarnwick::testing
