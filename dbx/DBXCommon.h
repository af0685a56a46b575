#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "datapacket/Currency.h"
#include "datapacket/DataPacket.h"
#include "dbx/JSONMarshal.h"

// The command layer of a live server connection: a connection creates
// commands; a prepared command exposes its parameters by ordinal; each
// parameter has one value with a setter and a getter per kind.
//
// The operations are virtual so that a test can record the exact order of
// calls a caller makes; the wire implementation lives in dbx/Wire*.

enum class TDBXDataType { kUnknown, kWideString, kInt32, kBoolean, kCurrency, kDataPacket, kJsonValue };
enum class TDBXParameterDirection { kIn, kOut, kInOut, kReturnValue };

// One parameter's value: unassigned, null, or one value of a kind. A getter
// for another kind than the value holds throws EConvertError; so does a
// getter on a null or unassigned value.
class TDBXValue {
 public:
  struct Null {};
  using Storage = std::variant<std::monostate, Null, std::string, int32_t, bool, Currency, DataPacket,
                               std::unique_ptr<nlohmann::json>>;

  virtual ~TDBXValue() = default;

  virtual void SetWideString(const std::string& value);
  virtual std::string GetWideString() const;
  virtual void SetInt32(int32_t value);
  virtual int32_t GetInt32() const;
  virtual void SetBoolean(bool value);
  virtual bool GetBoolean() const;
  virtual void SetAsCurrency(Currency value);
  virtual Currency AsCurrency() const;
  // A DataPacket is copied in (a cheap shared copy); the caller's is untouched.
  virtual void SetAsVariant(const DataPacket& value);
  virtual DataPacket AsVariant() const;
  // Takes ownership of the JSON value.
  virtual void SetJSONValue(std::unique_ptr<nlohmann::json> value);
  // The value keeps ownership; valid until the value is next set.
  virtual const nlohmann::json* GetJSONValue() const;
  virtual void SetNull();
  virtual bool IsNull() const;

  const Storage& Raw() const { return storage_; }
  void Reset() { storage_ = std::monostate{}; }

 private:
  Storage storage_;
};

// Hands out the JSON converters for a parameter's connection.
class TDBXConnectionHandler {
 public:
  virtual ~TDBXConnectionHandler() = default;
  virtual std::unique_ptr<TJSONMarshal> GetJSONMarshaler();
  virtual std::unique_ptr<TJSONUnMarshal> GetJSONUnMarshaler();
};

class TDBXParameter {
 public:
  TDBXParameter(std::string name, int ordinal, TDBXDataType data_type, TDBXParameterDirection direction,
                TDBXConnectionHandler& handler, std::unique_ptr<TDBXValue> value = nullptr);
  virtual ~TDBXParameter() = default;

  const std::string& Name() const { return name_; }
  int Ordinal() const { return ordinal_; }
  TDBXDataType DataType() const { return data_type_; }
  TDBXParameterDirection ParameterDirection() const { return direction_; }
  virtual TDBXValue& Value() { return *value_; }
  virtual TDBXConnectionHandler& ConnectionHandler() { return handler_; }

 private:
  std::string name_;
  int ordinal_;
  TDBXDataType data_type_;
  TDBXParameterDirection direction_;
  TDBXConnectionHandler& handler_;
  std::unique_ptr<TDBXValue> value_;
};

class TDBXParameterList {
 public:
  virtual ~TDBXParameterList() = default;
  int Count() const { return static_cast<int>(parameters_.size()); }
  // Throws EInvalidOperation naming the ordinal when it is out of range.
  virtual TDBXParameter& GetParameterByOrdinal(int ordinal);
  void Add(std::unique_ptr<TDBXParameter> parameter) { parameters_.push_back(std::move(parameter)); }
  void Clear() { parameters_.clear(); }

 private:
  std::vector<std::unique_ptr<TDBXParameter>> parameters_;
};

// A command on a live connection. Set CommandType and Text, Prepare once,
// then set inputs and ExecuteUpdate as often as needed. Destroying a
// command closes it.
class TDBXCommand {
 public:
  virtual ~TDBXCommand();

  virtual void SetCommandType(const std::string& command_type) { command_type_ = command_type; }
  const std::string& CommandType() const { return command_type_; }
  virtual void SetText(const std::string& text) { text_ = text; }
  const std::string& Text() const { return text_; }

  // Asks the server to describe the command's parameters; fills Parameters().
  virtual void Prepare() = 0;
  virtual TDBXParameterList& Parameters() { return parameters_; }
  // One exchange with the server: sends the inputs, fills the outputs and
  // the result. Releases the objects registered by FreeOnExecute first.
  virtual void ExecuteUpdate() = 0;
  // Keeps object alive until the next execution, Close or destruction.
  void FreeOnExecute(std::shared_ptr<void> object) { free_on_execute_.push_back(std::move(object)); }
  // Releases the command (and the server's side of it). Safe to call twice.
  virtual void Close() { ReleaseFreeOnExecute(); }

 protected:
  void ReleaseFreeOnExecute() { free_on_execute_.clear(); }

 private:
  std::string command_type_;
  std::string text_;
  TDBXParameterList parameters_;
  std::vector<std::shared_ptr<void>> free_on_execute_;
};

// A live server connection. Not owned by the commands made on it; it must
// outlive them.
class TDBXConnection {
 public:
  virtual ~TDBXConnection() = default;
  virtual std::unique_ptr<TDBXCommand> CreateCommand() = 0;
};
