/*
 * Builds the per-job settings dialog on SettingsDialog's pages. rules_ loads the job's dictionary
 * into the form and writes it back on Save. The administrator's hidecontrols and disablecontrols
 * keys hide or lock named controls, and the locks are reapplied after every rule update.
 * confirmedOutputFile_ tracks an output name already agreed to; it is passed to validation
 * together with an overwrite prompt, set by browsing and cleared by a differing edit.
 */
#include "gui/ui/job_settings_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "gui/dialogs/field_checks.h"
#include "gui/dialogs/job_controls.h"
#include "gui/dialogs/output_name.h"
#include "gui/ui/localize_form.h"
#include "gui/ui/page_builder.h"
#include "settings/localisation.h"
#include "settings/settings_keys.h"

namespace nimbra {

JobSettingsDialog::JobSettingsDialog(const Labels& labels, const std::string& printerName,
                                     Dictionary& settings, std::string& confirmedOutputFile,
                                     std::vector<FontEntry> fonts, QWidget* parent)
    : SettingsDialog(labels, DialogKind::kJobSettings, std::move(fonts), parent),
      settings_(settings),
      confirmedOutputFile_(confirmedOutputFile) {
  setObjectName("frmPrintConfig");
  setWindowTitle(QString::fromStdString(printerName + " - " + labels_.Localize("[L89]Create PDF")));
  // Which pages are shown depends on the hidetabs setting.
  BuildPages(BuildJobSettingsPages(labels_, this),
             VisiblePages(labels_, DialogKind::kJobSettings, settings.Item("hidetabs")));

  auto* save = new QPushButton(LocalizedText(labels_, "[L127]Save"), this);
  save->setObjectName("cmdOK");
  save->setDefault(true);
  auto* cancel = new QPushButton(LocalizedText(labels_, "[L129]Cancel"), this);
  cancel->setObjectName("cmdCancel");
  cancel->setAutoDefault(false);
  ButtonRow()->addStretch(1);
  ButtonRow()->addWidget(save);
  ButtonRow()->addWidget(cancel);
  connect(save, &QPushButton::clicked, this, &JobSettingsDialog::Save);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  for (const std::string& name : ControlNames(settings.Item("hidecontrols"))) {
    for (QWidget* widget : form_.Widgets(name)) widget->hide();
  }
  disabledControls_ = ControlNames(settings.Item("disablecontrols"));

  defaultFolder_ = DefaultOutputFolder(settings.Item("output"));
  // The form is filled from the settings before UpdateControls and UpdatePreview run, so both work
  // from the job's values.
  rules_.SetConfig(settings, form_);
  UpdateControls();
  UpdatePreview();
  ShowPage(0);

  // Edits in these fields and clicks on chkPermissions re-run the rules and then reapply the
  // locks.
  for (const char* name : {"txtAppendFileName", "txtOwnerPassword", "txtUserPassword"}) {
    connect(findChild<QLineEdit*>(name), &QLineEdit::textChanged, this,
            &JobSettingsDialog::UpdateControls);
  }
  connect(findChild<QCheckBox*>("chkPermissions"), &QCheckBox::clicked, this,
          &JobSettingsDialog::UpdateControls);
  connect(findChild<QLineEdit*>("txtPDFFileName"), &QLineEdit::textChanged, this,
          [this](const QString& text) {
            // Editing "a.pdf" to "a.pd" clears the confirmation. Typing "a.pdf" back does not
            // restore it, because the comparison is then against "".
            if (text.toStdString() != confirmedOutputFile_) confirmedOutputFile_.clear();
          });
  connect(findChild<QPushButton*>("cmdBrowsePDFFileName"), &QPushButton::clicked, this, [this] {
    const std::string chosen = BrowseOutput(ConfirmOverwrite(settings_));
    // An empty result leaves the previous confirmation as it was.
    if (!chosen.empty()) confirmedOutputFile_ = chosen;
  });
  connect(findChild<QPushButton*>("cmdAppendFileName"), &QPushButton::clicked, this,
          [this] { BrowsePdf("txtAppendFileName", "[L79]Select a PDF File", false); });
  connect(findChild<QPushButton*>("cmdSuperimposeFileName"), &QPushButton::clicked, this,
          [this] { BrowsePdf("txtSuperimposeFileName", "[L79]Select a PDF File", true); });
  connect(findChild<QPushButton*>("cmdBrowseWatermarkColor"), &QPushButton::clicked, this,
          &JobSettingsDialog::BrowseColor);
}

void JobSettingsDialog::UpdateControls() {
  UpdateJobControls(form_);
  for (const std::string& name : disabledControls_) {
    for (QWidget* widget : form_.Widgets(name)) widget->setEnabled(false);
  }
}

void JobSettingsDialog::Save() {
  // The form is written into settings_ before validating, so the dictionary holds the edited
  // values even when validation fails and the dialog stays open.
  rules_.GetConfig(form_, settings_, defaultFolder_);
  ValidationPrompts prompts;
  prompts.warn = [this](const std::string& text) { Warn(text); };
  prompts.confirmOverwrite = [this](const std::string& fileName) {
    return ConfirmOverwriteOf(fileName);
  };
  const std::optional<FieldLocation> failure =
      ValidateJobSettings(labels_, settings_, confirmedOutputFile_, prompts);
  if (failure) {
    // Shows the page whose key matches the failing field's page. If several match, the last one
    // wins; if none does, the current page stays.
    for (std::size_t i = 0; i < Pages().size(); ++i) {
      if (Pages()[i].key == failure->page) ShowPage(static_cast<int>(i));
    }
    // The warning box had the keyboard: the dialog takes it back for the field.
    activateWindow();
    if (QWidget* field = findChild<QWidget*>(QString::fromStdString(failure->control))) {
      field->setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  // Set only on this path. Cancel or closing leaves it false, even though an earlier failed Save
  // may already have written values into settings_.
  accepted_ = true;
  accept();
}

}  // namespace nimbra
