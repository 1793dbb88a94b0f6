// A stand-in desktop notification service for the end-to-end test: owns
// org.freedesktop.Notifications on the session bus, appends each notification it receives to the
// file named by its first argument ("<summary>|<body>" per line), and closes each one after the
// milliseconds of its second argument, as a person would, with NotificationClosed.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QTimer>
#include <QVariantMap>

class Service : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  Service(QString logFile, int closeAfterMs)
      : log_(std::move(logFile)), closeAfter_(closeAfterMs) {}

 public slots:
  QStringList GetCapabilities() { return {"body", "actions"}; }
  quint32 Notify(const QString&, quint32, const QString&, const QString& summary,
                 const QString& body, const QStringList&, const QVariantMap&, qint32) {
    const quint32 id = ++last_;
    QFile file(log_);
    if (file.open(QIODevice::Append | QIODevice::Text)) {
      file.write((summary + "|" + body + "\n").toUtf8());
    }
    QTimer::singleShot(closeAfter_, this, [id] {
      QDBusMessage signal = QDBusMessage::createSignal(
          "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "NotificationClosed");
      signal << id << quint32(2);
      QDBusConnection::sessionBus().send(signal);
    });
    return id;
  }
  void CloseNotification(quint32) {}

 private:
  QString log_;
  int closeAfter_;
  quint32 last_ = 0;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) return 2;
  Service service(argv[1], QString(argv[2]).toInt());
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject("/org/freedesktop/Notifications", &service,
                          QDBusConnection::ExportAllSlots) ||
      !bus.registerService("org.freedesktop.Notifications")) {
    return 1;
  }
  return app.exec();
}

#include "notification_service.moc"
