#include "gui/ui/desktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace nimbra {
namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
constexpr int kCallTimeoutMs = 2000;

}  // namespace

DesktopNotifications::DesktopNotifications(QObject* parent) : QObject(parent) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  bus.connect(kService, kPath, kInterface, "NotificationClosed", this,
              SLOT(OnClosed(quint32, quint32)));
  bus.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(OnAction(quint32, QString)));
}

quint32 DesktopNotifications::Notify(const QString& summary, const QString& body, int timeoutMs) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return 0;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
  call << QString("Nimbra Creator") << quint32(0) << QString("document-save") << summary
       << body.toHtmlEscaped() << QStringList{"default", "Open"} << QVariantMap()
       << qint32(timeoutMs > 0 ? timeoutMs : -1);
  QDBusReply<quint32> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  return reply.isValid() ? reply.value() : 0;
}

void DesktopNotifications::OnClosed(quint32 id, quint32) { emit Closed(id); }

void DesktopNotifications::OnAction(quint32 id, const QString&) { emit ActionInvoked(id); }

}  // namespace nimbra
