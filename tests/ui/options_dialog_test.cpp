// The options dialog driven through its real widgets: quick help, macros, Defaults and OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "gui/dialogs/font_list.h"
#include "gui/ui/options_dialog.h"
#include "platform/files.h"
#include "settings/folders.h"
#include "settings/ini_file.h"
#include "settings/localisation.h"
#include "settings/log.h"
#include "settings/settings_keys.h"
#include "tests/support/env_guard.h"
#include "tests/support/scratch_folder.h"
#include "tests/ui/qt_app_support.h"
#include "tests/ui/qt_dialogs_support.h"

namespace nimbra {
namespace {

using test_support::ScratchFolder;

class OptionsDialogTest : public testing::Test {
 protected:
  // Closes the dialog before the fixture's other members are destroyed, so it goes while its
  // settings, the test environment and the scratch folder still exist.
  void TearDown() override { dialog_.reset(); }
  OptionsDialog& Open() { return Open(user_.TestLabels()); }
  OptionsDialog& Open(const Labels& labels) {
    // Each call reads a fresh OptionsSettings from the test person's data folder and replaces any
    // dialog already open.
    settings_ =
        std::make_unique<OptionsSettings>(user_.TestLog(), user_.TestFolders(), "Nimbra_Creator");
    dialog_ =
        std::make_unique<OptionsDialog>(labels, "Nimbra_Creator", *settings_, ReadTrueTypeFonts());
    dialog_->show();
    dialog_->activateWindow();
    // EXPECT rather than ASSERT because the function returns a reference; a window that never
    // becomes active is recorded and the test goes on.
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    return *dialog_;
  }
  template <typename T>
  T* Get(const char* name) {
    // Widgets are looked up by object name; a missing one is reported with its name, and null is
    // still returned.
    T* widget = dialog_->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  std::string Heading() { return Get<QLabel>("lblHelpHeading")->text().toStdString(); }
  // Reads the settings file back from disk on each call; a file without the section gives an empty
  // dictionary, so Item lookups still work.
  DictionaryPtr Written() {
    IniFile file;
    EXPECT_TRUE(file.Load(settings_->FileName()));
    DictionaryPtr section = file.data()->Section("PDF Printer");
    return section ? section : Dictionary::New();
  }

  ScratchFolder scratch_{"dialogs-qt-options"};
  test::DialogUser user_{scratch_.Path()};
  // A default-built Labels, without a language file.
  const Labels noLanguage_;
  std::unique_ptr<OptionsSettings> settings_;
  std::unique_ptr<OptionsDialog> dialog_;
};

TEST_F(OptionsDialogTest, TitlePagesAndQuickHelp) {
  Open();
  EXPECT_EQ(dialog_->windowTitle(), "Nimbra_Creator - Options");
  auto* tabs = Get<QTabWidget>("tc");
  // ASSERT because the checks that follow index into the tabs.
  ASSERT_EQ(tabs->count(), 8);
  EXPECT_EQ(tabs->tabText(1), "Dialogs");
  dialog_->ShowPage(3);
  EXPECT_EQ(Heading(), "Watermark");
  // The help heading follows the focused widget, so moving focus alone changes it.
  Get<QWidget>("txtWatermarkColor")->setFocus();
  EXPECT_EQ(Heading(), "Color");
  Get<QWidget>("cbWatermarkVerticalPosition")->setFocus();
  EXPECT_EQ(Heading(), "Position");
  dialog_->ShowPage(0);
  Get<QWidget>("chkConfirmOverwrite")->setFocus();
  EXPECT_EQ(Heading(), "Confirm overwrite");
  Get<QWidget>("txtPDFFileName")->setFocus();
  EXPECT_EQ(Heading(), "PDF file name");
  // Without the language file every topic says so.
  Open(noLanguage_);
  dialog_->ShowHelp("pdffilename");
  EXPECT_EQ(Heading(), "No Help Available");
  // With no help text the content shows the topic key in brackets.
  EXPECT_EQ(Get<QLabel>("lblHelpContent")->text(), "[pdffilename]");
}

TEST_F(OptionsDialogTest, AMacroGoesToTheEndWhateverTheCaret) {
  Open();
  auto* title = Get<QLineEdit>("txtTitle");
  title->setText("Report ");
  title->setCursorPosition(2);
  // The answer is set up before the click because the picker is modal and the click blocks until
  // it closes.
  test::ChooseInNextMacroPicker(0);  // <date>
  // All macro buttons share the name cmdMacro and differ in their member property; the expectation
  // on txtTitle shows which field member 5 feeds.
  for (QWidget* w : dialog_->findChildren<QWidget*>("cmdMacro")) {
    if (w->property("member").toInt() == 5) QTest::mouseClick(qobject_cast<QPushButton*>(w), Qt::LeftButton);
  }
  // The caret was placed at 2, yet the macro is appended after the existing text.
  EXPECT_EQ(title->text(), "Report <date>");
  // A cancelled picker changes nothing.
  test::ChooseInNextMacroPicker(-1);
  for (QWidget* w : dialog_->findChildren<QWidget*>("cmdMacro")) {
    if (w->property("member").toInt() == 5) QTest::mouseClick(qobject_cast<QPushButton*>(w), Qt::LeftButton);
  }
  EXPECT_EQ(title->text(), "Report <date>");
  EXPECT_EQ(dialog_->findChildren<QWidget*>("cmdMacro").size(), 10);
}

TEST_F(OptionsDialogTest, DefaultsThenOkWritesEveryDefaultKey) {
  // A settings file with values other than the defaults, written before the dialog opens so the
  // dialog loads them.
  WriteTextFile(user_.TestFolders().DataFolder() + "/settings@Nimbra_Creator.ini",
                "[PDF Printer]\r\noutput=/srv/x.pdf\r\nwatermarktext=Draft\r\nres=600\r\n"
                "showsaveas=never\r\n");
  Open();
  EXPECT_EQ(Get<QLineEdit>("txtPDFFileName")->text(), "/srv/x.pdf");
  QStringList questions;
  // The Yes answer is queued before the Defaults click, which blocks on the confirmation box; the
  // box's text is collected for the check below.
  test::AnswerNextMessage(QMessageBox::Yes, &questions);
  QTest::mouseClick(Get<QPushButton>("cmdReset"), Qt::LeftButton);
  ASSERT_EQ(questions.size(), 1);
  EXPECT_EQ(questions[0].toStdString(),
            "Do you want to reset the dialog values to default values?\n\nPlease note that you "
            "current settings will be overwritten.");
  EXPECT_EQ(Get<QLineEdit>("txtPDFFileName")->text(), "<desktop>/<title>.pdf");
  // Defaults only fills the widgets; the file keeps its old value until OK.
  EXPECT_EQ(Written()->Item("output"), "/srv/x.pdf");  // nothing written before OK
  QTest::mouseClick(Get<QPushButton>("cmdOK"), Qt::LeftButton);
  const DictionaryPtr written = Written();
  const DictionaryPtr defaults = DefaultSettings();
  // Every key of the default settings must be written with its default text, except target, which
  // is expected as "default".
  for (const auto& entry : *defaults) {
    const std::string expected = entry.key == "target" ? "default" : entry.value.Text();
    EXPECT_TRUE(written->Exists(entry.key)) << entry.key;
    EXPECT_EQ(written->Item(entry.key), expected) << entry.key;
  }
  EXPECT_EQ(written->Item("showsaveas"), "nofile");
}

TEST_F(OptionsDialogTest, CancelWritesNothingAndOkWritesTheChoices) {
  Open();
  Get<QLineEdit>("txtTitle")->setText("Changed");
  QTest::mouseClick(Get<QPushButton>("cmdCancel"), Qt::LeftButton);
  // The scratch folder starts empty, so the absence of the file shows that Cancel wrote nothing.
  EXPECT_FALSE(PathExists(settings_->FileName()));
  Open();
  // The radio buttons of one group share the name rbShowSettings and differ in their member
  // property; member 1 is saved as "never".
  for (QRadioButton* b : dialog_->findChildren<QRadioButton*>("rbShowSettings")) {
    if (b->property("member").toInt() == 1) QTest::mouseClick(b, Qt::LeftButton);
  }
  Get<QLineEdit>("txtTitle")->setText(" Changed ");
  QTest::mouseClick(Get<QPushButton>("cmdOK"), Qt::LeftButton);
  EXPECT_EQ(Written()->Item("showsettings"), "never");
  // The surrounding spaces typed into the title are not saved.
  EXPECT_EQ(Written()->Item("title"), "Changed");
}

}  // namespace
}  // namespace nimbra
