#pragma once
// Desktop notifications over the session's D-Bus (org.freedesktop.Notifications): where the
// desktop has no tray, the completion balloon goes out this way. Without a session bus or a
// notification service, Notify returns 0 and nothing is shown.
#include <QObject>
#include <QString>

namespace nimbra {

class DesktopNotifications : public QObject {
  Q_OBJECT

 public:
  explicit DesktopNotifications(QObject* parent = nullptr);

  // Sends one notification titled `summary` with `body` (plain text; marked-up characters are
  // escaped) and a default action, so a click on it is reported. `timeoutMs` 0 or less lets
  // the service choose. The notification's id, or 0 when it could not be sent.
  quint32 Notify(const QString& summary, const QString& body, int timeoutMs);

 signals:
  void Closed(quint32 id);
  void ActionInvoked(quint32 id);

 private slots:
  void OnClosed(quint32 id, quint32 reason);
  void OnAction(quint32 id, const QString& key);
};

}  // namespace nimbra
