#pragma once
// The dialogs of a job: whether any can be shown at all, the Save As dialog and the per-job
// settings dialog.
#include <optional>
#include <string>
#include <string_view>

namespace nimbra {

class Dictionary;

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // False when no dialog can be shown (no display): a dialog that would be shown counts as not
  // available and the job goes on unattended; a question is answered with its "no" choice.
  virtual bool DialogsAvailable() const = 0;

  // The Save As dialog of a job, proposing `proposedName`: the chosen file name, or "" when
  // cancelled. With `confirmOverwrite` an existing file is only taken after the person agreed.
  virtual std::string SaveAs(std::string_view proposedName, bool confirmOverwrite,
                             bool setForeground) = 0;

  // Whether the per-job settings dialog exists in this user interface; where it does not, a
  // job runs as if "showsettings" were "never".
  virtual bool JobSettingsDialogAvailable() const { return DialogsAvailable(); }

  // The per-job settings dialog "<printerName> - Create PDF", modal on the job's settings (which
  // it edits in place). `confirmedOutputFile` is the output name the person already agreed to
  // overwrite (the job's Save As answer); the dialog does not ask about it again, sets it from
  // its own browse button and clears it when the name is edited. Returns true when the person
  // accepted the dialog.
  virtual bool EditJobSettings(Dictionary& settings, std::string_view printerName,
                               std::string& confirmedOutputFile) = 0;

  // Whether this user interface has the choice of printer and the options dialog; where it does
  // not, the program started without a job can only say so.
  virtual bool OptionsDialogAvailable() const { return false; }
  // The printer whose options are edited, among the printers on the monitor's port: none gives
  // "", one is taken without asking, several are offered in a list (nullopt when the person
  // cancelled: the options are not shown). Called only when OptionsDialogAvailable().
  virtual std::optional<std::string> SelectPrinter() { return std::string(); }
  // The options dialog "<printerName> - Options", modal; its OK writes the printer's settings
  // file. Raises the error of reading or writing that file. Called only when
  // OptionsDialogAvailable().
  virtual void ShowOptionsDialog(std::string_view /*printerName*/) {}
};

}  // namespace nimbra
