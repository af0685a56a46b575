/*
 * Looks first in the user's folder, then in each system folder in order, and takes every value
 * from the first file that exists and can be read; later files are not consulted, even for keys
 * that file lacks. A read failure is logged and the search moves on.
 */
#include "DeploymentDefaults.h"

#include <QtGlobal>

#include "AtomicFile.h"
#include "IniText.h"

DeploymentDefaults DeploymentDefaults::Load(const ConfigPaths& paths) {
  std::vector<std::filesystem::path> candidates{paths.UserDir() / "deployment.ini"};
  for (const auto& dir : paths.config_dirs)
    candidates.push_back(dir / "tarnwick" / "deployment.ini");

  DeploymentDefaults defaults;
  for (const auto& candidate : candidates) {
    QByteArray bytes;
    try {
      if (!ReadWholeFile(candidate, bytes)) continue;
    } catch (const std::exception& e) {
      qWarning("Deployment defaults skipped: %s", e.what());
      continue;
    }
    const IniDocument doc = IniDocument::Parse(bytes);
    const QString section = QStringLiteral("Defaults");
    // Each found value passes through DecodeText, so quotes and escapes are removed; an absent key
    // stays nullopt.
    auto read = [&](const char* key) -> std::optional<QString> {
      const auto raw = doc.Value(section, QLatin1String(key));
      if (!raw) return std::nullopt;
      return DecodeText(*raw);
    };
    defaults.host_name = read("HostName");
    defaults.port = read("Port");
    defaults.user_name = read("UserName");
    defaults.password = read("Password");
    defaults.source = candidate;
    break;
  }
  return defaults;
}
