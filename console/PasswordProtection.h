#pragma once

#include <QString>
#include <array>
#include <filesystem>
#include <optional>

// Keeps the saved password unreadable to anyone but the user who saved it:
// XSalsa20-Poly1305 (libsodium crypto_secretbox) under a random per-user
// key in `key_dir` ("console.key", 32 bytes). The key folder is created
// 0700 and the key file 0600, the file appearing complete or not at all.
//
// Protected form: "sodium:" followed by base64 of nonce + ciphertext.
class PasswordProtector {
 public:
  static constexpr char kPrefix[] = "sodium:";

  // Throws std::runtime_error when libsodium cannot start.
  explicit PasswordProtector(std::filesystem::path key_dir);
  ~PasswordProtector();
  PasswordProtector(const PasswordProtector&) = delete;
  PasswordProtector& operator=(const PasswordProtector&) = delete;

  static bool IsProtected(const QString& stored);

  // Creates the key on first use. Throws std::runtime_error when the key
  // cannot be made or read; nothing is returned in clear then.
  QString Protect(const QString& clear);

  // The clear password, a clear value (one without the prefix) as it
  // stands, or nullopt when a protected value cannot be opened: no key,
  // another user's key, a damaged entry. Never throws.
  std::optional<QString> Unprotect(const QString& stored);

 private:
  using Key = std::array<unsigned char, 32>;
  // Loads the key; creates it first when `create` is true.
  bool LoadKey(bool create);

  std::filesystem::path key_dir_;
  Key key_{};
  bool have_key_ = false;
};
