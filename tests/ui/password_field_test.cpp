// The owner and user password boxes of both settings dialogs: typed text shows as dots, the
// show button at the box's end reveals it and hides it again, and what is saved is the text
// typed, whichever way it was shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "gui/dialogs/font_list.h"
#include "gui/ui/job_settings_dialog.h"
#include "gui/ui/options_dialog.h"
#include "platform/files.h"
#include "settings/folders.h"
#include "settings/ini_file.h"
#include "settings/settings_keys.h"
#include "tests/support/scratch_folder.h"
#include "tests/ui/qt_app_support.h"
#include "tests/ui/qt_dialogs_support.h"

namespace nimbra {
namespace {

using test_support::ScratchFolder;

// The button QLineEdit shows for `action`.
QToolButton* ButtonOf(QLineEdit& edit, QAction* action) {
  // Matches the child tool button whose default action is `action`; null when no such button
  // exists.
  for (QToolButton* button : edit.findChildren<QToolButton*>()) {
    if (button->defaultAction() == action) return button;
  }
  return nullptr;
}

// Runs once with "job" and once with "options", so the same checks cover both settings dialogs.
class PasswordFields : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // The job dialog edits an in-memory dictionary of default settings; its output path points
    // into a folder created here, so the path names a folder that exists.
    if (std::string(GetParam()) == "job") {
      settings_ = DefaultSettings();
      settings_->Set("output", scratch_ / "out/report.pdf");
      MkDirRecurse(scratch_ / "out");
      dialog_ = std::make_unique<JobSettingsDialog>(user_.TestLabels(), "Nimbra_Creator",
                                                    *settings_, confirmed_, ReadTrueTypeFonts());
    } else {
      // The options dialog works on OptionsSettings, which are written to the settings file on OK.
      options_ =
          std::make_unique<OptionsSettings>(user_.TestLog(), user_.TestFolders(), "Nimbra_Creator");
      dialog_ = std::make_unique<OptionsDialog>(user_.TestLabels(), "Nimbra_Creator", *options_,
                                                ReadTrueTypeFonts());
    }
    dialog_->show();
    dialog_->activateWindow();
    // ASSERT stops the test if the window never becomes active, since the typed keys need the
    // window to have focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
  }
  std::string Saved(const std::string& key) {
    // In the job case the dialog's result is the edited dictionary itself; in the options case it
    // is read back from the file, and a missing section gives an empty string.
    if (settings_) return settings_->Item(key);
    IniFile file;
    EXPECT_TRUE(file.Load(options_->FileName()));
    DictionaryPtr section = file.data()->Section("PDF Printer");
    return section ? section->Item(key) : std::string();
  }

  ScratchFolder scratch_{"dialogs-qt-passwords"};
  test::DialogUser user_{scratch_.Path()};
  // Null in the options case, which is how Saved tells the two cases apart.
  DictionaryPtr settings_;
  std::string confirmed_;
  std::unique_ptr<OptionsSettings> options_;
  // Held as the base type so either dialog can be shown and searched the same way.
  std::unique_ptr<SettingsDialog> dialog_;
};

TEST_P(PasswordFields, MaskedUntilTheShowButtonIsPressed) {
  struct Field {
    const char* name;
    const char* key;
    QString typed;
  };
  const Field fields[] = {{"txtOwnerPassword", "ownerpassword", "Owner secret 1"},
                          {"txtUserPassword", "userpassword", "user-2"}};
  // The security page is found by its key rather than by a fixed index, so the same loop serves
  // both dialogs.
  for (int i = 0; i < static_cast<int>(dialog_->Pages().size()); ++i) {
    if (dialog_->Pages()[i].key == "security") dialog_->ShowPage(i);
  }
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    auto* edit = dialog_->findChild<QLineEdit*>(f.name);
    ASSERT_NE(edit, nullptr);
    // The field is visible only once the security page is shown.
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    edit->setFocus();
    // Cleared first, so the typed text is all the field holds.
    edit->clear();
    QTest::keyClicks(edit, f.typed);
    EXPECT_EQ(edit->text(), f.typed);
    // Masked, the display has one mask character for each typed character: different text, same
    // length.
    EXPECT_NE(edit->displayText(), f.typed);  // dots on the screen
    EXPECT_EQ(edit->displayText().size(), f.typed.size());

    auto* show = edit->findChild<QAction*>("actShowPassword");
    ASSERT_NE(show, nullptr);
    EXPECT_FALSE(show->toolTip().isEmpty());
    QToolButton* button = ButtonOf(*edit, show);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    // One click shows the typed text in clear; a second click masks it again.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(edit->displayText(), f.typed);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_NE(edit->displayText(), f.typed);
  }
  // The first shown in clear when saved: what is saved does not depend on it.
  QTest::mouseClick(ButtonOf(*dialog_->findChild<QLineEdit*>("txtOwnerPassword"),
                             dialog_->findChild<QLineEdit*>("txtOwnerPassword")
                                 ->findChild<QAction*>("actShowPassword")),
                    Qt::LeftButton);
  // OK is pressed with the owner field in clear and the user field masked, and both must save
  // exactly what was typed.
  QTest::mouseClick(dialog_->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
  for (const Field& f : fields) EXPECT_EQ(Saved(f.key), f.typed.toStdString()) << f.key;
}

// Names each instance after its parameter, giving test names that end in job and options.
INSTANTIATE_TEST_SUITE_P(BothDialogs, PasswordFields, ::testing::Values("job", "options"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace nimbra
