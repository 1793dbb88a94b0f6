#pragma once
// The dialogs of a job: whether any can be shown at all, the Save As dialog and the per-job
// settings dialog.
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

  // The per-job settings dialog, modal on the job's settings (which it edits in place).
  // Returns true when the person accepted it.
  virtual bool EditJobSettings(Dictionary& settings) = 0;
};

}  // namespace nimbra
