/*
 * Carries each UserInterface call of a run with a display over to Qt. Text arrives as
 * std::string_view and reaches Qt through Q as a UTF-8 QString. Dialogs run modally and return
 * their answer, and the tray calls go straight to ProgressTray. The constructor hands the tray a
 * pointer to notifications_ and a page counter, so notifications_ must be constructed before
 * tray_, which their declaration order ensures.
 */
#include "gui/ui/qt_user_interface.h"

#include "gui/dialogs/font_list.h"
#include "gui/dialogs/instance_selection.h"
#include "gui/render/page_count.h"
#include "gui/ui/instance_list_dialog.h"
#include "gui/ui/job_settings_dialog.h"
#include "gui/ui/message_box.h"
#include "gui/ui/options_dialog.h"
#include "gui/ui/save_dialog.h"
#include "settings/log.h"

namespace nimbra {
namespace {

// Passes the length explicitly, so a view that is not null-terminated converts correctly; an empty
// view gives an empty QString.
QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The tray counts pages through ReadPageCount and narrows the result to long for the balloon.
QtUserInterface::QtUserInterface(RunLog& log, const Labels& labels, Folders& folders)
    : log_(log),
      labels_(labels),
      folders_(folders),
      tray_(
          labels, &notifications_,
          [](const QString& file) { return static_cast<long>(ReadPageCount(file.toStdString())); },
          SystemDesktopActions(log)) {}

MessageResult QtUserInterface::ShowMessage(std::string_view text, MessageIcon icon,
                                           MessageButtons buttons, bool setForeground) {
  // The log keeps every message, as without a display.
  log_.TryWrite("Message: " + std::string(text));
  return ShowMessageBox(Q(text), icon, buttons, setForeground);
}

std::string QtUserInterface::SaveAs(std::string_view proposedName, bool confirmOverwrite,
                                    bool setForeground) {
  return nimbra::SaveAs(labels_, Q(proposedName), confirmOverwrite, setForeground).toStdString();
}

bool QtUserInterface::EditJobSettings(Dictionary& settings, std::string_view printerName,
                                      std::string& confirmedOutputFile) {
  JobSettingsDialog dialog(labels_, std::string(printerName), settings, confirmedOutputFile,
                           ReadTrueTypeFonts());
  // The dialog appears for a print job the person started elsewhere: it comes to the front.
  dialog.show();
  // show() creates the window first, so there is something to raise before exec() starts the modal
  // loop.
  ForceForeground(dialog);
  dialog.exec();
  return dialog.Accepted();
}

std::optional<std::string> QtUserInterface::SelectPrinter() {
  // The picker lambda captures this so it can reach labels_ when nimbra::SelectPrinter asks for a
  // choice among the names.
  return nimbra::SelectPrinter(
      [this](const std::vector<std::string>& names) { return PickPrinter(labels_, names); });
}

void QtUserInterface::ShowOptionsDialog(std::string_view printerName) {
  RunOptionsDialog(log_, labels_, folders_, std::string(printerName));
}

void QtUserInterface::SetTip(std::string_view tipText) { tray_.SetTip(Q(tipText)); }
void QtUserInterface::ShowTrayIcon() { tray_.ShowTrayIcon(); }
void QtUserInterface::HideTrayIcon() { tray_.HideTrayIcon(); }
void QtUserInterface::SetProgressFile(std::string_view captureFile) {
  tray_.SetProgressFile(Q(captureFile));
}
void QtUserInterface::ShowBalloonTip(std::string_view fileName, long pageCount) {
  tray_.ShowBalloonTip(Q(fileName), pageCount);
}
bool QtUserInterface::BalloonClosed() const { return tray_.BalloonClosed(); }

}  // namespace nimbra
