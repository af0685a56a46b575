/*
 * Carries a command over the wire session. Prepare sends the command type and text, keeps the
 * server's command handle and builds the parameter list from the server's description.
 * ExecuteUpdate converts the in and in-out values into wire values by ordinal and writes the
 * returned outputs back into the matching parameters. The helpers in the anonymous namespace map
 * between wire kinds and the client's types and values. Close releases the server's command
 * through the session's Send, so its answer is read later instead of awaited.
 */
#include "dbx/WireCommand.h"

#include <string>

#include "dbx/Errors.h"

namespace wire = tarnwick::wire;

namespace {

// Kinds with no client type become kUnknown, which Prepare rejects; a string list is carried as
// JSON text.
TDBXDataType DataTypeOf(wire::Kind kind) {
  switch (kind) {
    case wire::KIND_WIDE_STRING:
      return TDBXDataType::kWideString;
    case wire::KIND_INT32:
      return TDBXDataType::kInt32;
    case wire::KIND_BOOLEAN:
      return TDBXDataType::kBoolean;
    case wire::KIND_CURRENCY:
      return TDBXDataType::kCurrency;
    case wire::KIND_DATA_PACKET:
      return TDBXDataType::kDataPacket;
    case wire::KIND_STRING_LIST:
      return TDBXDataType::kJsonValue;
    default:
      return TDBXDataType::kUnknown;
  }
}

// Returns false and leaves out untouched for any direction outside the four known ones.
bool DirectionOf(wire::Direction direction, TDBXParameterDirection& out) {
  switch (direction) {
    case wire::DIRECTION_IN:
      out = TDBXParameterDirection::kIn;
      return true;
    case wire::DIRECTION_OUT:
      out = TDBXParameterDirection::kOut;
      return true;
    case wire::DIRECTION_IN_OUT:
      out = TDBXParameterDirection::kInOut;
      return true;
    case wire::DIRECTION_RETURN:
      out = TDBXParameterDirection::kReturnValue;
      return true;
    default:
      return false;
  }
}

// Only in and in-out values go to the server; out and return values only come back.
bool IsSent(TDBXParameterDirection direction) {
  return direction == TDBXParameterDirection::kIn || direction == TDBXParameterDirection::kInOut;
}

// Sets at most one field of out, and none for an unassigned value.
void ToWire(const TDBXValue::Storage& storage, wire::Value& out) {
  std::visit(
      [&out](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          // Unassigned: no field set; the server says which input is missing.
        } else if constexpr (std::is_same_v<T, TDBXValue::Null>) {
          out.set_null(true);
        } else if constexpr (std::is_same_v<T, std::string>) {
          out.set_wide_string(value);
        } else if constexpr (std::is_same_v<T, int32_t>) {
          out.set_int32(value);
        } else if constexpr (std::is_same_v<T, bool>) {
          out.set_boolean(value);
        } else if constexpr (std::is_same_v<T, Currency>) {
          out.set_currency(value.Raw());
        } else if constexpr (std::is_same_v<T, DataPacket>) {
          // A packet that is neither null nor holding bytes sends no field, like an unassigned
          // value.
          if (value.IsNull()) {
            out.set_null(true);
          } else if (value.HasPacket()) {
            out.set_data_packet(std::string(value.Bytes()));
          }
        } else {
          // Any remaining alternative is used as a pointer to a JSON value: a set one is sent as
          // dumped text, an empty one as null.
          if (value) {
            out.set_json(value->dump());
          } else {
            out.set_null(true);
          }
        }
      },
      storage);
}

void FromWire(const wire::Value& in, TDBXValue& out) {
  switch (in.kind_case()) {
    case wire::Value::kNull:
      out.SetNull();
      break;
    case wire::Value::kWideString:
      out.SetWideString(in.wide_string());
      break;
    case wire::Value::kInt32:
      out.SetInt32(in.int32());
      break;
    case wire::Value::kBoolean:
      out.SetBoolean(in.boolean());
      break;
    case wire::Value::kCurrency:
      out.SetAsCurrency(Currency::FromRaw(in.currency()));
      break;
    case wire::Value::kDataPacket:
      out.SetAsVariant(DataPacket::FromBytes(in.data_packet()));
      break;
    case wire::Value::kJson: {
      // With exceptions off, bad text yields a discarded value instead of a throw, which is turned
      // into EConvertError.
      auto parsed = nlohmann::json::parse(in.json(), nullptr, false);
      if (parsed.is_discarded()) {
        throw EConvertError("the server sent a string list that is not valid JSON");
      }
      out.SetJSONValue(std::make_unique<nlohmann::json>(std::move(parsed)));
      break;
    }
    // No field set: the parameter goes back to unassigned.
    case wire::Value::KIND_NOT_SET:
      out.Reset();
      break;
  }
}

}  // namespace

WireCommand::WireCommand(std::weak_ptr<WireSession> session) : session_(std::move(session)) {}

WireCommand::~WireCommand() {
  try {
    Close();
  } catch (...) {
    // Nothing escapes a destructor (a failed allocation, say).
  }
}

// Turns an expired weak reference into an Exception.
std::shared_ptr<WireSession> WireCommand::LockSession() const {
  auto session = session_.lock();
  if (!session) {
    throw Exception("the command's connection to the server has been closed; connect again");
  }
  return session;
}

void WireCommand::Prepare() {
  auto session = LockSession();
  // Re-preparing first releases the old server handle and clears the old parameters.
  if (prepared_) Close();

  wire::Request request;
  request.mutable_prepare()->set_command_type(CommandType());
  request.mutable_prepare()->set_text(Text());
  const wire::Response response = session->Call(request, wire::Response::kPrepare);
  const wire::PrepareResponse& answer = response.prepare();
  command_handle_ = answer.command_handle();
  // Set before the parameters are checked, so the Close below releases the handle just received.
  prepared_ = true;

  TDBXParameterList& parameters = Parameters();
  parameters.Clear();
  for (int i = 0; i < answer.parameters_size(); ++i) {
    const wire::ParameterDescription& p = answer.parameters(i);
    TDBXParameterDirection direction{};
    const TDBXDataType data_type = DataTypeOf(p.kind());
    // The ordinal must equal its position so that GetParameterByOrdinal(i) finds the i-th
    // description: ordinals 0, 1, 3 are rejected at i = 2.
    if (p.ordinal() != static_cast<uint32_t>(i) || data_type == TDBXDataType::kUnknown ||
        !DirectionOf(p.direction(), direction)) {
      Close();
      throw ETransportError("the server described parameter " + std::to_string(i) + " (\"" +
                            p.name() + "\") of " + Text() +
                            " with an ordinal, kind or direction this client does not know");
    }
    parameters.Add(std::make_unique<TDBXParameter>(p.name(), i, data_type, direction, handler_));
  }
}

void WireCommand::ExecuteUpdate() {
  // Runs before the prepared check, so the objects are released even when execution stops there.
  ReleaseFreeOnExecute();
  if (!prepared_) {
    throw EInvalidOperation("the command " + Text() + " must be prepared before it is executed");
  }
  auto session = LockSession();

  TDBXParameterList& parameters = Parameters();
  wire::Request request;
  wire::ExecuteRequest& execute = *request.mutable_execute();
  execute.set_command_handle(command_handle_);
  for (int i = 0; i < parameters.Count(); ++i) {
    TDBXParameter& parameter = parameters.GetParameterByOrdinal(i);
    if (IsSent(parameter.ParameterDirection())) {
      wire::OrdinalValue& input = *execute.add_inputs();
      input.set_ordinal(static_cast<uint32_t>(i));
      ToWire(parameter.Value().Raw(), *input.mutable_value());
    }
    // An in-out value has already been copied into the request, so resetting it here loses
    // nothing.
    if (parameter.ParameterDirection() != TDBXParameterDirection::kIn) parameter.Value().Reset();
  }

  // An error answer throws TDBXError and leaves the command prepared.
  const wire::Response response = session->Call(request, wire::Response::kExecute);
  for (const wire::OrdinalValue& output : response.execute().outputs()) {
    const int ordinal = static_cast<int>(output.ordinal());
    // The range test comes first, so GetParameterByOrdinal is never given an out-of-range ordinal;
    // outputs stored before a rejected one stay in their parameters.
    if (output.ordinal() >= static_cast<uint32_t>(parameters.Count()) ||
        parameters.GetParameterByOrdinal(ordinal).ParameterDirection() ==
            TDBXParameterDirection::kIn) {
      throw ETransportError("the server answered " + Text() + " with a value for ordinal " +
                            std::to_string(output.ordinal()) +
                            ", which is not an output of the command");
    }
    FromWire(output.value(), parameters.GetParameterByOrdinal(ordinal).Value());
  }
}

void WireCommand::Close() {
  // Runs even when the command is not prepared, so the destructor always drops the parameters.
  ReleaseFreeOnExecute();
  Parameters().Clear();
  if (!prepared_) return;
  // Cleared before anything is sent, so a failed send never leaves the command marked prepared,
  // and a second Close sends nothing.
  prepared_ = false;
  auto session = session_.lock();
  // No request is sent when the session is gone or broken.
  if (!session || !session->Usable()) return;
  wire::Request request;
  request.mutable_close_command()->set_command_handle(command_handle_);
  try {
    // The answer is read and dropped before the session's next answer: the
    // command is gone on this side whatever the server says.
    session->Send(request, wire::Response::kCloseCommand);
  } catch (const ETransportError&) {
    // A broken session holds no commands on the server.
  }
}
