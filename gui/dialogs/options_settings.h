#pragma once
// The settings the options dialog edits: a printer's stored settings, loaded without consuming
// a pending one-shot file, and written back to the file they came from when the person presses
// OK. "Defaults" replaces them by the default of every key; nothing is written before OK.
#include <string>
#include <string_view>

#include "platform/dictionary.h"
#include "settings/folders.h"
#include "settings/log.h"

namespace nimbra {

class FormControls;
class Labels;
class SettingsForm;

class OptionsSettings {
 public:
  // Raises the errors of LoadConfig, whose lines go to `log`; the files are in the data folder
  // of `folders`.
  OptionsSettings(RunLog& log, Folders& folders, std::string_view printerName);

  const Dictionary& Settings() const { return *settings_; }
  // The per-user settings file written by Accept.
  const std::string& FileName() const { return fileName_; }

  void ResetToDefaults();
  // The form's values into the settings (GetConfig), then the file is written (WriteConfig,
  // whose error is raised).
  void Accept(FormControls& form, const SettingsForm& rules);

 private:
  DictionaryPtr settings_;
  std::string fileName_;
};

// The question of the Defaults button.
std::string ResetDefaultsQuestion(const Labels& labels);

// The text box a macro button serves: member 0 txtPDFFileName, 1 txtAppendFileName,
// 2 txtSuperimposeFileName, 3 txtWatermarkText, 4-7 author, title, subject, keywords,
// 8 txtOwnerPassword, 9 txtUserPassword; "" for any other member.
std::string MacroTarget(int member);
// Appends the picked macro to the end of the text box the button serves ("" changes nothing).
void InsertMacro(FormControls& form, int member, std::string_view macro);

}  // namespace nimbra
