#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The date-and-time text of a log line: the locale's short date format, a
// blank and its long time format; the time is left out when it is exactly
// midnight (00:00:00.000).
QString FormatLogTime(const QDateTime& when, const QLocale& locale);

// "<date and time> <message>": the message as given, even when empty.
QString FormatLogLine(const QDateTime& when, const QLocale& locale, const QString& message);
