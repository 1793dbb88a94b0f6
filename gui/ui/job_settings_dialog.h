#pragma once
// The per-job settings dialog "<printer> - Create PDF": the job's settings page by page; Save
// writes them into the job's dictionary after validation, Cancel leaves the job to end.
#include <string>

#include "gui/dialogs/job_settings_validation.h"
#include "gui/ui/settings_dialog.h"
#include "platform/dictionary.h"

namespace nimbra {

class JobSettingsDialog : public SettingsDialog {
  Q_OBJECT

 public:
  // `confirmedOutputFile`: the output name the person already agreed to (the Save As dialog's
  // answer); the dialog's browse button sets it, editing the name clears it.
  JobSettingsDialog(const Labels& labels, const std::string& printerName, Dictionary& settings,
                    std::string& confirmedOutputFile, std::vector<FontEntry> fonts,
                    QWidget* parent = nullptr);

  // True once Save passed validation.
  bool Accepted() const { return accepted_; }

 private:
  void Save();
  // The dependent-control rules, then the administrator's "disablecontrols" over them: the
  // rules would otherwise enable a locked control again.
  void UpdateControls();

  Dictionary& settings_;
  std::vector<std::string> disabledControls_;
  std::string& confirmedOutputFile_;
  std::string defaultFolder_;
  bool accepted_ = false;
};

}  // namespace nimbra
