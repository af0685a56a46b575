#pragma once

#include <nlohmann/json.hpp>

#include <memory>

#include "dbx/StringList.h"

// Turns a string list into the JSON value that travels in a string-list
// parameter (an array of strings) and back. One converter serves one
// conversion; a command's connection handler hands out fresh ones.
class TJSONMarshal {
 public:
  virtual ~TJSONMarshal() = default;
  virtual std::unique_ptr<nlohmann::json> Marshal(const TStringList& list);
};

class TJSONUnMarshal {
 public:
  virtual ~TJSONUnMarshal() = default;
  // Throws EConvertError when the value is not an array of strings.
  virtual std::unique_ptr<TStringList> Unmarshal(const nlohmann::json& value);
};
