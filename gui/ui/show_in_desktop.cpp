/*
 * Builds the two actions offered for a finished file. One opens the file through the shell. The
 * other asks a file manager on the session bus to show the file selected, and opens its folder
 * when no file manager answers. Each failed shell open is written to the run's log.
 */
#include "gui/ui/show_in_desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include "platform/process.h"
#include "settings/log.h"

namespace nimbra {
namespace {

// Bounds how long the blocking D-Bus call can hold the calling thread when a file manager is slow
// to reply.
constexpr int kCallTimeoutMs = 3000;

void Open(RunLog& log, const QString& target) {
  const ShellOpenStatus status = ShellOpenWithStatus(target.toStdString());
  if (status != ShellOpenStatus::kOpened) {
    log.TryWrite("The desktop could not open " + target.toStdString());
  }
}

}  // namespace

bool ShowItemInFileManager(const QString& file) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                     "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  // ShowItems takes a list of URIs and a startup id; the empty string passes none.
  call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
  const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  return reply.type() == QDBusMessage::ReplyMessage;
}

DesktopActions SystemDesktopActions(RunLog& log) {
  DesktopActions actions;
  // Both lambdas keep a reference to `log`, so the log must outlive the returned actions.
  actions.openFile = [&log](const QString& file) { Open(log, file); };
  actions.showInFolder = [&log](const QString& file) {
    // The folder is the file's absolute directory, e.g. "/home/a/out.pdf" gives "/home/a".
    if (!ShowItemInFileManager(file)) Open(log, QFileInfo(file).absolutePath());
  };
  return actions;
}

}  // namespace nimbra
