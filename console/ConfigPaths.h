#pragma once

#include <filesystem>
#include <vector>

// Where the console looks for its per-user and system-wide configuration,
// following the XDG base directory rules: $XDG_CONFIG_HOME (default
// ~/.config) and $XDG_CONFIG_DIRS (default /etc/xdg). Relative paths in
// either variable are ignored, as the rules require.
struct ConfigPaths {
  std::filesystem::path config_home;
  std::vector<std::filesystem::path> config_dirs;

  static ConfigPaths FromEnvironment();

  // The console's own folder under config_home: the password key lives here.
  std::filesystem::path UserDir() const { return config_home / "tarnwick"; }
};
