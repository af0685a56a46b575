/*
 * An application object that sends exceptions escaping event delivery to a replaceable
 * ErrorReporter, a message box at first. notify catches any exception from QApplication::notify,
 * reports it and returns false. ReportError falls back to qWarning when no reporter is set or the
 * reporter itself throws.
 */
#include "TarnwickApplication.h"

#include <QMessageBox>
#include <exception>

void MessageBoxReporter::Report(const QString& message) {
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), message);
}

TarnwickApplication::TarnwickApplication(int& argc, char** argv)
    : QApplication(argc, argv), reporter_(std::make_unique<MessageBoxReporter>()) {
  setApplicationName(QStringLiteral("Tarnwick"));
}

TarnwickApplication::~TarnwickApplication() = default;

std::unique_ptr<ErrorReporter> TarnwickApplication::SetErrorReporter(
    std::unique_ptr<ErrorReporter> reporter) {
  // Passing null removes the reporter, so errors then go only to qWarning.
  std::swap(reporter_, reporter);
  return reporter;
}

bool TarnwickApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ReportError(QString::fromUtf8(e.what()));
  } catch (...) {
    ReportError(QStringLiteral("An unknown error occurred."));
  }
  // Reached only after an exception; the event counts as not handled.
  return false;
}

void TarnwickApplication::ReportError(const QString& message) {
  // A reporter that fails must not take the program down with it.
  try {
    if (reporter_) {
      reporter_->Report(message);
      return;
    }
  } catch (...) {
  }
  qWarning("%s", qPrintable(message));
}
