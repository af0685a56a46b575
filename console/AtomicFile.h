#pragma once

#include <QByteArray>
#include <filesystem>

// Replaces `path` with `content` all at once: the bytes go to a fresh
// temporary file in the same directory, are flushed to disk, and the
// temporary file is renamed over `path`. Throws std::runtime_error with
// the path and the system's reason on failure; `path` is then untouched
// and no temporary file is left behind. `mode` is applied before the
// rename (masked by the umask when `apply_umask` is true).
void WriteFileAtomically(const std::filesystem::path& path, const QByteArray& content, mode_t mode,
                         bool apply_umask);

// Reads a whole file. Returns false when it does not exist; throws
// std::runtime_error when it exists but cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, QByteArray& content);
