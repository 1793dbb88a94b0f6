// Entry point of the desktop module: opens the display, and when it can be had runs the job on a
// worker thread while the main thread runs Qt's event loop, which carries out the job's
// user-interface calls (gui/user_interface/README.md).
#include "gui/ui/desktop_module.h"

#include <QApplication>
#include <clocale>
#include <thread>

#include "gui/driver/startup.h"
#include "gui/ui/display.h"
#include "gui/ui/qt_user_interface.h"
#include "gui/ui/ui_thread_proxy.h"
#include "script/vbscript_engine.h"

extern "C" __attribute__((visibility("default"))) bool nimbra_desktop_run(
    int argc, char** argv, const std::vector<std::string>* arguments,
    const std::vector<std::string>* notes, std::string* problem) {
  nimbra::DisplayCheck display = nimbra::CheckDisplay();
  if (!display.usable) {
    *problem = display.problem;
    return false;
  }
  // The run's folders, log and labels belong to this run (the windows and the job share them;
  // the job's start-up loads the labels); the start-up notes and the script engine are handed to
  // it with the job.
  nimbra::Folders folders;
  nimbra::RunLog log(folders);
  nimbra::Labels labels;
  QApplication app(argc, argv);
  // Qt has its own connection now; the check's may go.
  display.hold.reset();
  // Qt gave the C library the person's locale. The job reads and writes its files and settings
  // in fixed formats (a point in numbers, fixed dates), so only the character type stays the
  // person's there; what the windows show follows the locale through QLocale.
  std::setlocale(LC_NUMERIC, "C");
  std::setlocale(LC_TIME, "C");
  std::setlocale(LC_COLLATE, "C");
  std::setlocale(LC_MONETARY, "C");
  app.setApplicationName("Nimbra Creator");
  // The job ends the program, not the last window: message boxes come and go during a job.
  app.setQuitOnLastWindowClosed(false);
  nimbra::QtUserInterface ui(log, labels, folders);
  nimbra::UiThreadProxy proxy(ui, app);
  std::thread job([&] {
    nimbra::RunGui(*arguments, proxy, folders, log, labels, *notes,
                   [] { return nimbra::MakeVbScriptEngine(); });
    QMetaObject::invokeMethod(
        &app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  });
  app.exec();
  job.join();
  return true;
}
