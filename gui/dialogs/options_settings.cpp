/*
 * Holds one printer's settings for the options dialog. The constructor loads them and records
 * their file, ResetToDefaults swaps in defaults, and Accept copies the form into them and then
 * writes that file. MacroTarget maps a macro button's member index to its text box, and
 * InsertMacro appends to it.
 */
#include "gui/dialogs/options_settings.h"

#include "gui/dialogs/form_controls.h"
#include "gui/dialogs/settings_form.h"
#include "settings/localisation.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

namespace nimbra {

OptionsSettings::OptionsSettings(RunLog& log, Folders& folders, std::string_view printerName) {
  // In the body: LoadConfig writes the file name, which must exist by then.
  settings_ = LoadConfig(log, folders, printerName, /*ignoreRunonce=*/true, fileName_);
}

void OptionsSettings::ResetToDefaults() { settings_ = DefaultSettings(); }

// GetConfig must run before WriteConfig, or the file would receive the values from before the form
// was read.
void OptionsSettings::Accept(FormControls& form, const SettingsForm& rules) {
  rules.GetConfig(form, *settings_, {});
  WriteConfig(fileName_, *settings_);
}

std::string ResetDefaultsQuestion(const Labels& labels) {
  return labels.Localize("[L156]Do you want to reset the dialog values to default values?") +
         "\n\nPlease note that you current settings will be overwritten.";
}

std::string MacroTarget(int member) {
  static constexpr const char* kTargets[] = {
      "txtPDFFileName", "txtAppendFileName", "txtSuperimposeFileName", "txtWatermarkText",
      "txtAuthor",      "txtTitle",          "txtSubject",             "txtKeywords",
      "txtOwnerPassword", "txtUserPassword"};
  // The bounds check keeps the array access in range; e.g. member 10 or -1 gives "", and
  // InsertMacro then returns without changing anything.
  if (member < 0 || member >= static_cast<int>(std::size(kTargets))) return {};
  return kTargets[member];
}

void InsertMacro(FormControls& form, int member, std::string_view macro) {
  const std::string target = MacroTarget(member);
  if (target.empty() || macro.empty()) return;
  // The macro is added after the existing text, not at any cursor position.
  form.SetText(target, form.Text(target) + std::string(macro));
}

}  // namespace nimbra
