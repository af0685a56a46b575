/*
 * Builds ConfigPaths from the environment. The config home is $XDG_CONFIG_HOME when it is
 * absolute, else HomeDir's .config, where HomeDir tries an absolute $HOME, then the password
 * database, then "/".
 */
#include "ConfigPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace {

std::filesystem::path HomeDir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return "/";
}

}  // namespace

ConfigPaths ConfigPaths::FromEnvironment() {
  ConfigPaths paths;
  const char* home = std::getenv("XDG_CONFIG_HOME");
  paths.config_home =
      (home != nullptr && home[0] == '/') ? std::filesystem::path(home) : HomeDir() / ".config";

  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  // An unset or empty list falls back to /etc/xdg. Only absolute items are kept, so "/a::b:/c"
  // yields /a and /c.
  std::string_view rest = (dirs != nullptr && dirs[0] != '\0') ? dirs : "/etc/xdg";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view item = rest.substr(0, colon);
    if (!item.empty() && item.front() == '/') paths.config_dirs.emplace_back(item);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return paths;
}
