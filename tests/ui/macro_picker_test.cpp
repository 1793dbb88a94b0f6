// The macro picker: its lines, and what Enter, a double-click and Esc leave in the text box.
#include "gui/ui/macro_picker.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "qt_app_support.h"
#include "settings/localisation.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

class MacroPickerTest : public ::testing::Test {
 protected:
  void SetUp() override { test::Application(); }
  test_support::ScratchFolder noLanguage_{"macro-picker"};
  const Labels labels_{noLanguage_.Path()};
};

TEST_F(MacroPickerTest, DescriptionsStartAtOneTabStop) {
  // "computername" has 12 characters: "> " and one more blank before the tab.
  EXPECT_EQ(MacroLine("computername", "Computer name"), "<computername>  \tComputer name");
  EXPECT_EQ(MacroLine("date", "Date"), "<date> " + QString(9, ' ') + "\tDate");
  EXPECT_EQ(MacroLine("fourteen_chars", "x"), "<fourteen_chars> \tx");

  MacroPicker picker(labels_);
  ASSERT_GT(picker.list().count(), 0);
  EXPECT_EQ(picker.windowTitle(), "Macros");
  EXPECT_EQ(picker.list().currentRow(), 0);
  EXPECT_EQ(picker.list().item(0)->text(), "<date> " + QString(9, ' ') + "\tDate (yyyy-mm-dd)");
  for (int i = 0; i < picker.list().count(); ++i) {
    EXPECT_EQ(picker.list().item(i)->text().indexOf('\t'), 16)
        << picker.list().item(i)->text().toStdString();
  }
  picker.show();
  EXPECT_TRUE(test::SaveScreenshot(picker, "macro-picker.png"));
}

TEST_F(MacroPickerTest, ChoosingAppendsTheMacroAndEscLeavesTheTextAlone) {
  enum class Action { kEnter, kDoubleClick, kEscape };
  struct Case {
    Action action;
    int row;
    QString expected;
  };
  const std::vector<Case> cases = {
      {Action::kEnter, 0, "Report-<date>"},
      {Action::kEnter, 5, "Report-<computername>"},
      {Action::kDoubleClick, 2, "Report-<docname>"},
      {Action::kEscape, 3, "Report-"},
  };
  for (const auto& c : cases) {
    QLineEdit target("Report-");
    test::WhenModalShown([&](QWidget& window) {
      auto& list = *window.findChild<QListWidget*>("lstMacros");
      list.setCurrentRow(c.row);
      list.setFocus();
      switch (c.action) {
        case Action::kEnter:
          QTest::keyClick(&list, Qt::Key_Return);
          break;
        case Action::kEscape:
          QTest::keyClick(&list, Qt::Key_Escape);
          break;
        case Action::kDoubleClick: {
          const QRect line = list.visualItemRect(list.item(c.row));
          // The first click of a double-click is a press and release of its own.
          QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, line.center());
          QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, line.center());
          break;
        }
      }
      // A picker that ignored the input would keep the test waiting: close it.
      if (window.isVisible()) static_cast<QDialog&>(window).done(QDialog::Rejected);
    });
    PickMacroInto(labels_, target);
    EXPECT_EQ(target.text().toStdString(), c.expected.toStdString()) << c.row;
  }
}

}  // namespace
}  // namespace nimbra
