#pragma once
// The job's progress in the notification area: the animated icon with its tip, the page count
// read from the running Ghostscript's capture file, and the completion balloon, whose click
// opens the PDF. Where there is no tray, a notification shows that the job runs and the
// completion notification takes its place, offering "Open" and "Open Folder" where the
// notification service has actions.
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>

#include "gui/ui/notify_icon.h"
#include "gui/ui/show_in_desktop.h"

namespace nimbra {

class Labels;

class ProgressTray : public QObject {
  Q_OBJECT

 public:
  static constexpr int kFrameMs = 100;  // one frame; the page count is read every 12 frames

  // `readPageCount` reads the pages reported so far in a capture file (0 when none).
  // `actions` carry out the balloon's actions on the finished file. `labels` translate the tip
  // and the balloon; they must outlive the tray.
  ProgressTray(const Labels& labels, DesktopNotifications* notifications,
               std::function<long(const QString&)> readPageCount, DesktopActions actions = {},
               QObject* parent = nullptr);

  void SetTip(const QString& tip);
  void ShowTrayIcon();
  void HideTrayIcon();
  void SetProgressFile(const QString& captureFile) { progressFile_ = captureFile; }
  // The finished balloon: "PDF Document Created (<pages> pages)" / "<file> was created". Its
  // click or action "default" or "open" opens the file, "open-folder" shows it in its folder.
  void ShowBalloonTip(const QString& fileName, long pageCount);
  // Set by a click on the balloon, its closing or its time-out; cleared by ShowBalloonTip.
  bool BalloonClosed() const { return balloonClosed_; }

  // One frame of the animation (the timer's tick, every 100 ms while the icon animates).
  void NextFrame();

  int Frame() const { return frame_; }
  const NotifyIcon& Icon() const { return icon_; }
  NotifyIcon& Icon() { return icon_; }

 signals:
  void TipChanged(const QString& tip);

 private:
  QString Localized(const char* labelled) const;

  const Labels& labels_;
  NotifyIcon icon_;
  std::function<long(const QString&)> readPageCount_;
  DesktopActions actions_;
  QString finishedFile_;
  QTimer timer_;
  int frame_ = 0;
  QString progressFile_;
  std::atomic<bool> balloonClosed_{false};
};

}  // namespace nimbra
