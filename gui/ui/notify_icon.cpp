#include "gui/ui/notify_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include "gui/ui/desktop_notifications.h"

namespace nimbra {
namespace {

// The time-out the desktop gets when the balloon names none.
constexpr int kDefaultBalloonMs = 10000;

QSystemTrayIcon::MessageIcon TrayMessageIcon(NotifyIcon::BalloonIcon icon) {
  switch (icon) {
    case NotifyIcon::BalloonIcon::kInformation:
      return QSystemTrayIcon::Information;
    case NotifyIcon::BalloonIcon::kWarning:
      return QSystemTrayIcon::Warning;
    case NotifyIcon::BalloonIcon::kError:
      return QSystemTrayIcon::Critical;
    case NotifyIcon::BalloonIcon::kNone:
      break;
  }
  return QSystemTrayIcon::NoIcon;
}

}  // namespace

NotifyIcon::NotifyIcon(DesktopNotifications* notifications, QObject* parent)
    : QObject(parent), notifications_(notifications) {
  balloonTimer_.setSingleShot(true);
  connect(&balloonTimer_, &QTimer::timeout, this, &NotifyIcon::BalloonTimedOut);
  if (notifications_) {
    connect(notifications_, &DesktopNotifications::Closed, this, [this](quint32 id) {
      if (id == 0 || id != notificationId_) return;
      notificationId_ = 0;
      // A progress notification the person dismissed is simply gone; the balloon then comes
      // as a new notification.
      if (!balloonSent_) return;
      balloonTimer_.stop();
      emit BalloonClosed();
    });
    connect(notifications_, &DesktopNotifications::ActionInvoked, this,
            [this](quint32 id, const QString& key) {
              if (id == 0 || id != notificationId_ || !balloonSent_) return;
              balloonTimer_.stop();
              emit BalloonClick(key);
            });
  }
}

NotifyIcon::~NotifyIcon() { SetVisible(false); }

bool NotifyIcon::TrayAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void NotifyIcon::SetText(const QString& text) {
  text_ = Cut(text, kTipLength);
  UpdateTray();
}

void NotifyIcon::SetBalloonTitle(const QString& title) {
  balloonTitle_ = Cut(title, kBalloonTitleLength);
}

void NotifyIcon::SetBalloonText(const QString& text) {
  balloonText_ = Cut(text, kBalloonTextLength);
}

void NotifyIcon::SetTrayIcon(const QIcon& icon) {
  icon_ = icon;
  UpdateTray();
}

void NotifyIcon::SetContextMenu(QMenu* menu) {
  menu_ = menu;
  if (tray_) tray_->setContextMenu(menu);
}

void NotifyIcon::EnsureTray() {
  if (tray_ || !TrayAvailable()) return;
  tray_ = std::make_unique<QSystemTrayIcon>();
  if (menu_) tray_->setContextMenu(menu_);
  connect(tray_.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick) emit DoubleClick();
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick) {
              emit Click();
            }
          });
  connect(tray_.get(), &QSystemTrayIcon::messageClicked, this, [this] {
    // Only a click on the tray's own balloon counts here. A tray on the session bus reports
    // every notification's action as its click, ours included, which already came through
    // DesktopNotifications.
    if (balloonSent_) return;
    balloonTimer_.stop();
    emit BalloonClick("default");
  });
}

void NotifyIcon::UpdateTray() {
  if (!tray_) return;
  tray_->setToolTip(text_);
  tray_->setIcon(icon_);
}

void NotifyIcon::SetVisible(bool visible) {
  visible_ = visible;
  if (visible) {
    EnsureTray();
    UpdateTray();
    if (tray_) tray_->show();
  } else {
    balloonTimer_.stop();
    if (tray_) tray_->hide();
    // The progress notification goes with the icon; a balloon stays for the person to read.
    if (notifications_ && notificationId_ != 0 && !balloonSent_) {
      notifications_->Close(notificationId_);
      notificationId_ = 0;
    }
  }
}

void NotifyIcon::ShowProgressNotification(const QString& title, const QString& text) {
  if (TrayAvailable() || !notifications_) return;
  Notification progress;
  progress.summary = Cut(title, kBalloonTitleLength);
  progress.body = Cut(text, kBalloonTextLength);
  progress.replaces = notificationId_;
  progress.transient = true;  // nothing to keep once the job is done
  notificationId_ = notifications_->Notify(progress);
  balloonSent_ = false;
}

bool NotifyIcon::ShowNotifyBalloonTip(const QString& text, const QString& title, int iconType,
                                      int timeOut) {
  const QString body = text.isEmpty() ? balloonText_ : Cut(text, kBalloonTextLength);
  const QString heading = title.isEmpty() ? balloonTitle_ : Cut(title, kBalloonTitleLength);
  const BalloonIcon icon = iconType == -1 ? balloonIcon_ : static_cast<BalloonIcon>(iconType);
  const int milliseconds = timeOut == -1 ? balloonTimeOut_ : timeOut;
  const int shownFor = milliseconds > 0 ? milliseconds : kDefaultBalloonMs;
  SetVisible(true);
  // A notification where a notification service answers, with or without a tray: it offers
  // the actions, and it is what a tray on the session bus would show anyway, but without
  // reporting a click. The tray's own balloon only where no service answers.
  quint32 sent = 0;
  if (notifications_) {
    Notification balloon;
    balloon.summary = heading;
    balloon.body = body;
    balloon.timeoutMs = milliseconds;
    balloon.replaces = notificationId_;
    balloon.actions = balloonActions_;
    sent = notifications_->Notify(balloon);
  }
  if (sent != 0) {
    notificationId_ = sent;
    balloonSent_ = true;
  } else if (tray_) {
    tray_->showMessage(heading, body, TrayMessageIcon(icon), shownFor);
  } else {
    return false;  // neither a tray nor a notification service: nothing is shown
  }
  balloonTimer_.start(shownFor);
  return true;
}

}  // namespace nimbra
