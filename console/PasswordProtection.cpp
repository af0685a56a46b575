/*
 * Encrypts and decrypts stored passwords with libsodium's secretbox under a per-user 32-byte key
 * kept in a file. LoadKey reads the key into key_ once, creating the file only when Protect asks;
 * Unprotect never creates it and turns every failure into nullopt. A new key file is written as
 * random bytes into a mkostemp temporary file and hard-linked into place, so when another process
 * made the file first its key is read back and used instead. The destructor wipes the key from
 * memory.
 */
#include "PasswordProtection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr char kKeyFileName[] = "console.key";

// errno is passed in as a value, taken at the call, because building the message could change it.
[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path, int err) {
  throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(err));
}

// Reads exactly key.size() bytes; false when the file is absent.
template <typename Key>
bool ReadKeyFile(const std::filesystem::path& path, Key& key) {
  // O_NOFOLLOW makes open fail on a symbolic link, and that error is not ENOENT, so it throws.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    // Only a missing file means there is no key yet; every other open error throws.
    if (errno == ENOENT) return false;
    Fail("cannot open the password key", path, errno);
  }
  size_t got = 0;
  unsigned char extra = 0;
  // Reads in a loop until the buffer is full or read reports end of file or an error; EINTR
  // retries.
  while (got < key.size()) {
    const ssize_t n = read(fd, key.data() + got, key.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // One more readable byte after a full key means the file is too long; a short file fails the
  // size check.
  const bool longer = got == key.size() && read(fd, &extra, 1) > 0;
  close(fd);
  if (got != key.size() || longer) {
    throw std::runtime_error("the password key " + path.string() +
                             " is damaged (it must hold exactly 32 bytes); remove it to make a "
                             "new one, then type the password again");
  }
  return true;
}

template <typename Key>
void CreateKeyFile(const std::filesystem::path& dir, const std::filesystem::path& path, Key& key) {
  std::error_code ec;
  // Errors here are ignored; if a parent is still missing, the mkdir below fails and reports it.
  std::filesystem::create_directories(dir.parent_path(), ec);
  // An existing key folder is accepted as it stands.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) Fail("cannot create", dir, errno);

  // Write a private temporary file, then link it into place: the key file
  // appears complete or not at all, and a racing process's key wins.
  std::string temp = (dir / ".console.key.XXXXXX").string();
  const int fd = mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) Fail("cannot create a key file in", dir, errno);
  // The key is filled before writing, so key_ already holds the new key once the link succeeds.
  randombytes_buf(key.data(), key.size());
  size_t put = 0;
  int err = 0;
  while (put < key.size()) {
    const ssize_t n = write(fd, key.data() + put, key.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    put += static_cast<size_t>(n);
  }
  // Only the first error is kept; fsync makes the bytes durable before the link publishes the
  // file.
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  // Unlike rename, link fails with EEXIST when the key file already exists, so an existing key is
  // never replaced.
  if (err == 0 && link(temp.c_str(), path.c_str()) != 0) err = errno;
  // The temporary name goes in every case; after a successful link the key file still holds the
  // data.
  unlink(temp.c_str());
  // Another process created the key first: its key overwrites the random one so both use the same
  // key.
  if (err == EEXIST) {
    ReadKeyFile(path, key);
    return;
  }
  if (err != 0) Fail("cannot create the password key", path, err);
}

}  // namespace

PasswordProtector::PasswordProtector(std::filesystem::path key_dir) : key_dir_(std::move(key_dir)) {
  // A negative result is failure; a repeat initialisation returns 1 and is accepted.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

PasswordProtector::~PasswordProtector() { sodium_memzero(key_.data(), key_.size()); }

bool PasswordProtector::IsProtected(const QString& stored) {
  return stored.startsWith(QLatin1String(kPrefix));
}

bool PasswordProtector::LoadKey(bool create) {
  // The key is read from disk at most once per object; later calls reuse key_.
  if (have_key_) return true;
  const std::filesystem::path path = key_dir_ / kKeyFileName;
  if (!ReadKeyFile(path, key_)) {
    if (!create) return false;
    CreateKeyFile(key_dir_, path, key_);
  }
  have_key_ = true;
  return true;
}

QString PasswordProtector::Protect(const QString& clear) {
  LoadKey(/*create=*/true);
  const QByteArray message = clear.toUtf8();
  // Layout is nonce, then MAC and ciphertext: a 5-byte UTF-8 password gives 24 + 16 + 5 = 45
  // bytes.
  QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(box.data());
  // A fresh random nonce per call, so the same password is stored differently each time.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(message.constData()),
                        static_cast<unsigned long long>(message.size()), nonce, key_.data());
  return QLatin1String(kPrefix) + QString::fromLatin1(box.toBase64());
}

std::optional<QString> PasswordProtector::Unprotect(const QString& stored) {
  if (!IsProtected(stored)) return stored;
  try {
    // create=false keeps decryption from making a key, and a damaged key file becomes nullopt
    // rather than an exception.
    if (!LoadKey(/*create=*/false)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // The prefix is cut off first; a malformed base64 body makes the optional empty instead of
  // yielding partial bytes.
  const auto decoded = QByteArray::fromBase64Encoding(
      stored.sliced(static_cast<qsizetype>(std::strlen(kPrefix))).toLatin1(),
      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  const QByteArray& box = *decoded;
  constexpr qsizetype kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  // Anything shorter than nonce plus MAC cannot be a box; exactly 40 bytes opens to an empty
  // password.
  if (box.size() < kOverhead) return std::nullopt;
  QByteArray message(box.size() - kOverhead, '\0');
  const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
  // open_easy verifies the MAC first and returns non-zero for a wrong key or altered bytes.
  if (crypto_secretbox_open_easy(
          reinterpret_cast<unsigned char*>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
          static_cast<unsigned long long>(box.size() - crypto_secretbox_NONCEBYTES), nonce,
          key_.data()) != 0) {
    return std::nullopt;
  }
  return QString::fromUtf8(message);
}
