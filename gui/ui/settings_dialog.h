#pragma once
// What the per-job settings dialog and the options dialog share: the tab strip with its pages
// (keyed by "pageKey"), the buttons below it, the keyboard moves between tabs, the checks on
// leaving a field, select-all on entering a text box, the tool tips of the file names, the
// watermark preview and the browse buttons (the program's Save As, open and colour dialogs).
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "gui/dialogs/dialog_pages.h"
#include "gui/dialogs/settings_form.h"
#include "gui/ui/qt_form_controls.h"
#include "gui/ui/settings_pages.h"

class QDialogButtonBox;
class QHBoxLayout;
class QTabWidget;
class QKeyEvent;

namespace nimbra {

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // `labels` translate every text of the dialog; they must outlive it.
  SettingsDialog(const Labels& labels, DialogKind kind, std::vector<FontEntry> fonts,
                 QWidget* parent = nullptr);

  // The pages shown, in tab order.
  const std::vector<DialogPage>& Pages() const { return pages_; }
  // Shows page n (0-based, in tab order) and lets the subclass react.
  void ShowPage(int index);
  // The key of the page shown ("" when none).
  std::string CurrentPageKey() const;
  QTabWidget* Tabs() const { return tabs_; }
  QtFormControls& Form() { return form_; }

 protected:
  // Creates the pages, adds the visible ones as tabs (the others stay hidden children, so their
  // controls still load and save), fills the lists and wires the shared field behaviour.
  void BuildPages(const SettingsPageList& all, const std::vector<DialogPage>& visible);
  // Called after a page is shown.
  virtual void PageShown(const std::string& /*key*/) {}
  // Called when a control receives the focus.
  virtual void ControlFocused(QWidget* /*control*/) {}
  // Called when a control whose field check ran has been left (after the check).
  virtual void FieldLeft(const std::string& /*control*/) {}
  void UpdatePreview();
  // The browse buttons' dialogs, modal over this one. Each puts a non-empty answer into the
  // field; a cancelled dialog changes nothing. BrowseOutput returns the chosen name ("" when
  // cancelled).
  std::string BrowseOutput(bool confirmOverwrite);
  void BrowsePdf(const char* field, const char* title, bool mustExist);
  void BrowseColor();
  // A warning box with the product name as caption.
  void Warn(const std::string& text);
  // The overwrite question with Yes, No and Cancel; true for Yes.
  bool ConfirmOverwriteOf(const std::string& fileName);
  // The row holding the tab strip (the options dialog adds its quick help to its right) and
  // the row of buttons below it.
  QHBoxLayout* ContentRow() const { return content_; }
  QHBoxLayout* ButtonRow() const { return buttons_; }
  bool eventFilter(QObject* watched, QEvent* event) override;

  const Labels& labels_;
  SettingsForm rules_;
  QtFormControls form_;

 private:
  void WireFields();
  // Ctrl+Tab, Shift+Tab, Page Up and Page Down; true when the key is consumed.
  bool TabKey(QKeyEvent* key);
  // After a page turned by Ctrl and a key, the keyboard goes to the page's first control (the
  // control that had it is hidden with its page).
  void FocusFirstControl();
  // The name of the control a widget belongs to (an editable list's own line edit counts as
  // the list).
  static QWidget* NamedControl(QWidget* widget);
  QTabWidget* tabs_;
  QHBoxLayout* content_;
  QHBoxLayout* buttons_;
  std::vector<DialogPage> pages_;
};

}  // namespace nimbra
