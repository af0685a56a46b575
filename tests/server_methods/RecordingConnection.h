#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "dbx/DBXCommon.h"
#include "dbx/JSONMarshal.h"

// A connection whose commands, parameter lists, values and JSON converters
// write every call they receive, in order, to one log, and whose "server"
// answers from the catalogue: Prepare describes the method named in the
// command's text, ExecuteUpdate fills every output and the result with a
// value derived from its ordinal (ServerText, ServerInt32, ...).
namespace tarnwick::testing {

struct CallLog {
  std::vector<std::string> events;
  // Called with each event just before it is recorded.
  std::function<void(const std::string&)> on_event;

  void Add(std::string event);
};

// What the fake server does; tests change it between calls.
struct Script {
  bool fail_prepare = false;
  bool fail_execute = false;
  bool fail_set_json = false;
  // The string-list parameter's answer; nullopt answers null.
  std::optional<nlohmann::json> string_list_answer;
  std::function<void()> on_execute;  // at ExecuteUpdate, before any answer
  std::function<void(const TJSONMarshal&)> on_marshal;
  std::function<void(const TJSONUnMarshal&)> on_unmarshal;
  std::function<void()> on_marshaller_freed;
  std::function<void()> on_unmarshaller_freed;
};

inline constexpr char kPrepareError[] = "prepare refused by the test server";
inline constexpr char kExecuteError[] = "execution refused by the test server";

std::string ServerText(int ordinal);
int32_t ServerInt32(int ordinal);
bool ServerBoolean(int ordinal);
DataPacket ServerPacket(int ordinal);

// "unassigned", "null" or "packet:<bytes>", as the log writes packets.
std::string DescribePacket(const DataPacket& packet);

class RecordingConnection : public TDBXConnection {
 public:
  std::unique_ptr<TDBXCommand> CreateCommand() override;

  CallLog log;
  Script script;

 private:
  class Handler : public TDBXConnectionHandler {
   public:
    explicit Handler(RecordingConnection& connection) : connection_(connection) {}
    std::unique_ptr<TJSONMarshal> GetJSONMarshaler() override;
    std::unique_ptr<TJSONUnMarshal> GetJSONUnMarshaler() override;

   private:
    RecordingConnection& connection_;
  };

  friend class RecordingCommand;
  Handler handler_{*this};
};

}  // namespace tarnwick::testing
