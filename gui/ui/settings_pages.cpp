/*
 * Builds the widget pages of both settings dialogs through PageBuilder rows, one function per
 * page. Each page is a plain QWidget that carries its key in the property pageKey. Every control
 * that the rules or SettingsDialog reach gets a fixed object name, such as txtPDFFileName or
 * cbZoom. Label strings carry their language-file number in brackets before the default text.
 * BuildJobSettingsPages and BuildOptionsPages return key and widget pairs for all pages; which
 * pages are shown, and in what order, is decided later from the visible list.
 */
#include "gui/ui/settings_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/ui/about_panel.h"
#include "gui/ui/localize_form.h"
#include "gui/ui/page_builder.h"
#include "gui/ui/password_field.h"

namespace nimbra {
namespace {

// SettingsDialog reads this key as pageKey; the Build functions also pass the same key beside the
// widget, and the two must agree.
QWidget* NewPage(QWidget* parent, const char* key) {
  auto* page = new QWidget(parent);
  page->setProperty("pageKey", key);
  return page;
}

// The colour field with its swatch and picker button; the paper with the preview marker.
void ColorRow(PageBuilder& rows, const char* label) {
  // The field is named txtWatermarkColor whatever its label, because the leave check, the picker
  // and the preview all look it up by that name.
  rows.Text("txtWatermarkColor", label, 7);
  auto* swatch = new QFrame;
  swatch->setObjectName("shapeWatermarkColor");
  swatch->setFrameShape(QFrame::Box);
  swatch->setFixedSize(24, 18);
  // Without autoFillBackground the palette colour set by the preview would not be painted.
  swatch->setAutoFillBackground(true);
  // Swatch and picker button share one cell, so the row's buttons line up with the other rows'.
  auto* cell = new QWidget;
  auto* parts = new QHBoxLayout(cell);
  parts->setContentsMargins(0, 0, 0, 0);
  parts->addWidget(swatch);
  auto* pick = new QPushButton("...", cell);
  pick->setObjectName("cmdBrowseWatermarkColor");
  // The button is not auto-default, so pressing Enter in the dialog does not open the colour
  // picker.
  pick->setAutoDefault(false);
  parts->addWidget(pick, 1);
  rows.After(cell);
}

QFrame* PreviewPaper() {
  auto* paper = new QFrame;
  paper->setObjectName("pbWatermarkPaper");
  paper->setFrameShape(QFrame::Box);
  // The sizes are fixed because the preview places the marker from these widths and heights.
  paper->setFixedSize(64, 90);
  paper->setAutoFillBackground(true);
  QPalette white = paper->palette();
  white.setColor(QPalette::Window, Qt::white);
  paper->setPalette(white);
  // The marker is a child of the paper, so moving it uses the paper's coordinates and it is
  // clipped to the paper.
  auto* marker = new QFrame(paper);
  marker->setObjectName("shapeWatermarkPreviewColor");
  marker->setFixedSize(36, 10);
  marker->setAutoFillBackground(true);
  return paper;
}

void PercentRow(PageBuilder& rows, const char* positionName, const char* positionLabel,
                const char* adjustmentName, const char* adjustmentLabel) {
  rows.List(positionName, positionLabel);
  rows.Text(adjustmentName, adjustmentLabel, 7);
  // The percent sign is a plain label after the adjustment box, not part of the field's text.
  rows.After(new QLabel("%"));
}

// The watermark controls; `options` adds the macro button and uses the options' labels.
void WatermarkRows(PageBuilder& rows, bool options) {
  // The two dialogs translate the shared rows from different label numbers, so options chooses
  // between pairs such as L14 and L64.
  rows.Text("txtWatermarkText", options ? "[L14]Text" : "[L64]Text");
  if (options) rows.MacroButton(3);
  rows.List("cbWatermarkFontName", "[L144]Font");
  ColorRow(rows, "[L138]Color");
  rows.Text("txtWatermarkFontSize", options ? "[L16]Size" : "[L66]Size", 3);
  // Font size and outline width are among the fields SettingsDialog checks when they are left.
  rows.Text("txtWatermarkOutlineWidth", "[L147]Outline width", 7);
  rows.List("cbWatermarkLayer", "[L148]Layer");
  // cbWatermarkRotation is checked on leaving, like cbZoom.
  rows.List("cbWatermarkRotation", options ? "[L15]Rotation (0-360)" : "[L65]Rotation (0-360)",
            true);
  PercentRow(rows, "cbWatermarkVerticalPosition", "[L139]Vertical position",
             "txtWatermarkVerticalAdjustment", "[L146]Vertical adjustment");
  PercentRow(rows, "cbWatermarkHorizontalPosition", "[L140]Horizontal position",
             "txtWatermarkHorizontalAdjustment", "[L145]Horizontal adjustment");
  // The preview paper stands beside the rows rather than in one of them.
  rows.Beside(PreviewPaper());
}

// Both dialogs end with this same about page.
QWidget* AboutPage(const Labels& labels, QWidget* parent) {
  QWidget* page = NewPage(parent, "about");
  PageBuilder rows(labels, page);
  rows.Wide(new AboutPanel(labels));
  rows.Finish();
  return page;
}

// The pages of the per-job settings dialog, one function each, in the order of its tabs.
QWidget* JobGeneralPage(const Labels& labels, QWidget* parent) {
  QWidget* general = NewPage(parent, "general");
  PageBuilder g(labels, general);
  // The ampersand marks the mnemonic letter of the label.
  g.Text("txtPDFFileName", "[L49]PDF &File Name");
  g.Button("cmdBrowsePDFFileName", "...");
  // cbQuality is on the job's general page but inside the Quality Settings frame of the options'
  // document page.
  g.List("cbQuality", "[L50]&Quality");
  g.Check("chkShowPDF", "[L51]&Show PDF after creation");
  g.Check("chkOpenFolder", "[L132]Open folder after creation");
  g.Finish();
  return general;
}

QWidget* JobDocumentPage(const Labels& labels, QWidget* parent) {
  QWidget* document = NewPage(parent, "document");
  PageBuilder d(labels, document);
  d.Text("txtAuthor", "[L68]Author");
  d.Text("txtTitle", "[L69]Title");
  d.Text("txtSubject", "[L70]Subject");
  d.Text("txtKeywords", "[L71]Keywords");
  d.Finish();
  return document;
}

QWidget* JobWatermarkPage(const Labels& labels, QWidget* parent) {
  QWidget* watermark = NewPage(parent, "watermark");
  PageBuilder w(labels, watermark);
  WatermarkRows(w, false);
  w.Finish();
  return watermark;
}

QWidget* JobMergePage(const Labels& labels, QWidget* parent) {
  QWidget* merge = NewPage(parent, "merge");
  PageBuilder m(labels, merge);
  // The three file name fields get tool tips with their full text once SettingsDialog wires them
  // by these names.
  m.Text("txtAppendFileName", "[L59]Append PDF");
  m.Button("cmdAppendFileName", "...");
  m.List("cbAppendPosition", "[L60]Position");
  m.Note(
      "[L61]You can append your PDF output with an existing PDF file. Select the PDF file you "
      "want to append to. You can also choose the position of your output in relation to the "
      "appended PDF file.");
  m.Text("txtSuperimposeFileName", "[L62]Background PDF");
  m.Button("cmdSuperimposeFileName", "...");
  m.Note(
      "[L63]The superimpose feature will write your PDF output on top of another PDF file. The "
      "best result is achieved if the imposed documents are using the same paper format.");
  m.Finish();
  return merge;
}

// Unlike the options page, the job's password rows carry no macro buttons.
QWidget* JobSecurityPage(const Labels& labels, QWidget* parent) {
  QWidget* security = NewPage(parent, "security");
  PageBuilder s(labels, security);
  MakePasswordField(labels, s.Text("txtOwnerPassword", "[L52]Owner password"));
  MakePasswordField(labels, s.Text("txtUserPassword", "[L53]User password"));
  s.List("cbKeyLength", "[L54]Key Length");
  // The permissions frame is named framePermissions so the rules can reach it by name, and its own
  // builder places its rows inside it.
  PageBuilder p(labels, s.Frame("framePermissions", "[L55]Permissions"));
  p.Check("chkPermissions", "[L56]Set Permissions");
  p.List("cbPermissionsPrint", "[L57]Print");
  p.Check("chkPermissionsCopy", "[L58]Copy to clipboard");
  s.Finish();
  return security;
}

QWidget* JobOtherPage(const Labels& labels, QWidget* parent) {
  QWidget* other = NewPage(parent, "other");
  PageBuilder o(labels, other);
  // cbZoom is one of the fields SettingsDialog checks on leaving, in both dialogs.
  o.List("cbZoom", "[L151]Initial zoom level", true);
  o.Finish();
  return other;
}

// The pages of the options dialog, one function each, in the order of the dialog's tabs.
QWidget* OptionsGeneralPage(const Labels& labels, QWidget* parent) {
  QWidget* general = NewPage(parent, "general");
  PageBuilder g(labels, general);
  // A frame built with nullptr has no object name; only its contents are reached by name.
  PageBuilder output(labels, g.Frame(nullptr, "[L25]Output"));
  // Here txtPDFFileName keeps what is typed, because SettingsDialog completes the output name on
  // leaving only in the job dialog.
  output.Text("txtPDFFileName", "[L26]PDF &File Name");
  output.Button("cmdBrowsePDFFileName", "...");
  output.MacroButton(0);
  output.Check("chkConfirmOverwrite", "[L27]Confirm overwrite");
  output.Check("chkRememberLastFileName", "[L134]Remember last filename");
  output.Check("chkRememberLastFolderName", "[L135]Remember last folder");
  PageBuilder showPdf(labels, g.Frame(nullptr, "[L28]Show PDF"));
  showPdf.Note("[L29]Open the PDF document after creation?");
  // The three buttons share the name optShowPDF; the number is each button's position in the
  // group, which the form's Option reads back and SetOption selects.
  showPdf.Option("optShowPDF", 0, "[L30]Ask");
  showPdf.Option("optShowPDF", 1, "[L31]Yes");
  showPdf.Option("optShowPDF", 2, "[L32]No");
  g.Finish();
  return general;
}

QWidget* OptionsDialogsPage(const Labels& labels, QWidget* parent) {
  QWidget* dialogs = NewPage(parent, "dialogs");
  PageBuilder dl(labels, dialogs);
  PageBuilder saveAs(labels, dl.Frame(nullptr, "[L1]Save As - Dialog"));
  saveAs.Note("[L2]When will the \"Save As\" dialog be shown?");
  saveAs.Option("optShowDialog", 0, "[L3]When no file name is specified");
  saveAs.Option("optShowDialog", 1, "[L4]Always");
  saveAs.Option("optShowDialog", 2, "[L5]Never");
  PageBuilder settings(labels, dl.Frame(nullptr, "[L6]PDF Settings - Dialog"));
  settings.Note("[L7]When should the \"PDF Settings\" dialog be shown?");
  // rbShowSettings is a group of two, with Always at position 0 and Never at position 1.
  settings.Option("rbShowSettings", 0, "[L8]Always");
  settings.Option("rbShowSettings", 1, "[L9]Never");
  PageBuilder others(labels, dl.Frame(nullptr, "[L10]Other Dialogs"));
  others.Check("chkSuppressErrors", "[L11]Suppress all errors");
  dl.Finish();
  return dialogs;
}

QWidget* OptionsDocumentPage(const Labels& labels, QWidget* parent) {
  QWidget* document = NewPage(parent, "document");
  PageBuilder d(labels, document);
  PageBuilder properties(labels, d.Frame(nullptr, "[L18]Document Properties"));
  properties.Text("txtAuthor", "[L19]Author");
  properties.MacroButton(4);
  // The Use Default box is added without a name beside the author field; it gets its name once the
  // page is finished.
  properties.After(new QCheckBox(LocalizedText(labels, "[L20]Use Default")));
  properties.Text("txtTitle", "[L22]Title");
  properties.MacroButton(5);
  properties.After(new QCheckBox(LocalizedText(labels, "[L21]Use Default")));
  properties.Text("txtSubject", "[L23]Subject");
  properties.MacroButton(6);
  properties.Text("txtKeywords", "[L24]Keywords");
  properties.MacroButton(7);
  PageBuilder quality(labels, d.Frame(nullptr, "[L33]Quality Settings"));
  quality.List("cbQuality", "[L34]PDF &Quality");
  d.Finish();
  // The "Use Default" boxes stand beside their fields; name them after creation.
  const QList<QCheckBox*> useDefault = document->findChildren<QCheckBox*>();
  useDefault[0]->setObjectName("chkUseDefaultAuthor");
  useDefault[1]->setObjectName("chkUseDefaultTitle");
  return document;
}

QWidget* OptionsWatermarkPage(const Labels& labels, QWidget* parent) {
  QWidget* watermark = NewPage(parent, "watermark");
  PageBuilder w(labels, watermark);
  PageBuilder wf(labels, w.Frame(nullptr, "[L13]Watermark"));
  WatermarkRows(wf, true);
  w.Finish();
  return watermark;
}

QWidget* OptionsMergePage(const Labels& labels, QWidget* parent) {
  QWidget* merge = NewPage(parent, "merge");
  PageBuilder m(labels, merge);
  PageBuilder append(labels, m.Frame(nullptr, "[L35]Append To PDF"));
  append.Text("txtAppendFileName", "[L36]Append PDF");
  append.Button("cmdAppendFileName", "...");
  append.MacroButton(1);
  append.List("cbAppendPosition", "[L37]Position");
  PageBuilder superimpose(labels, m.Frame(nullptr, "[L38]Superimpose Documents"));
  superimpose.Text("txtSuperimposeFileName", "[L39]Background PDF");
  superimpose.Button("cmdSuperimposeFileName", "...");
  superimpose.MacroButton(2);
  m.Finish();
  return merge;
}

QWidget* OptionsSecurityPage(const Labels& labels, QWidget* parent) {
  QWidget* security = NewPage(parent, "security");
  PageBuilder s(labels, security);
  PageBuilder passwords(labels, s.Frame(nullptr, "[L40]Password Protection"));
  MakePasswordField(labels, passwords.Text("txtOwnerPassword", "[L41]Owner password"));
  passwords.MacroButton(8);
  MakePasswordField(labels, passwords.Text("txtUserPassword", "[L42]User password"));
  passwords.MacroButton(9);
  passwords.List("cbKeyLength", "[L43]Key Length");
  PageBuilder permissions(labels, s.Frame("framePermissions", "[L44]Permissions"));
  permissions.Check("chkPermissions", "[L45]Set Permissions");
  permissions.List("cbPermissionsPrint", "[L46]Print");
  permissions.Check("chkPermissionsCopy", "[L47]Copy to clipboard");
  s.Finish();
  return security;
}

QWidget* OptionsOtherPage(const Labels& labels, QWidget* parent) {
  QWidget* other = NewPage(parent, "other");
  PageBuilder o(labels, other);
  PageBuilder view(labels, o.Frame(nullptr, "[L154]Other Settings"));
  view.List("cbZoom", "[L151]Initial zoom level", true);
  // In the options dialog chkOpenFolder sits on this page, but in the job dialog it is on the
  // general page.
  view.Check("chkOpenFolder", "[L132]Open destination folder after creation");
  o.Finish();
  return other;
}

}  // namespace

// The pages are created as children of parent, so the ones BuildPages hides stay alive and keep
// their controls. This order is only the order of all; the tab order comes from the visible list.
SettingsPageList BuildJobSettingsPages(const Labels& labels, QWidget* parent) {
  SettingsPageList pages;
  pages.emplace_back("general", JobGeneralPage(labels, parent));
  pages.emplace_back("document", JobDocumentPage(labels, parent));
  pages.emplace_back("watermark", JobWatermarkPage(labels, parent));
  pages.emplace_back("merge", JobMergePage(labels, parent));
  pages.emplace_back("security", JobSecurityPage(labels, parent));
  pages.emplace_back("other", JobOtherPage(labels, parent));
  pages.emplace_back("about", AboutPage(labels, parent));
  return pages;
}

// The options dialog has a dialogs page that the job dialog lacks; its other keys match those of
// the job pages.
SettingsPageList BuildOptionsPages(const Labels& labels, QWidget* parent) {
  SettingsPageList pages;
  pages.emplace_back("general", OptionsGeneralPage(labels, parent));
  pages.emplace_back("dialogs", OptionsDialogsPage(labels, parent));
  pages.emplace_back("document", OptionsDocumentPage(labels, parent));
  pages.emplace_back("watermark", OptionsWatermarkPage(labels, parent));
  pages.emplace_back("merge", OptionsMergePage(labels, parent));
  pages.emplace_back("security", OptionsSecurityPage(labels, parent));
  pages.emplace_back("other", OptionsOtherPage(labels, parent));
  pages.emplace_back("about", AboutPage(labels, parent));
  return pages;
}

}  // namespace nimbra
