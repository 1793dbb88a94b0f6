// The tray's progress: animation frames, the page count in the tip, the finished balloon with
// its texts cut to what a tray shows, and the balloon's end.
#include "gui/ui/progress_tray.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include "gui/ui/notify_icon.h"
#include "qt_app_support.h"
#include "settings/localisation.h"

namespace nimbra {
namespace {

class ProgressTrayTest : public ::testing::Test {
 protected:
  ProgressTrayTest() { test::Application(); }
  const Labels labels_;  // no language file: the English texts
};

TEST_F(ProgressTrayTest, FirstTickShowsFrameOneAndFrameZeroFollowsEleven) {
  ProgressTray tray(labels_, nullptr, nullptr);
  tray.ShowTrayIcon();
  EXPECT_EQ(tray.Frame(), 0);
  std::vector<int> frames;
  for (int i = 0; i < 13; ++i) {
    tray.NextFrame();
    frames.push_back(tray.Frame());
  }
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1}));
  tray.HideTrayIcon();
}

TEST_F(ProgressTrayTest, PageCountReachesTheTipOnlyWhenTheAnimationComesRound) {
  long pages = 0;
  int reads = 0;
  ProgressTray tray(labels_, nullptr, [&](const QString& file) {
    EXPECT_EQ(file, "/tmp/job_params.out");
    ++reads;
    return pages;
  });
  QSignalSpy tips(&tray, &ProgressTray::TipChanged);
  tray.ShowTrayIcon();
  tray.SetProgressFile("/tmp/job_params.out");
  pages = 3;
  for (int i = 0; i < 11; ++i) tray.NextFrame();
  EXPECT_EQ(reads, 0);  // eleven frames of 100 ms: not yet
  tray.NextFrame();
  EXPECT_EQ(reads, 1);
  ASSERT_EQ(tips.count(), 1);
  EXPECT_EQ(tips.takeFirst().at(0).toString(), "3 pages created...");
  // No page reported yet: the tip stays.
  pages = 0;
  for (int i = 0; i < 12; ++i) tray.NextFrame();
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(tips.count(), 0);
  // Without a capture file nothing is read.
  tray.SetProgressFile("");
  for (int i = 0; i < 24; ++i) tray.NextFrame();
  EXPECT_EQ(reads, 2);
}

TEST_F(ProgressTrayTest, TextsAreCutToWhatATrayShows) {
  NotifyIcon icon(nullptr);
  const QString longText(400, QChar('x'));
  icon.SetText(longText);
  icon.SetBalloonText(longText);
  icon.SetBalloonTitle(longText);
  EXPECT_EQ(icon.Text().size(), 127);
  EXPECT_EQ(icon.BalloonText().size(), 255);
  EXPECT_EQ(icon.BalloonTitle().size(), 63);

  ProgressTray tray(labels_, nullptr, nullptr);
  const QString file = "/home/someone/Desktop/" + QString(300, QChar('n')) + ".pdf";
  tray.ShowBalloonTip(file, 12);
  EXPECT_EQ(tray.Icon().BalloonTitle(), "PDF Document Created (12 pages)");
  EXPECT_EQ(tray.Icon().BalloonText(), (file + " was created").left(255));
}

TEST_F(ProgressTrayTest, ABalloonThatReachesNobodyIsNotWaitedFor) {
  // The offscreen platform has no tray, and this tray has no notification service.
  ProgressTray tray(labels_, nullptr, nullptr);
  ASSERT_FALSE(tray.Icon().TrayAvailable());
  tray.ShowBalloonTip("/tmp/x.pdf", 1);
  EXPECT_TRUE(tray.BalloonClosed());
}

TEST_F(ProgressTrayTest, ABalloonClickOrActionIsCarriedOutOnTheFinishedFile) {
  struct Case {
    const char* action;
    const char* opened;  // what the viewer is asked to open, "" for nothing
    const char* shown;   // what the file manager is asked to show, "" for nothing
  };
  const Case cases[] = {
      {"default", "/home/someone/out/report.pdf", ""},  // a click on the balloon
      {"open", "/home/someone/out/report.pdf", ""},
      {"open-folder", "", "/home/someone/out/report.pdf"},
      {"something-else", "", ""},
  };
  for (const Case& c : cases) {
    QString opened, shown;
    DesktopActions actions;
    actions.openFile = [&](const QString& file) { opened = file; };
    actions.showInFolder = [&](const QString& file) { shown = file; };
    ProgressTray tray(labels_, nullptr, nullptr, actions);
    // Before a balloon there is no file to act on.
    emit tray.Icon().BalloonClick(c.action);
    EXPECT_TRUE(opened.isEmpty() && shown.isEmpty()) << c.action;
    tray.ShowBalloonTip("/home/someone/out/report.pdf", 2);
    emit tray.Icon().BalloonClick(c.action);
    EXPECT_EQ(opened, c.opened) << c.action;
    EXPECT_EQ(shown, c.shown) << c.action;
    EXPECT_TRUE(tray.BalloonClosed()) << c.action;  // the job's wait ends
  }
}

TEST_F(ProgressTrayTest, PageCountsAreWrittenTheLocalesWay) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  ProgressTray tray(labels_, nullptr, nullptr);
  tray.ShowBalloonTip("/tmp/x.pdf", 1234);
  EXPECT_EQ(tray.Icon().BalloonTitle(), "PDF Document Created (1.234 pages)");
  QLocale::setDefault(before);
}

}  // namespace
}  // namespace nimbra
