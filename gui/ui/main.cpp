// gui: converts one captured print job, shows one message of the monitor, or (started by a
// person without a job) opens the options. Always ends with exit code 0: other programs learn a
// job's outcome from the status file, the follow-up programs and the log.
//
// With a display the job runs on a worker thread and the main thread runs Qt's event loop, which
// carries out the job's user-interface calls (gui/user_interface/README.md). Without one the
// job runs here, headless.
#include <QApplication>
#include <string>
#include <thread>
#include <vector>

#include "gui/driver/headless_user_interface.h"
#include "gui/driver/startup.h"
#include "gui/ui/display.h"
#include "gui/ui/qt_user_interface.h"
#include "gui/ui/ui_thread_proxy.h"

namespace {

void RunWithDisplay(int argc, char** argv, const std::vector<std::string>& arguments) {
  QApplication app(argc, argv);
  app.setApplicationName("Nimbra Creator");
  // The job ends the program, not the last window: message boxes come and go during a job.
  app.setQuitOnLastWindowClosed(false);
  nimbra::QtUserInterface ui;
  nimbra::UiThreadProxy proxy(ui, app);
  std::thread job([&] {
    nimbra::RunGui(arguments, proxy);
    QMetaObject::invokeMethod(
        &app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  });
  app.exec();
  job.join();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (nimbra::DisplayReachable(argc, argv)) {
      RunWithDisplay(argc, argv, arguments);
    } else {
      nimbra::HeadlessUserInterface ui;
      nimbra::RunGui(arguments, ui);
    }
  } catch (...) {
    // Startup reports every failure itself; only running out of memory while doing so ends here.
  }
  return 0;
}
