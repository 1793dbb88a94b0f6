#pragma once
// The options dialog "<printer> - Options": a printer's stored settings on eight pages with a
// quick-help panel explaining the focused control. OK writes the settings file; Cancel leaves
// it untouched; Defaults puts every setting back to its default (written only by OK).
#include <exception>
#include <string>

#include "gui/dialogs/options_settings.h"
#include "gui/ui/settings_dialog.h"

class QLabel;

namespace nimbra {

class OptionsDialog : public SettingsDialog {
  Q_OBJECT

 public:
  OptionsDialog(const Labels& labels, const std::string& printerName, OptionsSettings& settings,
                std::vector<FontEntry> fonts, QWidget* parent = nullptr);

  // Shows the help of a topic ("start", "tab_general", "pdffilename", ...).
  void ShowHelp(const std::string& topic);
  // A failure of writing the settings file on OK; the dialog has closed. Rethrown by the caller.
  std::exception_ptr Error() const { return error_; }

 protected:
  void PageShown(const std::string& key) override;
  void ControlFocused(QWidget* control) override;

 private:
  void Ok();
  void ResetDefaults();

  OptionsSettings& settings_;
  QLabel* heading_;
  QLabel* content_;
  std::exception_ptr error_;
};

// Shows the options dialog of `printerName` modally: loads its settings without consuming a
// one-shot file, and raises the loading or writing error.
void RunOptionsDialog(RunLog& log, const Labels& labels, Folders& folders,
                      const std::string& printerName, QWidget* parent = nullptr);

}  // namespace nimbra
