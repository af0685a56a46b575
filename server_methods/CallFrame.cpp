#include "server_methods/CallFrame.h"

#include <algorithm>
#include <stdexcept>

#include "dbx/Errors.h"

namespace tarnwick::call_frame {
namespace {

std::string FormatDeclaration(std::string_view method, const Declaration& declaration) {
  MethodSpec spec{method, {}, declaration.result};
  for (const DeclaredParam& param : declaration.params) {
    spec.params.push_back({"?", param.kind, param.direction});
  }
  return FormatMethodSpec(spec);
}

bool Matches(const MethodSpec& spec, const Declaration& declaration) {
  if (spec.params.size() != declaration.params.size() || spec.result != declaration.result) {
    return false;
  }
  for (size_t i = 0; i < spec.params.size(); ++i) {
    if (spec.params[i].kind != declaration.params[i].kind ||
        spec.params[i].direction != declaration.params[i].direction) {
      return false;
    }
  }
  return true;
}

// Sets a converter pointer of the proxy for the life of one conversion. The
// guard is declared after the converter it points to, so the pointer is
// emptied before the converter is freed.
template <typename T>
class ConverterInUse {
 public:
  ConverterInUse(T*& slot, T* converter) : slot_(slot) { slot_ = converter; }
  ~ConverterInUse() { slot_ = nullptr; }
  ConverterInUse(const ConverterInUse&) = delete;
  ConverterInUse& operator=(const ConverterInUse&) = delete;

 private:
  T*& slot_;
};

}  // namespace

void CheckDeclaration(std::string_view method, const Declaration& declaration) {
  const MethodSpec* spec = FindClientRuleMethod(method);
  if (spec == nullptr) {
    throw std::logic_error("the proxy declares " + std::string(method) +
                           ", which is not a method of " + std::string(kServerClassName));
  }
  if (!Matches(*spec, declaration)) {
    throw std::logic_error("the proxy declares " + FormatDeclaration(method, declaration) +
                           " but the server declares " + FormatMethodSpec(*spec));
  }
}

TDBXCommand& CommandFor(CallContext& context, std::unique_ptr<TDBXCommand>& field,
                        std::string_view method, const Declaration& declaration) {
  if (field) {
    if (!context.unprepared.empty() &&
        std::find(context.unprepared.begin(), context.unprepared.end(), field.get()) !=
            context.unprepared.end()) {
      throw EInvalidOperation(std::string(kServerClassName) + "." + std::string(method) +
                              " could not be prepared when it was first called on this proxy; "
                              "make a new proxy to try again");
    }
    return *field;
  }
  CheckDeclaration(method, declaration);

  field = context.connection.CreateCommand();
  if (!field) {
    throw EInvalidOperation("the connection made no command for " + std::string(kServerClassName) +
                            "." + std::string(method));
  }
  TDBXCommand& command = *field;
  try {
    command.SetCommandType(std::string(kServerMethodCommandType));
    command.SetText(std::string(kServerClassName) + "." + std::string(method));
    command.Prepare();
  } catch (...) {
    // The command keeps its field (it is freed with the proxy) but is marked
    // so that later calls fail at once instead of running unprepared.
    context.unprepared.push_back(&command);
    throw;
  }
  return command;
}

void SendStringList(CallContext& context, TDBXCommand& command, int ordinal,
                    std::shared_ptr<TStringList>& list) {
  if (!list) {
    internal::ValueAt(command, ordinal).SetNull();
    return;
  }
  std::unique_ptr<TJSONMarshal> marshaller =
      command.Parameters().GetParameterByOrdinal(ordinal).ConnectionHandler().GetJSONMarshaler();
  if (!marshaller) throw EInvalidOperation("the connection handed out no JSON marshaller");
  ConverterInUse<TJSONMarshal> in_use(context.marshal, marshaller.get());
  std::unique_ptr<nlohmann::json> value = context.marshal->Marshal(*list);
  internal::ValueAt(command, ordinal).SetJSONValue(std::move(value));
  // An owning proxy consumes the caller's list once it has been converted.
  if (context.instance_owner) list.reset();
}

void ReceiveStringList(CallContext& context, TDBXCommand& command, int ordinal,
                       std::shared_ptr<TStringList>& list) {
  if (internal::ValueAt(command, ordinal).IsNull()) {
    list.reset();
    return;
  }
  std::unique_ptr<TJSONUnMarshal> unmarshaller =
      command.Parameters().GetParameterByOrdinal(ordinal).ConnectionHandler().GetJSONUnMarshaler();
  if (!unmarshaller) throw EInvalidOperation("the connection handed out no JSON unmarshaller");
  ConverterInUse<TJSONUnMarshal> in_use(context.unmarshal, unmarshaller.get());
  const nlohmann::json* value = internal::ValueAt(command, ordinal).GetJSONValue();
  if (value == nullptr) throw EConvertError("the server sent no JSON value for a string list");
  std::shared_ptr<TStringList> received = context.unmarshal->Unmarshal(*value);
  list = received;
  // The command holds a reference until its next execution, Close or
  // destruction; the caller's reference keeps the list alive beyond that.
  if (context.instance_owner) command.FreeOnExecute(std::move(received));
}

}  // namespace tarnwick::call_frame
