/*
 * Writes a file by way of a temporary sibling that is filled, given its mode, synced, closed and
 * then renamed over the target, and reads a whole file in fixed-size chunks. TempFile holds the
 * descriptor and the temporary name, so any exception thrown before the rename closes and unlinks
 * the temporary. Release, called after a successful rename, keeps the destructor from unlinking
 * what now bears the target's name. Each failure becomes a runtime_error built by Fail from the
 * path and the strerror text.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path, int err) {
  throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(err));
}

// Owns a descriptor and, until released, the temporary file's name.
class TempFile {
 public:
  explicit TempFile(const std::filesystem::path& target) {
    const std::filesystem::path dir =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // The temporary is hidden and sits in the target's own directory so the rename stays within
    // one filesystem: "conf/a.ini" gives "conf/.a.ini.XXXXXX", and mkostemp fills in the Xs in
    // place.
    name_ = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    fd_ = mkostemp(name_.data(), O_CLOEXEC);
    if (fd_ < 0) Fail("cannot create a temporary file beside", target, errno);
  }
  ~TempFile() {
    if (fd_ >= 0) close(fd_);
    if (!name_.empty()) unlink(name_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  // fd_ becomes -1 so the destructor does not close the descriptor a second time.
  int Close() {
    const int rc = close(fd_);
    fd_ = -1;
    return rc;
  }
  void Release() { name_.clear(); }

 private:
  std::string name_;
  int fd_ = -1;
};

// The umask can only be read by setting it, so it is set to 0 and put back at once.
mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& path, const QByteArray& content, mode_t mode,
                         bool apply_umask) {
  TempFile temp(path);
  const char* data = content.constData();
  qsizetype left = content.size();
  while (left > 0) {
    const ssize_t n = write(temp.fd(), data, static_cast<size_t>(left));
    // An interrupted write is retried; a partial write advances data and shrinks left until every
    // byte is out.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("cannot write", temp.name(), errno);
    data += n;
    left -= n;
  }
  // With the umask applied, mode 0666 and umask 022 give 0644.
  if (fchmod(temp.fd(), apply_umask ? (mode & ~CurrentUmask()) : mode) != 0) {
    Fail("cannot set the permissions of", temp.name(), errno);
  }
  if (fsync(temp.fd()) != 0) Fail("cannot flush", temp.name(), errno);
  if (temp.Close() != 0) Fail("cannot close", temp.name(), errno);
  // If the rename fails, the destructor removes the temporary and the target keeps its old
  // content.
  if (rename(temp.name().c_str(), path.c_str()) != 0) Fail("cannot replace", path, errno);
  temp.Release();
}

bool ReadWholeFile(const std::filesystem::path& path, QByteArray& content) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is reported as false, with content left as it was.
    if (errno == ENOENT) return false;
    Fail("cannot open", path, errno);
  }
  content.clear();
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved first because close may overwrite it.
      const int err = errno;
      close(fd);
      Fail("cannot read", path, err);
    }
    if (n == 0) break;
    content.append(buffer, n);
  }
  close(fd);
  return true;
}
