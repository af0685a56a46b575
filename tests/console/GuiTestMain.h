#pragma once

#include <QString>
#include <vector>

#include "TarnwickApplication.h"

// The error handler's messages in the console's GUI tests, recorded
// instead of shown, so no test ever waits on a modal dialog.
class RecordingReporter : public ErrorReporter {
 public:
  void Report(const QString& message) override { messages.push_back(message); }
  std::vector<QString> messages;
};

// The application's reporter, installed by the shared main (GuiTestMain.cpp).
RecordingReporter& Reporter();
