/*
 * Shows one printer's stored settings for editing, with a quick-help panel down the side whose
 * text follows the page shown and the control focused. The constructor builds the panel, the pages
 * and the button row, wires the browse, macro and help controls by object name, then fills the
 * form from the settings. Defaults resets the settings object and refills the form. OK hands the
 * form to the settings object inside a try block. Any exception is stored, the dialog closes, and
 * RunOptionsDialog rethrows it after exec returns.
 */
#include "gui/ui/options_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/dialogs/field_checks.h"
#include "gui/dialogs/font_list.h"
#include "gui/dialogs/quick_help.h"
#include "gui/ui/localize_form.h"
#include "gui/ui/macro_picker.h"
#include "gui/ui/message_box.h"
#include "gui/ui/page_builder.h"
#include "settings/localisation.h"
#include "settings/settings_keys.h"

namespace nimbra {

OptionsDialog::OptionsDialog(const Labels& labels, const std::string& printerName,
                             OptionsSettings& settings, std::vector<FontEntry> fonts,
                             QWidget* parent)
    : SettingsDialog(labels, DialogKind::kOptions, std::move(fonts), parent), settings_(settings) {
  setObjectName("frmOptions");
  // The caption is the printer name followed by the localised word, for example "PDF - Options"
  // for a printer named "PDF".
  setWindowTitle(QString::fromStdString(printerName + " - " + labels_.Localize("[L88]Options")));

  auto* help = new QFrame(this);
  help->setObjectName("pbQuickHelp");
  // Without auto-fill the frame would not paint the palette's Window colour set below, and the
  // white text would sit on the dialog's own background.
  help->setAutoFillBackground(true);
  QPalette dark = help->palette();
  dark.setColor(QPalette::Window, QColor("#2c3750"));
  dark.setColor(QPalette::WindowText, Qt::white);
  help->setPalette(dark);
  help->setFixedWidth(220);
  auto* helpRows = new QVBoxLayout(help);
  heading_ = new QLabel(LocalizedText(labels_, "[L12]Heading"), help);
  heading_->setObjectName("lblHelpHeading");
  QFont bold = heading_->font();
  bold.setBold(true);
  heading_->setFont(bold);
  heading_->setWordWrap(true);
  content_ = new QLabel(help);
  content_->setObjectName("lblHelpContent");
  content_->setWordWrap(true);
  content_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  helpRows->addWidget(heading_);
  // The content label takes the stretch, so the heading stays at the top of the panel while a long
  // body fills the height below it.
  helpRows->addWidget(content_, 1);
  ContentRow()->addWidget(help);

  BuildPages(BuildOptionsPages(labels_, this), VisiblePages(labels_, DialogKind::kOptions, ""));

  auto* reset = new QPushButton(LocalizedText(labels_, "[L155]Defaults"), this);
  reset->setObjectName("cmdReset");
  reset->setToolTip(
      LocalizedText(labels_, "[L158]Click this button to restore the default values"));
  // Only OK is default. Turning off auto-default here and on Cancel keeps Enter on OK even when
  // one of these buttons has focus.
  reset->setAutoDefault(false);
  auto* ok = new QPushButton(LocalizedText(labels_, "[L128]OK"), this);
  ok->setObjectName("cmdOK");
  ok->setDefault(true);
  auto* cancel = new QPushButton(LocalizedText(labels_, "[L129]Cancel"), this);
  cancel->setObjectName("cmdCancel");
  cancel->setAutoDefault(false);
  ButtonRow()->addWidget(reset);
  ButtonRow()->addStretch(1);
  ButtonRow()->addWidget(ok);
  ButtonRow()->addWidget(cancel);
  connect(reset, &QPushButton::clicked, this, &OptionsDialog::ResetDefaults);
  connect(ok, &QPushButton::clicked, this, &OptionsDialog::Ok);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // Every macro button shares the object name "cmdMacro" and tells its field apart by the "member"
  // property that PageBuilder::MacroButton set.
  for (QWidget* widget : form_.Widgets("cmdMacro")) {
    auto* button = qobject_cast<QPushButton*>(widget);
    const int member = button->property("member").toInt();
    connect(button, &QPushButton::clicked, this, [this, member] {
      MacroPicker picker(labels_, this);
      picker.exec();
      // Runs after the modal picker's exec returns and inserts the picker's macro into the text
      // box that `member` identifies.
      InsertMacro(form_, member, picker.macro().toStdString());
    });
  }
  // These lookups by name depend on the pages built above having created buttons with exactly
  // these object names.
  connect(findChild<QPushButton*>("cmdBrowsePDFFileName"), &QPushButton::clicked, this,
          [this] { BrowseOutput(ConfirmOverwrite(settings_.Settings())); });
  connect(findChild<QPushButton*>("cmdAppendFileName"), &QPushButton::clicked, this,
          [this] { BrowsePdf("txtAppendFileName", "[L79]Select a PDF File", false); });
  connect(findChild<QPushButton*>("cmdSuperimposeFileName"), &QPushButton::clicked, this,
          [this] { BrowsePdf("txtSuperimposeFileName", "[L78]Select a PDF File Name", true); });
  connect(findChild<QPushButton*>("cmdBrowseWatermarkColor"), &QPushButton::clicked, this,
          &OptionsDialog::BrowseColor);
  connect(findChild<QCheckBox*>("chkPermissionsCopy"), &QCheckBox::clicked, this,
          [this] { ShowHelp("permissionscopy"); });

  // The order matters: the start help goes up first, SetConfig copies the settings into the form's
  // controls, and only then does the preview read them.
  ShowHelp("start");
  rules_.SetConfig(settings_.Settings(), form_);
  UpdatePreview();
  ShowPage(0);
}

void OptionsDialog::ShowHelp(const std::string& topic) {
  const QuickHelpText help = QuickHelp(labels_, topic);
  heading_->setText(QString::fromStdString(help.heading));
  content_->setText(QString::fromStdString(help.body));
}

void OptionsDialog::PageShown(const std::string& key) { ShowHelp(PageHelpTopic(key)); }

void OptionsDialog::ControlFocused(QWidget* control) {
  if (!control) return;
  // Maps the control's object name to a help topic. A control with no topic keeps whatever help is
  // already showing.
  const std::string topic = QuickHelpTopic(control->objectName().toStdString());
  if (!topic.empty()) ShowHelp(topic);
}

void OptionsDialog::ResetDefaults() {
  // Only Yes goes on. No, Cancel and closing the box all leave the settings as they are.
  if (ShowMessageBox(QString::fromStdString(ResetDefaultsQuestion(labels_)), MessageIcon::kQuestion,
                     MessageButtons::kYesNoCancel, false, this) != MessageResult::kYes) {
    return;
  }
  // This resets the settings held in memory and copies them back into the form. Nothing is written
  // to the file here.
  settings_.ResetToDefaults();
  rules_.SetConfig(settings_.Settings(), form_);
  UpdatePreview();
}

void OptionsDialog::Ok() {
  // The exception is kept instead of thrown, because it must not pass out of a slot through Qt's
  // event loop.
  try {
    settings_.Accept(form_, rules_);
  } catch (...) {
    error_ = std::current_exception();
  }
  // The dialog closes whether or not the settings were written.
  accept();
}

void RunOptionsDialog(RunLog& log, const Labels& labels, Folders& folders,
                      const std::string& printerName, QWidget* parent) {
  // Loading happens in this constructor, so a loading error propagates before any dialog appears.
  OptionsSettings settings(log, folders, printerName);
  OptionsDialog dialog(labels, printerName, settings, ReadTrueTypeFonts(), parent);
  dialog.exec();
  if (dialog.Error()) std::rethrow_exception(dialog.Error());
}

}  // namespace nimbra
