/*
 * Drives the job's notification-area icon. Between ShowTrayIcon and ShowBalloonTip or
 * HideTrayIcon, a timer steps through the animation frames and now and then refreshes the tip with
 * the page count read from the capture file. ShowBalloonTip stops the animation and sends the
 * completion balloon. The balloon's click, closing or time-out sets balloonClosed_, which the job
 * polls before it ends.
 */
#include "gui/ui/progress_tray.h"

#include <QLocale>

#include "gui/ui/tray_frames.h"
#include "settings/localisation.h"

namespace nimbra {
ProgressTray::ProgressTray(const Labels& labels, DesktopNotifications* notifications,
                           std::function<long(const QString&)> readPageCount,
                           DesktopActions actions, QObject* parent)
    : QObject(parent),
      labels_(labels),
      icon_(notifications, this),
      readPageCount_(std::move(readPageCount)),
      actions_(std::move(actions)) {
  timer_.setInterval(kFrameMs);
  connect(&timer_, &QTimer::timeout, this, &ProgressTray::NextFrame);
  // One handler serves both the closing and the time-out.
  auto closed = [this] { balloonClosed_ = true; };
  // The action is carried out before the job's wait ends: the program may end right after.
  connect(&icon_, &NotifyIcon::BalloonClick, this, [this](const QString& action) {
    // finishedFile_ is set only by ShowBalloonTip, so clicks before completion only mark the
    // balloon closed. The keys match the action list built in ShowBalloonTip.
    if (!finishedFile_.isEmpty()) {
      if (action == "open-folder" && actions_.showInFolder) actions_.showInFolder(finishedFile_);
      if ((action == "default" || action == "open") && actions_.openFile) {
        actions_.openFile(finishedFile_);
      }
    }
    balloonClosed_ = true;
  });
  connect(&icon_, &NotifyIcon::BalloonClosed, this, closed);
  connect(&icon_, &NotifyIcon::BalloonTimedOut, this, closed);
}

void ProgressTray::SetTip(const QString& tip) {
  icon_.SetText(tip);
  icon_.SetVisible(true);
  // Emits the tip as NotifyIcon stored it, cut to kTipLength characters, not the raw argument.
  emit TipChanged(icon_.Text());
}

void ProgressTray::ShowTrayIcon() {
  icon_.SetVisible(true);
  frame_ = 0;
  icon_.SetTrayIcon(TrayFrame(0));
  // The frame is reset and frame 0 shown before the timer starts, so the first tick moves to frame
  // 1.
  timer_.start();
  // The current tip becomes the notification's title. NotifyIcon sends nothing when a tray exists.
  icon_.ShowProgressNotification(icon_.Text(), {});
}

void ProgressTray::HideTrayIcon() {
  timer_.stop();
  // Hiding also closes the progress notification in NotifyIcon.
  icon_.SetVisible(false);
}

// The first tick shows frame 1; frame 0 follows frame 11, and every time it comes round (each
// 1.2 s) the tip shows the pages written so far.
void ProgressTray::NextFrame() {
  frame_ = (frame_ + 1) % kTrayFrameCount;
  icon_.SetTrayIcon(TrayFrame(frame_));
  if (frame_ != 0 || progressFile_.isEmpty() || !readPageCount_) return;
  const long pages = readPageCount_(progressFile_);
  // A count of 0 means nothing is reported yet and leaves the tip unchanged. A count of 1234 shows
  // with the current locale's grouping, for example "1,234 pages created..." in English.
  if (pages > 0) {
    SetTip(
        Localized("[L167]%1 pages created...").replace("%1", QLocale().toString(qlonglong(pages))));
  }
}

void ProgressTray::ShowBalloonTip(const QString& fileName, long pageCount) {
  timer_.stop();
  // The flag is cleared before the balloon goes out, so only events of this balloon can set it
  // again.
  balloonClosed_ = false;
  finishedFile_ = fileName;
  icon_.SetBalloonIconType(NotifyIcon::BalloonIcon::kInformation);
  icon_.SetBalloonTitle(Localized("[L165]PDF Document Created (%1 pages)")
                            .replace("%1", QLocale().toString(qlonglong(pageCount))));
  const QString open = Localized("[L168]Open");
  // The list holds key and label pairs. "default" and "open" both carry the label Open and both
  // open the file.
  icon_.SetBalloonActions(
      {"default", open, "open", open, "open-folder", Localized("[L169]Open Folder")});
  icon_.SetBalloonText(Localized("[L166]%1 was created").replace("%1", fileName));
  icon_.SetTrayIcon(FinishedIcon());
  icon_.SetVisible(true);
  // A balloon that reached nobody is not waited for.
  if (!icon_.ShowNotifyBalloonTip()) balloonClosed_ = true;
}

QString ProgressTray::Localized(const char* labelled) const {
  return QString::fromStdString(labels_.Localize(labelled));
}

}  // namespace nimbra
