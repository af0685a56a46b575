#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// A small INI document: ordered sections, each an ordered list of raw
// key/value texts. It knows nothing of quoting or value kinds; see
// EncodeText/DecodeText for the settings file's text values.
struct IniSection {
  QString name;
  std::vector<std::pair<QString, QString>> entries;
};

class IniDocument {
 public:
  // Reads UTF-8 text with LF or CRLF line ends and an optional byte-order
  // mark. Blank lines, comments (";" or "#"), lines that are neither a
  // "[section]" nor a "key=value", and keys before the first section are
  // skipped: a damaged line never costs the rest of the file.
  static IniDocument Parse(const QByteArray& utf8);

  // LF line ends, a blank line between sections, no byte-order mark.
  QByteArray Serialize() const;

  // Appends a section, or returns the first one of that name.
  IniSection& Section(const QString& name);
  // The raw value of the first matching section and key; names compare
  // without regard to letter case, as INI readers do.
  std::optional<QString> Value(const QString& section, const QString& key) const;

  const std::vector<IniSection>& sections() const { return sections_; }

 private:
  std::vector<IniSection> sections_;
};

// A text value between double quotes, with each backslash doubled, each
// line feed written as \n and each tab as \t. Any other character,
// double quotes and carriage returns included, stands as it is: the
// reader only looks at the first and last character of the value.
QString EncodeText(const QString& text);

// Undoes EncodeText for a quoted value. An unquoted value is returned as
// it stands. Unknown escapes are kept verbatim.
QString DecodeText(const QString& raw);

// A whole number in plain decimal (an optional sign, digits, in the range
// of int), quoted or not; nullopt for anything else.
std::optional<int> DecodeWholeNumber(const QString& raw);
