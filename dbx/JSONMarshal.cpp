#include "dbx/JSONMarshal.h"

#include "dbx/Errors.h"

std::unique_ptr<nlohmann::json> TJSONMarshal::Marshal(const TStringList& list) {
  // The list's items become a JSON array of strings in their list order.
  return std::make_unique<nlohmann::json>(list.Items());
}

// Checks the outer array first, then each item. On the first non-string item the partly filled
// list is freed, so ["a", 1] throws naming a number.
std::unique_ptr<TStringList> TJSONUnMarshal::Unmarshal(const nlohmann::json& value) {
  if (!value.is_array()) {
    throw EConvertError("a string list must travel as a JSON array, not " + std::string(value.type_name()));
  }
  auto list = std::make_unique<TStringList>();
  for (const nlohmann::json& item : value) {
    if (!item.is_string()) {
      throw EConvertError("a string list may hold only strings, not " + std::string(item.type_name()));
    }
    list->Add(item.get<std::string>());
  }
  return list;
}
