// Forms translated from labels.txt: captions, tool tips and list entries of the form and of the
// controls inside it, the English default where the file has no translation.
#include "gui/ui/localize_form.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "gui/ui/macro_picker.h"
#include "qt_app_support.h"
#include "settings/localisation.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

// labels.txt is written in UTF-16LE with CRLF line ends. Its first line is not a key=value pair,
// and L12 is present with an empty translation.
class LocalizeFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Application();
    test_support::WriteFileBytes(
        app_ / "labels.txt",
        test_support::Utf16LeBytes(u"first line\r\nL72=Makros\r\nL5=Übernehmen\r\n"
                                   u"L6=Speichert die Einstellungen\r\nL7=Erster Eintrag\r\n"
                                   u"L8=Gruppe\r\nL9=Seite\r\nL10=Wahl\r\nL11=Hinweis\r\n"
                                   u"L12=\r\n"));
    labels_ = Labels(app_.Path());
  }

  test_support::ScratchFolder app_{"localize-form"};
  Labels labels_;
};

// A leading [Lnn] tag is replaced by its translation. With no entry (L404) or an empty one (L12),
// the text after the tag is used. Text with no closing bracket is left as written. Group titles,
// tool tips, list and combo entries, tab texts and controls nested in a group are all covered.
TEST_F(LocalizeFormTest, TranslatesEveryControlAndFallsBackToTheDefault) {
  QDialog form;
  form.setWindowTitle("[L72]Macros");
  form.setToolTip("[L11]Hint");
  auto* group = new QGroupBox("[L8]Group", &form);  // controls inside a control too
  auto* apply = new QPushButton("[L5]Apply", group);
  apply->setToolTip("[L6]Saves the settings");
  auto* missing = new QLabel("[L404]Shown as written", group);
  missing->setToolTip("[L12]Empty translation");
  auto* plain = new QLabel("[not a label", group);
  auto* list = new QListWidget(group);
  list->addItems({"[L7]First entry", "Second entry"});
  auto* combo = new QComboBox(&form);
  combo->addItems({"[L10]Choice", "[L404]Other"});
  auto* tabs = new QTabWidget(&form);
  tabs->addTab(new QWidget(), "[L9]Page");
  // The layout only places the group's children. Translation reaches them through the widget tree
  // either way.
  auto* layout = new QVBoxLayout(group);
  for (QWidget* w : std::initializer_list<QWidget*>{apply, missing, plain, list})
    layout->addWidget(w);

  LocalizeForm(labels_, form);

  EXPECT_EQ(form.windowTitle(), "Makros");
  EXPECT_EQ(form.toolTip(), "Hinweis");
  EXPECT_EQ(group->title(), "Gruppe");
  EXPECT_EQ(apply->text(), QString::fromUtf8("Übernehmen"));
  EXPECT_EQ(apply->toolTip(), "Speichert die Einstellungen");
  EXPECT_EQ(missing->text(), "Shown as written");
  EXPECT_EQ(missing->toolTip(), "Empty translation");
  EXPECT_EQ(plain->text(), "[not a label");
  EXPECT_EQ(plain->toolTip(), "");
  EXPECT_EQ(list->item(0)->text(), "Erster Eintrag");
  EXPECT_EQ(list->item(1)->text(), "Second entry");
  EXPECT_EQ(combo->itemText(0), "Wahl");
  EXPECT_EQ(combo->itemText(1), "Other");
  EXPECT_EQ(tabs->tabText(0), "Seite");
}

TEST_F(LocalizeFormTest, MacroPickerTakesItsCaptionFromTheLanguageFile) {
  // The picker's caption comes out as "Makros", the L72 entry that the form's title used.
  MacroPicker picker(labels_);
  EXPECT_EQ(picker.windowTitle(), "Makros");
}

}  // namespace
}  // namespace nimbra
