#pragma once

#include <QApplication>
#include <QString>
#include <memory>

// Where the application's default error handler sends the message of an
// exception that escaped an event handler.
class ErrorReporter {
 public:
  virtual ~ErrorReporter() = default;
  virtual void Report(const QString& message) = 0;
};

// Shows the message in a modal message box.
class MessageBoxReporter final : public ErrorReporter {
 public:
  void Report(const QString& message) override;
};

// The application object. Its default error handler catches an exception
// that leaves any event handler or slot, hands the message to the
// reporter, and lets the program go on.
class TarnwickApplication : public QApplication {
  Q_OBJECT

 public:
  // Starts with a MessageBoxReporter.
  TarnwickApplication(int& argc, char** argv);
  ~TarnwickApplication() override;

  // Takes ownership; returns the reporter it replaces.
  std::unique_ptr<ErrorReporter> SetErrorReporter(std::unique_ptr<ErrorReporter> reporter);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void ReportError(const QString& message);

  std::unique_ptr<ErrorReporter> reporter_;
};
