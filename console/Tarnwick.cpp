// The console's start-up: the application, its one window, the message
// loop. Settings are restored when the window is made and saved when it is
// destroyed, so every way of ending (closing the window, the session
// ending, SIGTERM, SIGINT) goes through the same close.

#include <QSessionManager>
#include <cstdio>
#include <exception>

#include "TarnwickApplication.h"
#include "TerminationSignals.h"
#include "Unit5.h"

int main(int argc, char** argv) {
  try {
    TarnwickApplication application(argc, argv);
    TerminationSignals termination;

    // A parentless top-level window has its own task-bar entry.
    TForm5 Form5;
    QObject::connect(&termination, &TerminationSignals::Requested, &Form5, &QWidget::close);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &Form5,
                     [&Form5](QSessionManager&) { Form5.close(); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &Form5, &QWidget::close);
    Form5.show();

    return application.exec();
    // Form5 is destroyed here, before the application, and saves the settings.
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarnwick: %s\n", e.what());
    return 1;
  }
}
