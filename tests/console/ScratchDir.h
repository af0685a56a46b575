/*
 * Gives each test a private folder created under the system temporary directory. It makes the
 * folder's "work" subfolder the current directory and points XDG_CONFIG_HOME and XDG_CONFIG_DIRS
 * at its "config" and "system" subfolders. The constructor records the previous working directory
 * and both variables before changing anything, and the destructor puts them back and deletes the
 * whole tree, ignoring removal errors. While an instance lives, relative paths given to Write and
 * Read land in the work folder. Copying is disabled so that only one destructor undoes the
 * changes.
 */
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

// A fresh folder for one test: the process works inside it, and the XDG
// configuration variables point into it, so no test sees the machine's
// own settings. Everything is put back and removed afterwards.
class ScratchDir {
 public:
  ScratchDir() : old_cwd_(std::filesystem::current_path()) {
    // mkdtemp rewrites the trailing six X characters in place, so the string's own writable buffer
    // is passed and afterwards holds the created folder's name.
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    // Saving comes before setenv so that a variable that was unset before the test is unset again
    // afterwards, rather than left empty.
    Save("XDG_CONFIG_HOME", old_home_);
    Save("XDG_CONFIG_DIRS", old_dirs_);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root_ / "system").c_str(), 1);
    std::filesystem::create_directories(root_ / "work");
    std::filesystem::current_path(root_ / "work");
  }
  ~ScratchDir() {
    // The working directory is restored first because the current directory lies inside the tree
    // that is removed below.
    std::filesystem::current_path(old_cwd_);
    Restore("XDG_CONFIG_HOME", old_home_);
    Restore("XDG_CONFIG_DIRS", old_dirs_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path work() const { return root_ / "work"; }
  std::filesystem::path user_config() const { return root_ / "config" / "tarnwick"; }
  std::filesystem::path system_config() const { return root_ / "system" / "tarnwick"; }

  static void Write(const std::filesystem::path& path, const std::string& content) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of the statement, and write failures
    // are not reported to the caller.
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  static void Save(const char* name, std::optional<std::string>& slot) {
    if (const char* v = std::getenv(name)) slot = v;
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  std::filesystem::path old_cwd_;
  std::filesystem::path root_;
  std::optional<std::string> old_home_;
  std::optional<std::string> old_dirs_;
};
