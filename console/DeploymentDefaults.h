#pragma once

#include <QString>
#include <filesystem>
#include <optional>

#include "ConfigPaths.h"

// The starting values of the connection fields for one deployment, kept
// out of the program: the first of $XDG_CONFIG_HOME/tarnwick/deployment.ini
// and <each of $XDG_CONFIG_DIRS>/tarnwick/deployment.ini that exists.
//
//   [Defaults]
//   HostName=127.0.0.1
//   Port=18888
//   UserName=0123456789abcdef
//   Password=fedcba9876543210
//
// Any key may be absent (nullopt here).
struct DeploymentDefaults {
  std::optional<QString> host_name;
  std::optional<QString> port;
  std::optional<QString> user_name;
  std::optional<QString> password;
  std::filesystem::path source;  // the file read, empty when none was found

  // Never throws: a file that cannot be read is reported through qWarning
  // and the search goes on; malformed lines are skipped.
  static DeploymentDefaults Load(const ConfigPaths& paths);
};
