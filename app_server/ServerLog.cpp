/*
 * Logging helpers: LogLine writes each whole line to stderr while holding one function-local
 * mutex, and Printable turns client text into a short single-line form before it is logged.
 */
#include "app_server/ServerLog.h"

#include <cstdio>
#include <mutex>

namespace tarnwick::server {

void LogLine(std::string_view line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

std::string Printable(std::string_view text, size_t max_bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  const bool cut = text.size() > max_bytes;
  if (cut) text = text.substr(0, max_bytes);
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // Bytes below 0x20, DEL and the backslash itself become \xHH; a newline, for example, gives
    // \x0a. Escaping the backslash keeps a client's literal "\x0a" apart from a real escape.
    if (c < 0x20 || c == 0x7f || c == '\\') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (cut) out += "...";
  return out;
}

}  // namespace tarnwick::server
