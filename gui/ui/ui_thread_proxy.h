#pragma once
// The job's user interface when it runs on a worker thread: every call is carried out by the
// user interface on the main thread, and the job waits for its answer. The job thread never
// runs an event handler, and the main thread never runs job code.
#include <QObject>

#include "gui/user_interface/user_interface.h"

namespace nimbra {

class UiThreadProxy : public UserInterface {
 public:
  // `target` lives on the thread of `context` (the main thread).
  UiThreadProxy(UserInterface& target, QObject& context) : target_(target), context_(context) {}

  bool DialogsAvailable() const override;
  bool JobSettingsDialogAvailable() const override;
  MessageResult ShowMessage(std::string_view text, MessageIcon icon, MessageButtons buttons,
                            bool setForeground) override;
  std::string SaveAs(std::string_view proposedName, bool confirmOverwrite,
                     bool setForeground) override;
  bool EditJobSettings(Dictionary& settings, std::string_view printerName,
                       std::string& confirmedOutputFile) override;
  bool OptionsDialogAvailable() const override;
  std::optional<std::string> SelectPrinter() override;
  // The error of the options dialog is raised again on the calling thread.
  void ShowOptionsDialog(std::string_view printerName) override;
  void SetTip(std::string_view tipText) override;
  void ShowTrayIcon() override;
  void HideTrayIcon() override;
  void SetProgressFile(std::string_view captureFile) override;
  void ShowBalloonTip(std::string_view fileName, long pageCount) override;
  bool BalloonClosed() const override;

 private:
  // Runs `call` on the main thread and returns its result once it has run.
  template <typename Call>
  auto OnUiThread(Call call) const;

  UserInterface& target_;
  QObject& context_;
};

}  // namespace nimbra
