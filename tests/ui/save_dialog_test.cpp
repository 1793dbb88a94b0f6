// Save As of a job and the overwrite question: the dialog's start, its title and filters, the
// overwrite loop, and the real dialog driven as a person would.
#include "gui/ui/save_dialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <fstream>

#include "qt_app_support.h"
#include "settings/localisation.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

// What one showing of the dialog looked like, and how the scripted person answered it.
struct Shown {
  QString title;
  QString directory;
  QStringList selected;
  QStringList filters;
};

struct Script {
  std::deque<QString> choices;  // "" cancels
  std::deque<bool> overwriteAnswers;
  std::vector<Shown> shown;
  std::vector<QString> questions;

  FileDialogRunner Runner() {
    return [this](QFileDialog& dialog) {
      shown.push_back({dialog.windowTitle(), dialog.directory().absolutePath(),
                       dialog.selectedFiles(), dialog.nameFilters()});
      EXPECT_FALSE(choices.empty());
      const QString choice = choices.empty() ? QString() : choices.front();
      if (!choices.empty()) choices.pop_front();
      if (choice.isEmpty()) return false;
      dialog.selectFile(choice);
      return true;
    };
  }
  OverwriteAsker Asker() {
    return [this](const QString& question) {
      questions.push_back(question);
      const bool yes = !overwriteAnswers.empty() && overwriteAnswers.front();
      if (!overwriteAnswers.empty()) overwriteAnswers.pop_front();
      return yes;
    };
  }
};

class SaveDialogTest : public ::testing::Test {
 protected:
  SaveDialogTest() { test::Application(); }
  QString Path(const char* name) const { return QString::fromStdString(folder_ / name); }
  QString Existing(const char* name) const {
    std::ofstream(folder_ / name) << "%PDF-1.4\n";
    return Path(name);
  }
  test_support::ScratchFolder folder_{"nimbra-ui-save"};
  const Labels labels_;  // no language file: the English texts
};

TEST_F(SaveDialogTest, OverwriteLoopAsksAgainAndCancelThenGivesNothing) {
  const QString existing = Existing("report.pdf");
  Script script;
  script.choices = {existing, existing, ""};
  script.overwriteAnswers = {false, false};
  EXPECT_EQ(ShowSaveFileDialog(labels_, Path("x.pdf"), true, script.Runner(), script.Asker()), "");
  ASSERT_EQ(script.shown.size(), 3u);  // No showed the dialog again, twice
  ASSERT_EQ(script.questions.size(), 2u);
  EXPECT_EQ(script.questions[0], "The PDF file already exists.\r\n\r\n" + existing +
                                     "\r\n\r\nDo you want to overwrite it?");
  // The dialog comes back where the person was.
  EXPECT_EQ(script.shown[1].selected, QStringList{existing});
}

TEST_F(SaveDialogTest, YesTakesTheExistingFileAndWithoutConfirmationNobodyIsAsked) {
  const QString existing = Existing("report.pdf");
  for (bool confirm : {true, false}) {
    Script script;
    script.choices = {existing};
    script.overwriteAnswers = {true};
    EXPECT_EQ(ShowSaveFileDialog(labels_, Path("x.pdf"), confirm, script.Runner(), script.Asker()),
              existing);
    EXPECT_EQ(script.questions.size(), confirm ? 1u : 0u);
  }
  // A new file is never questioned.
  Script script;
  script.choices = {Path("new.pdf")};
  EXPECT_EQ(ShowSaveFileDialog(labels_, Path("x.pdf"), true, script.Runner(), script.Asker()),
            Path("new.pdf"));
  EXPECT_TRUE(script.questions.empty());
}

TEST_F(SaveDialogTest, StartsInAnExistingFolderWithTitleAndFilters) {
  Script script;
  script.choices = {""};
  const QString folder = QString::fromStdString(folder_.Path());
  EXPECT_EQ(ShowSaveFileDialog(labels_, folder, true, script.Runner(), script.Asker()), "");
  ASSERT_EQ(script.shown.size(), 1u);
  EXPECT_EQ(script.shown[0].title, "Save PDF Document As");
  EXPECT_EQ(script.shown[0].directory, QDir(folder).absolutePath());
  EXPECT_EQ(script.shown[0].filters, (QStringList{"PDF Documents (*.pdf)", "All Files (*)"}));
  // A proposed name with its folder starts in that folder with that name.
  script.choices = {""};
  ShowSaveFileDialog(labels_, Path("proposal.pdf"), true, script.Runner(), script.Asker());
  EXPECT_EQ(script.shown[1].directory, QDir(folder).absolutePath());
  EXPECT_EQ(script.shown[1].selected, QStringList{Path("proposal.pdf")});
}

// The real dialog, driven through its widgets: an empty proposal shows "*.pdf"; typing a name
// of an existing file and pressing Enter asks the overwrite question; No brings the dialog
// back, where Escape cancels.
TEST_F(SaveDialogTest, RealDialogWithTheOverwriteQuestion) {
  const QString existing = Existing("taken.pdf");
  QDir::setCurrent(QString::fromStdString(folder_.Path()));
  QString proposed;
  test::WhenModalShown([&](QWidget& window) {
    auto& dialog = dynamic_cast<QFileDialog&>(window);
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    proposed = name->text();
    name->setText(existing);
    QTest::keyClick(name, Qt::Key_Return);
    test::WhenModalShown([&](QWidget& box) {
      auto& question = dynamic_cast<QMessageBox&>(box);
      EXPECT_EQ(question.windowTitle(), "Nimbra Creator");
      EXPECT_TRUE(question.text().contains(existing));
      question.button(QMessageBox::No)->click();
      test::WhenModalShown([](QWidget& again) { QTest::keyClick(&again, Qt::Key_Escape); });
    });
  });
  EXPECT_EQ(SaveAs(labels_, "", true, false), "");
  EXPECT_EQ(proposed, "*.pdf");
}

}  // namespace
}  // namespace nimbra
