#pragma once
// The notification-area icon of a job: tip, icon, balloon title, text, icon type and time-out,
// kept within the lengths a tray shows (tip 127, balloon text 255, title 63 characters), and the
// events the desktop reports. A balloon goes out as a desktop notification over D-Bus
// (DesktopNotifications) wherever a notification service answers, taking the place of the
// progress notification when one is up; the tray's own balloon only where none answers; with
// neither, nothing is shown.
//
// What the desktop reports, as events of this class (QSystemTrayIcon reports no more):
//   Click        a left click (QSystemTrayIcon::Trigger) or a middle click (MiddleClick)
//   DoubleClick  QSystemTrayIcon::DoubleClick
//   ContextMenu  a right click (QSystemTrayIcon::Context): the context menu, when one is set
//   BalloonClick QSystemTrayIcon::messageClicked ("default"), or a notification's action (its
//                key)
//   BalloonClosed the notification closed (NotificationClosed: expired, dismissed, closed)
//   BalloonTimedOut our own timer, when the balloon's time-out passes without another event
// Never reported: mouse movement, separate button-down and button-up events, the balloon being
// shown or hidden by the tray, and the tray being re-created (Qt puts the icon back itself).
#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace nimbra {

class DesktopNotifications;

class NotifyIcon : public QObject {
  Q_OBJECT

 public:
  static constexpr int kTipLength = 127;
  static constexpr int kBalloonTextLength = 255;
  static constexpr int kBalloonTitleLength = 63;
  enum class BalloonIcon { kNone = 0, kInformation = 1, kWarning = 2, kError = 3 };

  // `notifications` (may be null) carries balloons where there is no tray.
  explicit NotifyIcon(DesktopNotifications* notifications, QObject* parent = nullptr);
  ~NotifyIcon() override;

  QString Text() const { return text_; }
  void SetText(const QString& text);
  QString BalloonTitle() const { return balloonTitle_; }
  void SetBalloonTitle(const QString& title);
  QString BalloonText() const { return balloonText_; }
  void SetBalloonText(const QString& text);
  BalloonIcon BalloonIconType() const { return balloonIcon_; }
  void SetBalloonIconType(BalloonIcon icon) { balloonIcon_ = icon; }
  // Milliseconds; 0 lets the desktop choose.
  int BalloonTimeOut() const { return balloonTimeOut_; }
  void SetBalloonTimeOut(int milliseconds) { balloonTimeOut_ = milliseconds; }
  QIcon TrayIcon() const { return icon_; }
  void SetTrayIcon(const QIcon& icon);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  void SetContextMenu(QMenu* menu);
  // The actions a balloon sent as a notification offers (key, label, ...), where the service
  // has actions. A click on the tray's balloon is the action "default".
  void SetBalloonActions(const QStringList& actions) { balloonActions_ = actions; }

  // Where there is no tray, a notification titled `title` with `text` that stays while the job
  // runs; the balloon takes its place, SetVisible(false) takes it away. Nothing where there is
  // a tray (its icon and tip show the progress) or no notification service.
  void ShowProgressNotification(const QString& title, const QString& text);

  // Shows a balloon; empty texts take BalloonText and BalloonTitle, an icon of -1 and a
  // time-out of -1 take the properties. Makes the icon visible. False when it reached nobody
  // (no tray and no notification service).
  bool ShowNotifyBalloonTip(const QString& text = {}, const QString& title = {}, int iconType = -1,
                            int timeOut = -1);

  // Whether balloons reach the person: a tray, else a notification service.
  bool TrayAvailable() const;

  // A text cut to `length` characters, as the properties keep it.
  static QString Cut(const QString& text, int length) { return text.left(length); }

 signals:
  void Click();
  void DoubleClick();
  void BalloonClick(const QString& action);
  void BalloonClosed();
  void BalloonTimedOut();

 private:
  void EnsureTray();
  void UpdateTray();

  DesktopNotifications* notifications_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  QMenu* menu_ = nullptr;
  QString text_, balloonTitle_, balloonText_;
  BalloonIcon balloonIcon_ = BalloonIcon::kNone;
  int balloonTimeOut_ = 0;
  QIcon icon_;
  bool visible_ = false;
  QStringList balloonActions_;
  quint32 notificationId_ = 0;  // the progress notification or the balloon, while it is up
  bool balloonSent_ = false;    // notificationId_ is the balloon
  QTimer balloonTimer_;
};

}  // namespace nimbra
