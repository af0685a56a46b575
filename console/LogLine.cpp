/*
 * Formats a timestamp with the given locale and joins it to a message with one blank.
 */
#include "LogLine.h"

QString FormatLogTime(const QDateTime& when, const QLocale& locale) {
  QString text = locale.toString(when.date(), QLocale::ShortFormat);
  if (when.time() != QTime(0, 0)) {
    text += u' ';
    text += locale.toString(when.time(), QLocale::LongFormat);
  }
  return text;
}

QString FormatLogLine(const QDateTime& when, const QLocale& locale, const QString& message) {
  // The two-string arg substitutes both at once, so a '%' sequence inside the date text is not
  // expanded again.
  return QStringLiteral("%1 %2").arg(FormatLogTime(when, locale), message);
}
