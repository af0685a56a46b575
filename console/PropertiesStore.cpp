/*
 * Reads and writes a fixed, ordered list of control properties to an INI file through IniDocument.
 * Restore parses the whole file and turns each property's entry into a value of its kind, opening
 * secret texts through the PasswordProtector. Save builds a fresh document from the given values
 * and writes it in one step. Both match values to properties by position in kept_, so the caller's
 * order must follow the property list.
 */
#include "PropertiesStore.h"

#include <QtGlobal>
#include <stdexcept>

#include "AtomicFile.h"
#include "IniText.h"
#include "PasswordProtection.h"

namespace {

// Appended to the component name, giving for example "LabeledEdit1: TcxPropertiesStoreComponent".
constexpr char kSectionSuffix[] = ": TcxPropertiesStoreComponent";

}  // namespace

PropertiesStore::PropertiesStore(std::filesystem::path file, std::vector<Property> kept,
                                 PasswordProtector* protector)
    : file_(std::move(file)), kept_(std::move(kept)), protector_(protector) {}

QString PropertiesStore::SectionName(const Property& p) const {
  return p.component + QLatin1String(kSectionSuffix);
}

std::vector<std::optional<PropertiesStore::Value>> PropertiesStore::Restore() const {
  // Starts as all nullopt, so each early return leaves every property at the caller's value.
  std::vector<std::optional<Value>> values(kept_.size());
  QByteArray bytes;
  try {
    // False from ReadWholeFile means there is no file, which restores nothing.
    if (!ReadWholeFile(file_, bytes)) return values;
  } catch (const std::exception& e) {
    qWarning("Settings not restored: %s", e.what());
    return values;
  }
  const IniDocument doc = IniDocument::Parse(bytes);
  for (size_t i = 0; i < kept_.size(); ++i) {
    const Property& p = kept_[i];
    const std::optional<QString> raw = doc.Value(SectionName(p), p.name);
    if (!raw) continue;
    switch (p.kind) {
      case Kind::kText:
        values[i] = DecodeText(*raw);
        break;
      case Kind::kWholeNumber:
        // A text that DecodeWholeNumber rejects leaves its slot nullopt.
        if (const auto number = DecodeWholeNumber(*raw)) values[i] = *number;
        break;
      case Kind::kSecretText:
        // Without a protector a secret is not restored, not even a clear one.
        if (protector_ == nullptr) break;
        // Unprotect passes an unprefixed value through unchanged, so a clear password written by
        // hand still loads.
        if (auto clear = protector_->Unprotect(DecodeText(*raw))) {
          values[i] = std::move(*clear);
        } else {
          qWarning("The saved %s of %s cannot be decrypted for this user; it keeps its default.",
                   qPrintable(p.name), qPrintable(p.component));
        }
        break;
    }
  }
  return values;
}

void PropertiesStore::Save(const std::vector<Value>& values) const {
  // Checked before anything is built, so a mismatch leaves the old file as it was.
  if (values.size() != kept_.size()) {
    throw std::runtime_error("settings store: " + std::to_string(values.size()) +
                             " values given for " + std::to_string(kept_.size()) + " properties");
  }
  IniDocument doc;
  doc.Section(QStringLiteral("Main"))
      .entries.emplace_back(QStringLiteral("Version"), QStringLiteral("2"));
  for (size_t i = 0; i < kept_.size(); ++i) {
    const Property& p = kept_[i];
    QString raw;
    if (p.kind == Kind::kWholeNumber) {
      const int* number = std::get_if<int>(&values[i]);
      if (number == nullptr) {
        throw std::runtime_error("settings store: " + p.component.toStdString() + "." +
                                 p.name.toStdString() + " must be a whole number");
      }
      raw = QString::number(*number);
    } else {
      const QString* text = std::get_if<QString>(&values[i]);
      if (text == nullptr) {
        throw std::runtime_error("settings store: " + p.component.toStdString() + "." +
                                 p.name.toStdString() + " must be a text");
      }
      if (p.kind == Kind::kSecretText) {
        if (protector_ == nullptr) throw std::runtime_error("settings store: no protector");
        // Protect can throw here, before the write below, so the old file stays.
        raw = EncodeText(protector_->Protect(*text));
      } else {
        raw = EncodeText(*text);
      }
    }
    doc.Section(SectionName(p)).entries.emplace_back(p.name, raw);
  }
  // Reached only after every value was encoded, so no throw above touches the file.
  WriteFileAtomically(file_, doc.Serialize(), 0666, /*apply_umask=*/true);
}
