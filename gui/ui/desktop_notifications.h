#pragma once
// Desktop notifications over the session's D-Bus (org.freedesktop.Notifications): where the
// desktop has no tray, the job's progress and its completion balloon go out this way. Without a
// session bus or a notification service, Notify returns 0 and nothing is shown.
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace nimbra {

// The desktop entry (data/nimbra-creator-options.desktop) and icon the notifications name, so
// that the desktop shows them as this program's.
inline constexpr char kDesktopEntry[] = "nimbra-creator-options";
inline constexpr char kApplicationIcon[] = "nimbra-creator";

struct Notification {
  QString summary;
  QString body;            // plain text; marked-up characters are escaped
  int timeoutMs = 0;       // 0 or less lets the service choose
  quint32 replaces = 0;    // the id of a notification this one takes the place of, else 0
  QStringList actions;     // key, label, key, label, ...; sent only to a service with actions
  bool transient = false;  // not kept in the desktop's list of past notifications
};

class DesktopNotifications : public QObject {
  Q_OBJECT

 public:
  explicit DesktopNotifications(QObject* parent = nullptr);

  // Sends the notification; its id, or 0 when it could not be sent.
  quint32 Notify(const Notification& notification);
  // Takes a notification off the screen.
  void Close(quint32 id);
  // Whether the service announces "actions" (GetCapabilities, asked once). False without one.
  bool SupportsActions();

 signals:
  void Closed(quint32 id);
  void ActionInvoked(quint32 id, const QString& key);

 private slots:
  void OnClosed(quint32 id, quint32 reason);
  void OnAction(quint32 id, const QString& key);

 private:
  std::optional<bool> actions_;
};

}  // namespace nimbra
