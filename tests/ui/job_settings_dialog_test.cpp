// The per-job settings dialog driven through its real widgets on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "gui/dialogs/font_list.h"
#include "gui/ui/job_settings_dialog.h"
#include "platform/files.h"
#include "settings/localisation.h"
#include "settings/settings_keys.h"
#include "tests/support/scratch_folder.h"
#include "tests/ui/qt_app_support.h"
#include "tests/ui/qt_dialogs_support.h"

namespace nimbra {
namespace {

using test_support::ScratchFolder;

// Two fonts handed straight to the dialog, so its font list is the same on every machine; the load
// cases find the second one both by its file name and, in lower case, by its display name.
std::vector<FontEntry> TestFonts() {
  return {{"DejaVuSans.ttf", "DejaVu Sans", "/fonts/DejaVuSans.ttf"},
          {"LiberationSans-Regular.ttf", "Liberation Sans", "/fonts/LiberationSans-Regular.ttf"}};
}

// Table-driven tests call SetUp again at the start of each case, so every case begins from fresh
// default settings and a new dialog.
class JobDialog : public testing::Test {
 protected:
  void SetUp() override {
    test::Application();
    settings_ = DefaultSettings();
    // The "out" folder is created so the default output passes the save-time folder check; only
    // the missing-folder case is meant to fail it.
    settings_->Set("output", scratch_ / "out/report.pdf");
    MkDirRecurse(scratch_ / "out");
  }
  // A new dialog on the current settings.
  JobSettingsDialog& Open() {
    // Replacing dialog_ destroys the previous dialog first. The dialog writes settings_ on a
    // successful save, and the tests read confirmed_ to see the name it records as confirmed.
    dialog_ = std::make_unique<JobSettingsDialog>(labels_, "Nimbra_Creator", *settings_, confirmed_,
                                                  TestFonts());
    dialog_->show();
    dialog_->activateWindow();
    // Waiting for activation lets focus changes and key clicks reach the dialog's widgets.
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    return *dialog_;
  }
  // A key pressed where the focus is.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    // With no focused widget, the key goes to the dialog itself.
    QTest::keyClick(focus ? focus : dialog_.get(), key, modifiers);
  }
  template <typename T>
  T* Get(const char* name) {
    // findChild searches all descendants. A missing name fails the test with that name and returns
    // nullptr.
    T* widget = dialog_->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Types into a field (its old text replaced) and leaves it.
  void TypeAndLeave(const char* name, const QString& text) {
    QWidget* field = Get<QWidget>(name);
    field->setFocus();
    // Both kinds of field are cleared first, so the typed text replaces the old value instead of
    // being added to it.
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->clear();
    if (auto* list = qobject_cast<QComboBox*>(field)) list->lineEdit()->clear();
    // For an editable combo box, the focused widget is its own line edit, so the keys go there.
    QTest::keyClicks(QApplication::focusWidget(), text);
    // Moving focus to Cancel, without clicking it, is what runs the field's on-leave check.
    Get<QPushButton>("cmdCancel")->setFocus();
  }
  // A real mouse click, so saving goes through the button as it would for a person.
  void PressSave() { QTest::mouseClick(Get<QPushButton>("cmdOK"), Qt::LeftButton); }

  ScratchFolder scratch_{"dialogs-qt"};
  DictionaryPtr settings_;
  const Labels labels_;  // no language file: the English texts
  std::string confirmed_;
  // Filled by test::AnswerNextMessage with each answered box's text; cleared between cases that
  // count them.
  QStringList messages_;  // the texts of the message boxes answered
  std::unique_ptr<JobSettingsDialog> dialog_;
};

TEST_F(JobDialog, TitleAndPagesAndTheirControls) {
  Open();
  EXPECT_EQ(dialog_->windowTitle(), "Nimbra_Creator - Create PDF");
  auto* tabs = Get<QTabWidget>("tc");
  // Seven pages when hidetabs is not set. Page 2 is the watermark page that ShowPage(2) opens in
  // the preview test.
  ASSERT_EQ(tabs->count(), 7);
  EXPECT_EQ(tabs->tabText(0), " General ");
  EXPECT_EQ(tabs->widget(2)->property("pageKey").toString(), "watermark");
  for (const char* name :
       {"txtPDFFileName", "cmdBrowsePDFFileName", "cbQuality", "chkShowPDF", "chkOpenFolder",
        "txtAuthor", "txtTitle", "txtSubject", "txtKeywords", "txtWatermarkText",
        "cbWatermarkFontName", "txtWatermarkColor", "shapeWatermarkColor",
        "cmdBrowseWatermarkColor", "txtWatermarkFontSize", "txtWatermarkOutlineWidth",
        "cbWatermarkLayer", "cbWatermarkRotation", "cbWatermarkVerticalPosition",
        "txtWatermarkVerticalAdjustment", "cbWatermarkHorizontalPosition",
        "txtWatermarkHorizontalAdjustment", "pbWatermarkPaper", "shapeWatermarkPreviewColor",
        "txtAppendFileName", "cmdAppendFileName", "cbAppendPosition", "txtSuperimposeFileName",
        "cmdSuperimposeFileName", "txtOwnerPassword", "txtUserPassword", "cbKeyLength",
        "framePermissions", "chkPermissions", "cbPermissionsPrint", "chkPermissionsCopy",
        "cbZoom", "cmdOK", "cmdCancel"}) {
    EXPECT_NE(dialog_->findChild<QWidget*>(name), nullptr) << name;
  }
  EXPECT_EQ(Get<QLineEdit>("txtWatermarkFontSize")->maxLength(), 3);
  EXPECT_EQ(Get<QLineEdit>("txtWatermarkColor")->maxLength(), 7);
  EXPECT_TRUE(Get<QPushButton>("cmdOK")->isDefault());
}

// Each case stores one raw value and checks the text the combo box shows. A zoom of 0 or a
// non-number shows "Fit all". Any layer other than "bottom" shows the stamp entry. Any merge
// position other than "top" shows "Bottom".
TEST_F(JobDialog, LoadRulesShowTheSettings) {
  struct Case {
    const char* key;
    const char* value;
    const char* control;
    const char* shown;
  };
  for (const Case& c : {
           Case{"watermarkrotation", "45", "cbWatermarkRotation", "45"},
           Case{"watermarkrotation", "C2c", "cbWatermarkRotation",
                "Lower left corner to Upper right corner"},
           Case{"watermarkrotation", "-C2C", "cbWatermarkRotation",
                "Upper left corner to Lower right corner"},
           Case{"zoom", "150", "cbZoom", "150"},
           Case{"zoom", "0", "cbZoom", "Fit all"},
           Case{"zoom", "abc", "cbZoom", "Fit all"},
           Case{"watermarkfontname", "LiberationSans-Regular.ttf", "cbWatermarkFontName",
                "Liberation Sans"},
           Case{"watermarkfontname", "liberation sans", "cbWatermarkFontName", "Liberation Sans"},
           Case{"watermarklayer", "top", "cbWatermarkLayer", "Stamp (over print)"},
           Case{"watermarklayer", "bottom", "cbWatermarkLayer", "Watermark (under print)"},
           Case{"watermarklayer", "middle", "cbWatermarkLayer", "Stamp (over print)"},
           Case{"mergeposition", "top", "cbAppendPosition", "Top"},
           Case{"mergeposition", "other", "cbAppendPosition", "Bottom"},
       }) {
    // Re-running SetUp drops the previous case's key, so only this case's value differs from the
    // defaults.
    SetUp();
    settings_->Set(c.key, c.value);
    Open();
    EXPECT_EQ(Get<QComboBox>(c.control)->currentText().toStdString(), c.shown)
        << c.key << "=" << c.value;
  }
}

TEST_F(JobDialog, PermissionsLoadAndSaveThroughTheirControls) {
  struct Case {
    const char* value;
    bool set;
    const char* print;
    bool copy;
  };
  for (const Case& c : {Case{"61632", true, "not allowed", false},
                        Case{"61636", true, "low quality", false},
                        Case{"63684", true, "high quality", false},
                        Case{"", false, "high quality", true}}) {
    SetUp();
    // An owner password is set because the permission controls are enabled only when one is
    // present.
    settings_->Set("ownerpassword", "owner");
    settings_->Set("permissions", c.value);
    Open();
    // An empty value leaves the checkbox off, yet still shows high quality printing with copying
    // allowed.
    EXPECT_EQ(Get<QCheckBox>("chkPermissions")->isChecked(), c.set) << c.value;
    EXPECT_EQ(Get<QComboBox>("cbPermissionsPrint")->currentText().toStdString(), c.print) << c.value;
    EXPECT_EQ(Get<QCheckBox>("chkPermissionsCopy")->isChecked(), c.copy) << c.value;
  }
  // High quality with copying, as the person sets it.
  SetUp();
  settings_->Set("ownerpassword", "owner");
  Open();
  // Checking chkPermissions is what enables the print list, so it is clicked before the index is
  // set.
  QTest::mouseClick(Get<QCheckBox>("chkPermissions"), Qt::LeftButton);
  Get<QComboBox>("cbPermissionsPrint")->setCurrentIndex(2);
  PressSave();
  // The value is written only by the save that PressSave starts.
  EXPECT_EQ(settings_->Item("permissions"), "63700");
}

TEST_F(JobDialog, LeavingAFieldChecksIt) {
  struct Case {
    const char* control;
    const char* typed;
    const char* after;
  };
  // One dialog serves every case, because TypeAndLeave replaces each field's old text.
  Open();
  for (const Case& c : {
           // The expected text after leaving, as examples: a font size of "045" is cleared, "-3"
           // as an outline width becomes "3", a rotation of 400 becomes 360, and a zoom of 0 shows
           // "Fit all".
           Case{"txtWatermarkFontSize", "045", ""}, Case{"txtWatermarkFontSize", "100", "100"},
           Case{"txtWatermarkColor", "12G456", "#112"}, Case{"txtWatermarkColor", "f", "#F00000"},
           Case{"txtWatermarkVerticalAdjustment", "0", ""},
           Case{"txtWatermarkVerticalAdjustment", "150", ""},
           Case{"txtWatermarkHorizontalAdjustment", "-20", "-20"},
           Case{"txtWatermarkOutlineWidth", "-3", "3"},
           Case{"cbWatermarkRotation", "400", "360"}, Case{"cbZoom", "0", "Fit all"},
           Case{"cbZoom", "150", "150"},
       }) {
    TypeAndLeave(c.control, c.typed);
    QWidget* field = Get<QWidget>(c.control);
    const QString text = qobject_cast<QLineEdit*>(field)
                             ? qobject_cast<QLineEdit*>(field)->text()
                             : qobject_cast<QComboBox*>(field)->currentText();
    EXPECT_EQ(text.toStdString(), c.after) << c.control << " \"" << c.typed << "\"";
  }
  // The three-character box takes no fourth character.
  TypeAndLeave("txtWatermarkFontSize", "1001");
  // maxLength 3 drops the fourth keystroke, so only "100" reaches the on-leave check, and it
  // passes.
  EXPECT_EQ(Get<QLineEdit>("txtWatermarkFontSize")->text(), "100");
}

// A bare or non-PDF name gets ".pdf" appended, while ".PDF" in capitals is kept. The stored path
// puts the name in the folder of the previous output, scratch_/out.
TEST_F(JobDialog, OutputNameRulesOnLeavingAndOnSaving) {
  struct Case {
    const char* typed;
    const char* afterLeaving;
    std::string stored;
  };
  MkDirRecurse(scratch_ / "folder");
  for (const Case& c : {Case{"bare", "bare.pdf", scratch_ / "out/bare.pdf"},
                        Case{"x.PDF", "x.PDF", scratch_ / "out/x.PDF"},
                        Case{"x.txt", "x.txt.pdf", scratch_ / "out/x.txt.pdf"}}) {
    SetUp();
    Open();
    TypeAndLeave("txtPDFFileName", c.typed);
    EXPECT_EQ(Get<QLineEdit>("txtPDFFileName")->text().toStdString(), c.afterLeaving);
    // Saving completes the name as typed, without leaving the field first.
    Get<QLineEdit>("txtPDFFileName")->setText(c.typed);
    PressSave();
    EXPECT_EQ(settings_->Item("output"), c.stored) << c.typed;
    // The save succeeds because scratch_/out exists.
    EXPECT_TRUE(dialog_->Accepted()) << c.typed;
  }
  // An existing folder keeps its name on leaving.
  SetUp();
  Open();
  // A full path to an existing folder is left without ".pdf" when the field is left.
  TypeAndLeave("txtPDFFileName", QString::fromStdString(scratch_ / "folder"));
  EXPECT_EQ(Get<QLineEdit>("txtPDFFileName")->text().toStdString(), scratch_ / "folder");
}

// Output errors belong to the general page and merge-file errors to the merge page. Starting from
// page 5 shows that the dialog switches pages itself.
TEST_F(JobDialog, EachValidationFailureSelectsItsPageAndFocusesItsField) {
  struct Case {
    const char* key;
    std::string value;
    const char* page;
    const char* field;
  };
  for (const Case& c : {Case{"output", scratch_ / "missing/x.pdf", "general", "txtPDFFileName"},
                        Case{"mergefile", scratch_ / "none.pdf", "merge", "txtAppendFileName"},
                        Case{"superimpose", scratch_ / "none.pdf", "merge",
                             "txtSuperimposeFileName"}}) {
    SetUp();
    settings_->Set(c.key, c.value);
    Open();
    dialog_->ShowPage(5);  // somewhere else
    // The answer is queued before the click, so the error box that the save opens is dismissed
    // with Ok.
    test::AnswerNextMessage(QMessageBox::Ok, &messages_);
    PressSave();
    EXPECT_FALSE(dialog_->Accepted()) << c.key;
    EXPECT_TRUE(dialog_->isVisible()) << c.key;
    EXPECT_EQ(dialog_->CurrentPageKey(), c.page) << c.key;
    // The field has the dialog's focus, the keyboard once the window is active again.
    EXPECT_EQ(dialog_->focusWidget(), Get<QWidget>(c.field)) << c.key;
    // Exactly one box per case.
    EXPECT_EQ(messages_.size(), 1) << c.key;
    messages_.clear();
  }
}

TEST_F(JobDialog, TheNameChosenInSaveAsIsNotQuestionedAgain) {
  const std::string existing = scratch_ / "out/report.pdf";
  // An existing file at the output path makes a save ask about overwriting unless the name is
  // confirmed.
  WriteTextFile(existing, "%PDF");
  // Chosen through the browse button: confirmed.
  Open();
  // Queued before the browse click, so the file dialog returns this path.
  test::ChooseInNextFileDialog(QString::fromStdString(existing));
  // The Save As dialog itself asks once; its Yes confirms the name.
  test::AnswerNextMessage(QMessageBox::Yes, &messages_);
  QTest::mouseClick(Get<QPushButton>("cmdBrowsePDFFileName"), Qt::LeftButton);
  EXPECT_EQ(confirmed_, existing);
  EXPECT_EQ(messages_.size(), 1);
  PressSave();
  EXPECT_TRUE(dialog_->Accepted());
  // The count is still one, so saving asked nothing more about the name chosen through browsing.
  EXPECT_EQ(messages_.size(), 1);

  // Editing the name and changing it back asks again; No keeps the dialog open.
  SetUp();
  // Preset as confirmed, to show that any edit of the field clears confirmed_, even one that ends
  // on the same text.
  confirmed_ = existing;
  settings_->Set("output", existing);
  Open();
  Get<QLineEdit>("txtPDFFileName")->setText(QString::fromStdString(existing + "x"));
  Get<QLineEdit>("txtPDFFileName")->setText(QString::fromStdString(existing));
  EXPECT_EQ(confirmed_, "");
  messages_.clear();
  // Answering No to the overwrite question cancels the save.
  test::AnswerNextMessage(QMessageBox::No, &messages_);
  PressSave();
  EXPECT_FALSE(dialog_->Accepted());
  ASSERT_EQ(messages_.size(), 1);
  // The question names the file.
  EXPECT_TRUE(messages_[0].contains(QString::fromStdString(existing))) << messages_[0].toStdString();
  EXPECT_EQ(dialog_->CurrentPageKey(), "general");
}

TEST_F(JobDialog, TabKeysWrapOverTheVisibleTabsAndPageKeysAreConsumed) {
  // Hiding two pages leaves five.
  settings_->Set("hidetabs", "watermark,security");
  Open();
  auto* tabs = Get<QTabWidget>("tc");
  ASSERT_EQ(tabs->count(), 5);
  std::vector<std::string> seen;
  QWidget* focus = Get<QWidget>("txtPDFFileName");
  focus->setFocus();
  std::vector<std::string> focused;
  for (int i = 0; i < 5; ++i) {
    Key(Qt::Key_Tab, Qt::ControlModifier);
    seen.push_back(dialog_->CurrentPageKey());
    QWidget* now = QApplication::focusWidget();
    focused.push_back(now ? now->objectName().toStdString() : "");
  }
  // Ctrl+Tab steps only through the visible pages, and the fifth press wraps from "about" back to
  // "general".
  EXPECT_EQ(seen, (std::vector<std::string>{"document", "merge", "other", "about", "general"}));
  // The keyboard lands on the first control of each page that has one.
  EXPECT_EQ(focused[0], "txtAuthor");
  EXPECT_EQ(focused[1], "txtAppendFileName");
  EXPECT_EQ(focused[4], "txtPDFFileName");
  Get<QWidget>("txtPDFFileName")->setFocus();
  // From the general page, Shift+Backtab wraps to the last visible page.
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(dialog_->CurrentPageKey(), "about");

  // Page Down and Page Up never reach a control; with Ctrl they turn pages without wrapping.
  dialog_->ShowPage(0);
  auto* quality = Get<QComboBox>("cbQuality");
  quality->setFocus();
  const int before = quality->currentIndex();
  // Without Ctrl, both keys are consumed: the combo box's index and the page stay the same.
  Key(Qt::Key_PageDown);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(quality->currentIndex(), before);
  EXPECT_EQ(dialog_->CurrentPageKey(), "general");
  Key(Qt::Key_PageUp, Qt::ControlModifier);
  // Ctrl+PageUp on the first page does not wrap around.
  EXPECT_EQ(dialog_->CurrentPageKey(), "general");
  Key(Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(dialog_->CurrentPageKey(), "document");
}

TEST_F(JobDialog, HideAndDisableControlsByName) {
  // Names are split on commas and not trimmed, so " txtTitle" matches no control, and the trailing
  // comma adds an empty name that matches nothing.
  settings_->Set("hidecontrols", "cbQuality,chkShowPDF, txtTitle");
  settings_->Set("disablecontrols", "txtAuthor,cmdBrowsePDFFileName,");
  Open();
  // isHidden reports the explicit hide even when the widget's page is not shown.
  EXPECT_TRUE(Get<QWidget>("cbQuality")->isHidden());
  EXPECT_TRUE(Get<QWidget>("chkShowPDF")->isHidden());
  EXPECT_FALSE(Get<QWidget>("txtTitle")->isHidden());  // " txtTitle" names nothing
  EXPECT_FALSE(Get<QWidget>("txtAuthor")->isEnabled());
  EXPECT_FALSE(Get<QWidget>("cmdBrowsePDFFileName")->isEnabled());
  EXPECT_TRUE(Get<QWidget>("txtSubject")->isEnabled());
}

TEST_F(JobDialog, DependentControlsFollowTheirFields) {
  Open();
  auto* owner = Get<QLineEdit>("txtOwnerPassword");
  // Key length and user password are enabled only while the owner password is non-empty.
  EXPECT_FALSE(Get<QWidget>("cbKeyLength")->isEnabled());
  EXPECT_FALSE(Get<QWidget>("txtUserPassword")->isEnabled());
  owner->setText("secret");
  EXPECT_TRUE(Get<QWidget>("cbKeyLength")->isEnabled());
  EXPECT_TRUE(Get<QWidget>("chkPermissions")->isEnabled());
  // The print list also waits for chkPermissions to be checked.
  EXPECT_FALSE(Get<QWidget>("cbPermissionsPrint")->isEnabled());
  QTest::mouseClick(Get<QCheckBox>("chkPermissions"), Qt::LeftButton);
  EXPECT_TRUE(Get<QWidget>("cbPermissionsPrint")->isEnabled());
  // Clearing the owner password disables the whole permissions group again.
  owner->clear();
  for (const char* name : {"cbKeyLength", "txtUserPassword", "framePermissions", "chkPermissions",
                           "cbPermissionsPrint", "chkPermissionsCopy"}) {
    EXPECT_FALSE(Get<QWidget>(name)->isEnabled()) << name;
  }
  EXPECT_FALSE(Get<QWidget>("cbAppendPosition")->isEnabled());
  // The position list follows any non-empty merge name, even a single blank.
  Get<QLineEdit>("txtAppendFileName")->setText(" ");
  EXPECT_TRUE(Get<QWidget>("cbAppendPosition")->isEnabled());
}

// A control the administrator disabled stays disabled whatever its fields say, at load and
// after every keystroke that runs the dependent-control rules.
TEST_F(JobDialog, DisabledDependentControlsStayDisabledWhenTheirFieldsChange) {
  // Every control that the dependent-control rules enable or disable, each locked in turn.
  const char* dependent[] = {"cbAppendPosition",   "cbKeyLength",         "txtUserPassword",
                             "framePermissions",   "chkPermissions",      "cbPermissionsPrint",
                             "chkPermissionsCopy"};
  for (const char* locked : dependent) {
    SCOPED_TRACE(locked);
    // Everything that enables the dependents is already set when the dialog opens.
    settings_->Set("disablecontrols", locked);
    // A merge file, an owner password and restricted permissions together enable every dependent
    // control at load.
    settings_->Set("mergefile", (scratch_ / "other.pdf").c_str());
    settings_->Set("ownerpassword", "secret");
    settings_->Set("permissions", "61632");  // restricted
    Open();
    // The others stay usable, except what lies inside a disabled frame.
    auto enabledOthers = [&] {
      for (const char* name : dependent) {
        QWidget* widget = Get<QWidget>(name);
        // The locked control is skipped, and so is anything inside it, because a disabled frame
        // disables its children.
        if (std::string(name) == locked || Get<QWidget>(locked)->isAncestorOf(widget)) continue;
        EXPECT_TRUE(widget->isEnabled()) << name;
      }
    };
    EXPECT_FALSE(Get<QWidget>(locked)->isEnabled());
    enabledOthers();
    // Each field whose change runs the rules.
    Get<QLineEdit>("txtOwnerPassword")->setText("secret2");
    EXPECT_FALSE(Get<QWidget>(locked)->isEnabled());
    Get<QLineEdit>("txtAppendFileName")->setText((scratch_ / "third.pdf").c_str());
    EXPECT_FALSE(Get<QWidget>(locked)->isEnabled());
    Get<QLineEdit>("txtUserPassword")->setText("reader");
    EXPECT_FALSE(Get<QWidget>(locked)->isEnabled());
    // A disabled checkbox takes no click. Otherwise, two clicks leave it in its loaded state while
    // running the rules twice.
    if (std::string(locked) != "chkPermissions") {
      QTest::mouseClick(Get<QCheckBox>("chkPermissions"), Qt::LeftButton);
      QTest::mouseClick(Get<QCheckBox>("chkPermissions"), Qt::LeftButton);
      EXPECT_FALSE(Get<QWidget>(locked)->isEnabled());
    }
    enabledOthers();
    // Destroys the dialog before the next pass changes the settings that Open reads.
    dialog_.reset();
  }
}

TEST_F(JobDialog, ThePreviewMarkerFollowsThePlacement) {
  Open();
  // The watermark page is shown so that the paper and the marker have their laid-out sizes.
  dialog_->ShowPage(2);
  QWidget* paper = Get<QWidget>("pbWatermarkPaper");
  QWidget* marker = Get<QWidget>("shapeWatermarkPreviewColor");
  const int pw = paper->width(), ph = paper->height(), mw = marker->width(), mh = marker->height();
  struct Case {
    int vertical;  // top, center, bottom
    int horizontal;  // left, center, right
    const char* adjustment;
    QPoint at;
  };
  // An adjustment is a percentage of the paper size, measured inward from the chosen edge. For
  // example, with pw 200 and mw 20: the center gives x 90, left with 10 gives 20, and right with
  // 10 gives 200 - 20 - 20 = 160.
  for (const Case& c : {Case{1, 1, "", QPoint((pw - mw) / 2, (ph - mh) / 2)},
                        Case{0, 0, "", QPoint(0, 0)},
                        Case{2, 2, "", QPoint(pw - mw, ph - mh)},
                        Case{0, 0, "10", QPoint(qRound(pw * 0.1), qRound(ph * 0.1))},
                        Case{2, 2, "10", QPoint(qRound(pw - mw - pw * 0.1), qRound(ph - mh - ph * 0.1))}}) {
    Get<QComboBox>("cbWatermarkVerticalPosition")->setCurrentIndex(c.vertical);
    Get<QComboBox>("cbWatermarkHorizontalPosition")->setCurrentIndex(c.horizontal);
    Get<QLineEdit>("txtWatermarkVerticalAdjustment")->setText(c.adjustment);
    Get<QLineEdit>("txtWatermarkHorizontalAdjustment")->setText(c.adjustment);
    EXPECT_EQ(marker->pos(), c.at) << c.vertical << "/" << c.horizontal << " " << c.adjustment;
  }
  Get<QLineEdit>("txtWatermarkColor")->setText("#FF0000");
  // The marker's Window colour follows the colour field as soon as its text is set.
  EXPECT_EQ(marker->palette().color(QPalette::Window), QColor(255, 0, 0));
}

TEST_F(JobDialog, CancelLeavesTheSettingsAlone) {
  Open();
  Get<QLineEdit>("txtTitle")->setText("Changed");
  QTest::mouseClick(Get<QPushButton>("cmdCancel"), Qt::LeftButton);
  EXPECT_FALSE(dialog_->Accepted());
  // Default settings have an empty title, so "Changed" was never written.
  EXPECT_EQ(settings_->Item("title"), "");
}

}  // namespace
}  // namespace nimbra
