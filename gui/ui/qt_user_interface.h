#pragma once
// The user interface with a display: Qt message boxes, the Save As dialog, the per-job settings
// dialog, the choice of printer with the options dialog, and the tray. It lives
// on the main thread (Qt's widgets must); the job, on its own thread, reaches it through
// UiThreadProxy.
#include <memory>

#include "gui/ui/desktop_notifications.h"
#include "gui/ui/progress_tray.h"
#include "gui/user_interface/user_interface.h"
#include "settings/folders.h"
#include "settings/localisation.h"
#include "settings/log.h"

namespace nimbra {

class QtUserInterface : public UserInterface {
 public:
  // Messages and what the desktop failed to open are written to `log`; the windows' texts are
  // translated by `labels`, the run's own (loaded by the run's start-up, before any window); the
  // options dialog edits the settings files in the data folder of `folders`.
  QtUserInterface(RunLog& log, const Labels& labels, Folders& folders);

  bool DialogsAvailable() const override { return true; }
  bool JobSettingsDialogAvailable() const override { return true; }
  MessageResult ShowMessage(std::string_view text, MessageIcon icon, MessageButtons buttons,
                            bool setForeground) override;
  std::string SaveAs(std::string_view proposedName, bool confirmOverwrite,
                     bool setForeground) override;
  bool EditJobSettings(Dictionary& settings, std::string_view printerName,
                       std::string& confirmedOutputFile) override;
  bool OptionsDialogAvailable() const override { return true; }
  std::optional<std::string> SelectPrinter() override;
  void ShowOptionsDialog(std::string_view printerName) override;

  void SetTip(std::string_view tipText) override;
  void ShowTrayIcon() override;
  void HideTrayIcon() override;
  void SetProgressFile(std::string_view captureFile) override;
  void ShowBalloonTip(std::string_view fileName, long pageCount) override;
  bool BalloonClosed() const override;

 private:
  RunLog& log_;
  const Labels& labels_;
  Folders& folders_;
  DesktopNotifications notifications_;
  ProgressTray tray_;
};

}  // namespace nimbra
