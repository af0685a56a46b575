#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

class PasswordProtector;

// Keeps chosen control properties in an INI file between runs of the
// program. Layout: "[Main]" with "Version=2", then one section per kept
// property named "<control>: TcxPropertiesStoreComponent" holding the
// property as its key. Texts are quoted (see EncodeText), whole numbers
// plain decimal, UTF-8 throughout.
class PropertiesStore {
 public:
  enum class Kind {
    kText,
    kWholeNumber,
    kSecretText,  // written only in protected form; a clear value is still read
  };
  struct Property {
    QString component;
    QString name;
    Kind kind;
  };
  using Value = std::variant<QString, int>;

  // `protector` must outlive the store when any property is kSecretText.
  PropertiesStore(std::filesystem::path file, std::vector<Property> kept,
                  PasswordProtector* protector);

  // One entry per kept property, in order: its value from the file, or
  // nullopt where the file has no usable entry (missing, malformed, of the
  // wrong kind, a secret that cannot be opened) so the caller keeps its own
  // value. A missing file gives all nullopt. Never throws: a file that
  // cannot be read is reported through qWarning and treated as missing.
  std::vector<std::optional<Value>> Restore() const;

  // Replaces the file's content with the Main section and `values`, one per
  // kept property in order. Throws std::runtime_error (wrong value count or
  // kind, key trouble, disk trouble); the old file is untouched then.
  void Save(const std::vector<Value>& values) const;

  const std::filesystem::path& file() const { return file_; }

 private:
  QString SectionName(const Property& p) const;

  std::filesystem::path file_;
  std::vector<Property> kept_;
  PasswordProtector* protector_;
};
