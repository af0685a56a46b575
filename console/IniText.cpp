/*
 * Parses INI text into ordered sections of raw key/value entries, writes them back, and encodes or
 * decodes the quoted text values and whole numbers kept in them. Parse files each entry under the
 * section that Section finds or appends, so a repeated header, in any letter case, merges into the
 * first section of that name, and Value returns the first matching key. Serialize writes only
 * sections and entries; comments and skipped lines are not kept.
 */
#include "IniText.h"

#include <QList>
#include <QStringView>

namespace {

bool IsQuoted(const QString& raw) {
  return raw.size() >= 2 && raw.front() == u'"' && raw.back() == u'"';
}

}  // namespace

IniDocument IniDocument::Parse(const QByteArray& utf8) {
  QByteArray bytes = utf8;
  // The UTF-8 byte-order mark is stripped before decoding so the first line can still be seen as a
  // header.
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  const QString text = QString::fromUtf8(bytes);

  IniDocument doc;
  IniSection* current = nullptr;
  for (QStringView line : QStringView(text).split(u'\n')) {
    line = line.trimmed();  // also drops the CR of a CRLF line end
    if (line.isEmpty() || line.front() == u';' || line.front() == u'#') continue;
    if (line.front() == u'[') {
      // A header with no closing bracket is skipped, and the keys after it still go to the
      // previous section.
      if (line.back() != u']') continue;
      // The name is trimmed inside the brackets: "[ Defaults ]" names "Defaults".
      current = &doc.Section(line.sliced(1, line.size() - 2).trimmed().toString());
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    // This skips a line with no '=', one that starts with '=', and any key before the first
    // section.
    if (eq <= 0 || current == nullptr) continue;
    const QString key = line.first(eq).trimmed().toString();
    if (key.isEmpty()) continue;
    // A repeated key is kept as a second entry; Value returns the first.
    current->entries.emplace_back(key, line.sliced(eq + 1).trimmed().toString());
  }
  return doc;
}

QByteArray IniDocument::Serialize() const {
  QString out;
  for (size_t i = 0; i < sections_.size(); ++i) {
    if (i > 0) out += u'\n';
    out += QLatin1Char('[') + sections_[i].name + QLatin1String("]\n");
    for (const auto& [key, value] : sections_[i].entries) {
      out += key + QLatin1Char('=') + value + QLatin1Char('\n');
    }
  }
  return out.toUtf8();
}

IniSection& IniDocument::Section(const QString& name) {
  for (IniSection& section : sections_) {
    if (section.name.compare(name, Qt::CaseInsensitive) == 0) return section;
  }
  sections_.push_back(IniSection{name, {}});
  return sections_.back();
}

std::optional<QString> IniDocument::Value(const QString& section, const QString& key) const {
  for (const IniSection& s : sections_) {
    if (s.name.compare(section, Qt::CaseInsensitive) != 0) continue;
    for (const auto& [k, v] : s.entries) {
      if (k.compare(key, Qt::CaseInsensitive) == 0) return v;
    }
    return std::nullopt;  // only the first section of a name counts
  }
  return std::nullopt;
}

QString EncodeText(const QString& text) {
  QString out;
  // The two extra characters are the quotes.
  out.reserve(text.size() + 2);
  out += u'"';
  for (QChar c : text) {
    if (c == u'\\') {
      out += u"\\\\";
    } else if (c == u'\n') {
      out += u"\\n";
    } else if (c == u'\t') {
      out += u"\\t";
    } else {
      out += c;
    }
  }
  out += u'"';
  return out;
}

QString DecodeText(const QString& raw) {
  if (!IsQuoted(raw)) return raw;
  const QStringView inner = QStringView(raw).sliced(1, raw.size() - 2);
  QString out;
  out.reserve(inner.size());
  for (qsizetype i = 0; i < inner.size(); ++i) {
    const QChar c = inner[i];
    // A backslash at the very end has nothing to escape and is kept as it stands.
    if (c != u'\\' || i + 1 == inner.size()) {
      out += c;
      continue;
    }
    const QChar next = inner[i + 1];
    if (next == u'\\') {
      out += u'\\';
    } else if (next == u'n') {
      out += u'\n';
    } else if (next == u't') {
      out += u'\t';
    } else {
      // An unknown escape keeps both characters, so "\q" stays "\q".
      out += c;
      out += next;
    }
    // This steps past the character that the escape consumed.
    ++i;
  }
  return out;
}

std::optional<int> DecodeWholeNumber(const QString& raw) {
  // Quotes are removed first, so "\"42\"" decodes to 42.
  const QString digits = IsQuoted(raw) ? raw.sliced(1, raw.size() - 2) : raw;
  // A space at either end is refused here rather than left to toInt.
  if (digits.isEmpty() || digits.front().isSpace() || digits.back().isSpace()) return std::nullopt;
  bool ok = false;
  const int value = digits.toInt(&ok, 10);
  // Text that is not a base-10 number in the range of int makes toInt report failure.
  if (!ok) return std::nullopt;
  return value;
}
