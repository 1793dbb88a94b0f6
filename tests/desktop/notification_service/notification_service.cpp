// A stand-in desktop notification service for the end-to-end tests: owns
// org.freedesktop.Notifications on the session bus and appends each call it receives to the
// file named by its first argument, one line per call:
//   Notify:  "<summary>|<body>|id=<id>|replaces=<id>|actions=<key,label,...>|icon=<icon>|
//             entry=<desktop-entry hint>|transient=<0|1>"
//   CloseNotification: "close|<id>"
// It closes each notification that is not transient after the milliseconds of its second
// argument, as a person would, with NotificationClosed; a replaced notification keeps its id.
// Options after those two:
//   --no-actions           GetCapabilities does not announce "actions"
//   --invoke=<key>         invokes the action <key> of the first notification offering it,
//                          300 ms after it came, as a click would (ActionInvoked, then closed)
//   --file-manager=<file>  also owns org.freedesktop.FileManager1 and appends the URIs of each
//                          ShowItems call to <file>, one line per call
//   --absent               owns no name at all: the session has no notification service
//   --tray                 also owns org.kde.StatusNotifierWatcher with a host registered: the
//                          desktop has a tray; each icon registered is logged as "tray|<name>"
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QMap>
#include <QTimer>
#include <QVariantMap>

namespace {

void Append(const QString& file, const QString& line) {
  QFile out(file);
  if (out.open(QIODevice::Append | QIODevice::Text)) out.write((line + "\n").toUtf8());
}

void Emit(const char* name, const QVariantList& arguments) {
  QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                   "org.freedesktop.Notifications", name);
  signal.setArguments(arguments);
  QDBusConnection::sessionBus().send(signal);
}

}  // namespace

class Service : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  Service(QString logFile, int closeAfterMs, bool actions, QString invoke)
      : log_(std::move(logFile)),
        closeAfter_(closeAfterMs),
        actions_(actions),
        invoke_(std::move(invoke)) {}

 public slots:
  QStringList GetCapabilities() {
    return actions_ ? QStringList{"body", "actions"} : QStringList{"body"};
  }
  quint32 Notify(const QString&, quint32 replaces, const QString& icon, const QString& summary,
                 const QString& body, const QStringList& actions, const QVariantMap& hints,
                 qint32) {
    const quint32 id = replaces != 0 && generation_.contains(replaces) ? replaces : ++last_;
    const int generation = ++generation_[id];
    const bool transient = hints.value("transient").toBool();
    Append(log_, summary + "|" + body + "|id=" + QString::number(id) +
                     "|replaces=" + QString::number(replaces) + "|actions=" + actions.join(",") +
                     "|icon=" + icon + "|entry=" + hints.value("desktop-entry").toString() +
                     "|transient=" + (transient ? "1" : "0"));
    if (!invoke_.isEmpty() && !invoked_ && actions.contains(invoke_)) {
      invoked_ = true;
      QTimer::singleShot(300, this, [this, id] {
        Emit("ActionInvoked", {id, invoke_});
        Finish(id, 2);
      });
    } else if (!transient) {
      QTimer::singleShot(closeAfter_, this, [this, id, generation] {
        if (generation_.value(id) == generation) Finish(id, 2);
      });
    }
    return id;
  }
  void CloseNotification(quint32 id) {
    Append(log_, "close|" + QString::number(id));
    Finish(id, 3);
  }

 private:
  void Finish(quint32 id, quint32 reason) {
    if (!generation_.remove(id)) return;
    Emit("NotificationClosed", {id, reason});
  }

  QString log_;
  int closeAfter_;
  bool actions_;
  QString invoke_;
  bool invoked_ = false;
  quint32 last_ = 0;
  QMap<quint32, int> generation_;  // open notifications: how often each was sent
};

class FileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  explicit FileManager(QString logFile) : log_(std::move(logFile)) {}

 public slots:
  void ShowItems(const QStringList& uris, const QString&) { Append(log_, uris.join(" ")); }

 private:
  QString log_;
};

class TrayWatcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ HostRegistered)
  Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ Items)

 public:
  explicit TrayWatcher(QString logFile) : log_(std::move(logFile)) {}
  bool HostRegistered() const { return true; }
  int ProtocolVersion() const { return 0; }
  QStringList Items() const { return items_; }

 public slots:
  void RegisterStatusNotifierItem(const QString& name) {
    items_ << name;
    Append(log_, "tray|" + name);
  }
  void RegisterStatusNotifierHost(const QString&) {}

 private:
  QString log_;
  QStringList items_;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) return 2;
  bool actions = true, tray = false, absent = false;
  QString invoke, fileManagerLog;
  for (int i = 3; i < argc; ++i) {
    const QString option = argv[i];
    if (option == "--no-actions") actions = false;
    if (option == "--tray") tray = true;
    if (option == "--absent") absent = true;
    if (option.startsWith("--invoke=")) invoke = option.mid(9);
    if (option.startsWith("--file-manager=")) fileManagerLog = option.mid(15);
  }
  Service service(argv[1], QString(argv[2]).toInt(), actions, invoke);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (absent) return app.exec();
  if (!bus.registerObject("/org/freedesktop/Notifications", &service,
                          QDBusConnection::ExportAllSlots) ||
      !bus.registerService("org.freedesktop.Notifications")) {
    return 1;
  }
  FileManager fileManager(fileManagerLog);
  if (!fileManagerLog.isEmpty() &&
      (!bus.registerObject("/org/freedesktop/FileManager1", &fileManager,
                           QDBusConnection::ExportAllSlots) ||
       !bus.registerService("org.freedesktop.FileManager1"))) {
    return 1;
  }
  TrayWatcher watcher(argv[1]);
  if (tray && (!bus.registerObject(
                   "/StatusNotifierWatcher", &watcher,
                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) ||
               !bus.registerService("org.kde.StatusNotifierWatcher"))) {
    return 1;
  }
  return app.exec();
}

#include "notification_service.moc"
