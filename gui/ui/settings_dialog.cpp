/*
 * Implements the base that the job settings dialog and the options dialog share. The constructor
 * lays out the tab strip above a row of buttons and installs an application-wide event filter.
 * BuildPages then turns the prepared page widgets into tabs, lets the rules fill the lists and
 * connects the preview and tool tips. From then on eventFilter drives the keyboard page moves,
 * select-all on entry and the checks on leaving a field, and subclasses react through PageShown,
 * ControlFocused and FieldLeft.
 */
#include "gui/ui/settings_dialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFocusEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/dialogs/field_checks.h"
#include "gui/dialogs/fixed_lists.h"
#include "gui/dialogs/output_name.h"
#include "gui/dialogs/watermark_preview.h"
#include "gui/ui/message_box.h"
#include "gui/ui/localize_form.h"
#include "gui/ui/page_builder.h"
#include "gui/ui/save_dialog.h"

namespace nimbra {
namespace {

// Controls whose entry is checked when the person leaves them.
constexpr const char* kCheckedFields[] = {
    "txtWatermarkColor", "txtWatermarkFontSize", "txtWatermarkOutlineWidth",
    "txtWatermarkVerticalAdjustment", "txtWatermarkHorizontalAdjustment",
    "cbWatermarkRotation", "cbZoom"};

// A linear, case-sensitive comparison of the object name against the seven names.
bool IsCheckedField(const QString& name) {
  for (const char* field : kCheckedFields) {
    if (name == field) return true;
  }
  return false;
}

// Maps a list position to the key of the entry at that position in iteration order; position 2
// gives the third entry's key. A negative or too large position, such as -1 when nothing is
// selected, gives "".
std::string KeyAtPosition(const Dictionary& list, int position) {
  int i = 0;
  for (const auto& entry : list) {
    if (i++ == position) return entry.key;
  }
  return {};
}

// The swatches paint their palette's Window colour because their pages set autoFillBackground; a
// missing widget is skipped.
void Fill(QWidget* widget, const std::string& colorText) {
  if (!widget) return;
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, QColor(QString::fromStdString(colorText)));
  widget->setPalette(palette);
}

}  // namespace

SettingsDialog::SettingsDialog(const Labels& labels, DialogKind kind, std::vector<FontEntry> fonts,
                               QWidget* parent)
    : QDialog(parent), labels_(labels), rules_(labels, kind, std::move(fonts)), form_(this) {
  auto* main = new QVBoxLayout(this);
  content_ = new QHBoxLayout;
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("tc");
  // Every tab stays in sight: the dialog is as wide as its tab strip needs.
  tabs_->setUsesScrollButtons(false);
  content_->addWidget(tabs_, 1);
  main->addLayout(content_, 1);
  buttons_ = new QHBoxLayout;
  main->addLayout(buttons_);
  // The index is checked because currentChanged can report -1 when no tab is current; a page the
  // person turns reaches PageShown through this signal.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index >= 0 && index < static_cast<int>(pages_.size())) PageShown(pages_[index].key);
  });
  // The dialog sees keys and focus changes before its controls do.
  qApp->installEventFilter(this);
}

void SettingsDialog::BuildPages(const SettingsPageList& all, const std::vector<DialogPage>& visible) {
  pages_ = visible;
  // Only the job settings dialog pads its captions with a space on each side.
  const bool padded = rules_.Kind() == DialogKind::kJobSettings;
  for (const auto& [key, page] : all) {
    const DialogPage* shown = nullptr;
    for (const DialogPage& candidate : visible) {
      if (candidate.key == key) shown = &candidate;
    }
    if (!shown) {
      page->hide();
      continue;
    }
  }
  // Tabs follow the order of visible, not of all; pages_[n] describes tab n only when every
  // visible key has a widget in all.
  for (const DialogPage& page : visible) {
    for (const auto& [key, widget] : all) {
      if (key != page.key) continue;
      const QString caption = QString::fromStdString(page.caption);
      tabs_->addTab(widget, padded ? " " + caption + " " : caption);
    }
  }
  // Lists are filled and fields wired only now, because both look controls up by name and the
  // pages must already exist.
  rules_.FillLists(form_);
  WireFields();
}

void SettingsDialog::WireFields() {
  // A file name may be longer than its box, so the tool tip always shows the whole text.
  for (const char* name : {"txtPDFFileName", "txtAppendFileName", "txtSuperimposeFileName"}) {
    if (auto* edit = findChild<QLineEdit*>(name)) {
      connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) { edit->setToolTip(text); });
    }
  }
  // Any change to the colour, an adjustment or a position redraws the preview at once; a control
  // absent from the built pages is skipped.
  for (const char* name : {"txtWatermarkColor", "txtWatermarkVerticalAdjustment",
                           "txtWatermarkHorizontalAdjustment"}) {
    if (auto* edit = findChild<QLineEdit*>(name)) {
      connect(edit, &QLineEdit::textChanged, this, &SettingsDialog::UpdatePreview);
    }
  }
  for (const char* name : {"cbWatermarkVerticalPosition", "cbWatermarkHorizontalPosition"}) {
    if (auto* list = findChild<QComboBox*>(name)) {
      connect(list, &QComboBox::currentIndexChanged, this, &SettingsDialog::UpdatePreview);
    }
  }
}

void SettingsDialog::ShowPage(int index) {
  if (index < 0 || index >= tabs_->count()) return;
  // setCurrentIndex emits currentChanged only when the index changes, so showing the current page
  // again calls PageShown directly.
  if (tabs_->currentIndex() == index) {
    PageShown(pages_[index].key);
  } else {
    tabs_->setCurrentIndex(index);
  }
}

std::string SettingsDialog::CurrentPageKey() const {
  const int index = tabs_->currentIndex();
  return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[index].key : std::string();
}

void SettingsDialog::UpdatePreview() {
  const std::string color = PreviewColor(form_.Text("txtWatermarkColor"));
  Fill(findChild<QWidget*>("shapeWatermarkColor"), color);
  auto* paper = findChild<QFrame*>("pbWatermarkPaper");
  auto* marker = findChild<QWidget*>("shapeWatermarkPreviewColor");
  if (!paper || !marker) return;
  Fill(marker, color);
  // The geometry is in pixels of the paper and marker as laid out, 64 by 90 and 36 by 10 under
  // their fixed sizes. The marker moves in its parent paper's coordinates.
  const PreviewGeometry geometry{double(paper->width()), double(paper->height()),
                                 double(marker->width()), double(marker->height())};
  const MarkerPlacement at = PreviewMarkerPlacement(
      KeyAtPosition(*VerticalPositionList(labels_), form_.Selected("cbWatermarkVerticalPosition")),
      KeyAtPosition(*HorizontalPositionList(labels_),
                    form_.Selected("cbWatermarkHorizontalPosition")),
      form_.Text("txtWatermarkVerticalAdjustment"), form_.Text("txtWatermarkHorizontalAdjustment"),
      geometry);
  marker->move(qRound(at.left), qRound(at.top));
}

std::string SettingsDialog::BrowseOutput(bool confirmOverwrite) {
  // This overwrite question is parented to the dialog and does not force itself to the front,
  // unlike the one in a job's Save As.
  const QString chosen = ShowSaveFileDialog(
      labels_, QString::fromStdString(form_.Text("txtPDFFileName")), confirmOverwrite,
      [](QFileDialog& dialog) { return dialog.exec() == QDialog::Accepted; },
      [this](const QString& question) {
        return ShowMessageBox(question, MessageIcon::kExclamation, MessageButtons::kYesNo, false,
                              this) == MessageResult::kYes;
      },
      this);
  if (!chosen.isEmpty()) form_.SetText("txtPDFFileName", chosen.toStdString());
  return chosen.toStdString();
}

void SettingsDialog::BrowsePdf(const char* field, const char* title, bool mustExist) {
  const QString chosen = ShowOpenFileDialog(
      labels_, LocalizedText(labels_, title), QString::fromStdString(form_.Text(field)), mustExist,
      [](QFileDialog& dialog) { return dialog.exec() == QDialog::Accepted; }, this);
  if (!chosen.isEmpty()) form_.SetText(field, chosen.toStdString());
}

void SettingsDialog::BrowseColor() {
  // The field is normalised and written back before the picker opens, so even a cancelled picker
  // leaves the normalised text in the field.
  const std::string start = NormalizeColor(form_.Text("txtWatermarkColor"));
  form_.SetText("txtWatermarkColor", start);
  QColorDialog picker(this);
  picker.setOption(QColorDialog::DontUseNativeDialog);
  picker.setWindowTitle(LocalizedText(labels_, "[L136]Select Watermark Color"));
  picker.setCurrentColor(QColor(QString::fromStdString(PreviewColor(start))));
  // A cancelled picker keeps the colour it started with.
  if (picker.exec() != QDialog::Accepted) return;
  // An accepted colour is stored as upper-case #RRGGBB; orange, for example, becomes #FF8000.
  form_.SetText("txtWatermarkColor",
                picker.selectedColor().name(QColor::HexRgb).toUpper().toStdString());
}

void SettingsDialog::Warn(const std::string& text) {
  ShowMessageBox(QString::fromStdString(text), MessageIcon::kExclamation, MessageButtons::kOk,
                 false, this);
}

// No and Cancel both return false.
bool SettingsDialog::ConfirmOverwriteOf(const std::string& fileName) {
  return ShowMessageBox(OverwriteQuestion(labels_, QString::fromStdString(fileName)),
                        MessageIcon::kExclamation, MessageButtons::kYesNoCancel, false,
                        this) == MessageResult::kYes;
}

QWidget* SettingsDialog::NamedControl(QWidget* widget) {
  // An editable combo box's own line edit has no object name and has the combo as its parent, so
  // focus on it is reported as the combo, as for cbZoom.
  if (widget && widget->objectName().isEmpty()) {
    if (auto* list = qobject_cast<QComboBox*>(widget->parentWidget())) return list;
  }
  return widget;
}

void SettingsDialog::FocusFirstControl() {
  QWidget* page = tabs_->currentWidget();
  if (!page) return;
  // The first control of the page in focus order that takes the keyboard.
  for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
    if (page->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
        (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

bool SettingsDialog::TabKey(QKeyEvent* key) {
  const int count = tabs_->count();
  const int current = tabs_->currentIndex();
  const bool ctrl = key->modifiers() & Qt::ControlModifier;
  switch (key->key()) {
    case Qt::Key_Backtab:
      ShowPage(NextTabWrapping(current, count, true));
      return ctrl;  // Shift+Tab also moves the focus back; Ctrl+Shift+Tab only turns the page
    case Qt::Key_Tab:
      // Plain Tab is not consumed and moves the focus as usual.
      if (!ctrl) return false;
      ShowPage(NextTabWrapping(current, count, false));
      FocusFirstControl();
      return true;  // the tab strip's own Ctrl+Tab would turn a second page
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
      // Page Up and Page Down are consumed with or without Ctrl, but only with Ctrl do they turn
      // the page, Page Up moving backwards.
      if (ctrl) {
        ShowPage(NextTabStopping(current, count, key->key() == Qt::Key_PageUp));
        FocusFirstControl();
      }
      return true;
    default:
      return false;
  }
}

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  // The filter is installed on the whole application, so events of other windows pass straight
  // through.
  if (!widget || widget->window() != this) return QDialog::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      // A key the focused control ignores travels on to its parents; it is acted on once, when
      // it reaches the control that has the focus (or the dialog, when nothing has).
      QWidget* focus = QApplication::focusWidget();
      if (focus ? widget != focus : widget != this) break;
      if (TabKey(static_cast<QKeyEvent*>(event))) return true;
      break;
    }
    case QEvent::FocusIn: {
      if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // Selecting is deferred to the event loop, so it runs after the line edit has finished
        // handling its own focus event.
        QTimer::singleShot(0, edit, &QLineEdit::selectAll);
      }
      ControlFocused(NamedControl(widget));
      break;
    }
    case QEvent::FocusOut: {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // Losing focus to another window or to a popup, such as an open list, does not count as
      // leaving the field, so no check runs.
      if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
      QWidget* control = NamedControl(widget);
      const QString name = control->objectName();
      if (IsCheckedField(name)) {
        CheckFieldOnLeave(form_, name.toStdString());
        FieldLeft(name.toStdString());
      } else if (name == "txtPDFFileName" && rules_.Kind() == DialogKind::kJobSettings) {
        form_.SetText("txtPDFFileName", CompleteOutputName(form_.Text("txtPDFFileName")));
      }
      break;
    }
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace nimbra
