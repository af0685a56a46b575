// The main of the console's GUI test binaries: the real application object
// on Qt's offscreen platform, with the error handler recording.

#include "GuiTestMain.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
RecordingReporter* g_reporter = nullptr;  // owned by the application
}  // namespace

RecordingReporter& Reporter() { return *g_reporter; }

// An exception thrown through Qt's event dispatch skips Qt's own clean-up,
// so the error-handler tests leak by design; Qt's plugins keep
// process-lifetime allocations too.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
  // Test discovery runs the binary without the test environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TarnwickApplication app(argc, argv);
  auto reporter = std::make_unique<RecordingReporter>();
  g_reporter = reporter.get();
  app.SetErrorReporter(std::move(reporter));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
