#pragma once

#include <string>
#include <string_view>

#include "app_server/methods/MethodCall.h"
#include "tarnwick.pb.h"

// Conversions between the values on the wire and those a handler sees.
namespace tarnwick::server {

wire::Kind ToWireKind(ParamKind kind);
wire::Direction ToWireDirection(ParamDirection direction);

// The value sent for one input, checked against the parameter's kind.
// Throws BadParameterError naming the parameter and the method when the
// value is of another kind (an unassigned value counts as one unless the
// kind is a data packet, which carries "unassigned" itself).
ParamValue FromWire(const wire::Value& value, const ParamSpec& param, const MethodSpec& method);

// monostate becomes a Value with no field set.
wire::Value ToWire(const ParamValue& value);

// A string list travels as a JSON array of strings. Throws
// std::invalid_argument for any other JSON, including nested arrays.
StringList ParseStringList(std::string_view json);
std::string StringListToJson(const StringList& list);

}  // namespace tarnwick::server
