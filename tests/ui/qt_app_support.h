#pragma once
// The one QApplication of a test program, on Qt's offscreen platform, and a helper that acts on
// the next modal window once the code under test has opened it.
#include <QApplication>
#include <functional>

class QWidget;

namespace nimbra::test {

QApplication& Application();

// Runs `act` on the modal window that is shown next (a dialog or message box), from the event
// loop of that window.
void WhenModalShown(std::function<void(QWidget&)> act);

// Saves what `window` shows as <build>/tests/ui/screenshots/<name>, to be looked at after the
// run; false when the picture could not be written.
bool SaveScreenshot(QWidget& window, const QString& name);

}  // namespace nimbra::test
