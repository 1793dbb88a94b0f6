/*
 * Keeps a single QApplication for the test program on the offscreen platform, and polls every 10
 * ms for the next visible modal window, so a test can act on it while the call that opened it is
 * still blocked in its event loop.
 */
#include "qt_app_support.h"

#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

namespace nimbra::test {

QApplication& Application() {
  static int argc = 1;
  static char name[] = "ui_test";
  static char* argv[] = {name, nullptr};
  // Runs once; the platform variable is set before construction because the platform is chosen
  // then.
  static QApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

void WhenModalShown(std::function<void(QWidget&)> act) {
  auto* timer = new QTimer();
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    QWidget* modal = QApplication::activeModalWidget();
    // Nothing modal is shown yet, so the timer keeps polling.
    if (modal == nullptr || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(*modal);
  });
  timer->start();
}

bool SaveScreenshot(QWidget& window, const QString& name) {
  const QString folder = QString(NIMBRA_BINARY_DIR) + "/tests/ui/screenshots";
  return QDir().mkpath(folder) && window.grab().save(folder + "/" + name);
}

}  // namespace nimbra::test
