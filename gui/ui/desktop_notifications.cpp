/*
 * Sends and closes desktop notifications with blocking D-Bus calls to the session's notification
 * service, each allowed up to two seconds. The constructor subscribes to the service's
 * NotificationClosed and ActionInvoked signals, and the private slots re-emit them as Closed and
 * ActionInvoked. Notify sends action buttons only when SupportsActions says so, and that answer is
 * cached after the first valid reply.
 */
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
  // Without a bus no signals are connected; every other method checks the bus again on each call.
  if (!bus.isConnected()) return;
  bus.connect(kService, kPath, kInterface, "NotificationClosed", this,
              SLOT(OnClosed(quint32, quint32)));
  bus.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(OnAction(quint32, QString)));
}

bool DesktopNotifications::SupportsActions() {
  if (actions_) return *actions_;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities");
  QDBusReply<QStringList> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  // A service that did not answer is asked again next time.
  if (!reply.isValid()) return false;
  // Only a valid reply is cached, so later calls skip the query.
  actions_ = reply.value().contains("actions");
  return *actions_;
}

quint32 DesktopNotifications::Notify(const Notification& notification) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return 0;
  const QStringList actions =
      notification.actions.isEmpty() || !SupportsActions() ? QStringList() : notification.actions;
  QVariantMap hints;
  hints.insert("desktop-entry", QString(kDesktopEntry));
  if (notification.transient) hints.insert("transient", true);
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
  call << QString("Nimbra Creator") << notification.replaces << QString(kApplicationIcon)
       << notification.summary << notification.body.toHtmlEscaped() << actions << hints
       << qint32(notification.timeoutMs > 0 ? notification.timeoutMs : -1);
  QDBusReply<quint32> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  // 0 on an error or timeout, which Close treats as "no notification".
  return reply.isValid() ? reply.value() : 0;
}

void DesktopNotifications::Close(quint32 id) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (id == 0 || !bus.isConnected()) return;
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, "CloseNotification");
  call << id;
  bus.call(call, QDBus::Block, kCallTimeoutMs);
}

// The service's close reason is dropped; listeners get only the id.
void DesktopNotifications::OnClosed(quint32 id, quint32) { emit Closed(id); }

void DesktopNotifications::OnAction(quint32 id, const QString& key) { emit ActionInvoked(id, key); }

}  // namespace nimbra
