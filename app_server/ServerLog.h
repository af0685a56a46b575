#pragma once

#include <string>
#include <string_view>

namespace tarnwick::server {

// Writes one line to stderr; lines from several threads never interleave.
void LogLine(std::string_view line);

// text with control characters escaped, so a client-chosen name cannot
// forge or split log lines.
std::string Printable(std::string_view text);

}  // namespace tarnwick::server
