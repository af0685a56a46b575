#pragma once

#include <string>
#include <string_view>

namespace tarnwick::server {

// Writes one line to stderr; lines from several threads never interleave.
void LogLine(std::string_view line);

// text with control characters escaped, so a client-chosen name cannot
// forge or split log lines, and cut after max_bytes so it cannot flood them.
std::string Printable(std::string_view text, size_t max_bytes = 200);

}  // namespace tarnwick::server
