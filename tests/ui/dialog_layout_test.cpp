// Every page of both settings dialogs at the default font, in every shipped language: a picture
// of each kept in the test output, and no label, field or button smaller than it needs to be or
// lying over another.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "gui/dialogs/font_list.h"
#include "gui/ui/job_settings_dialog.h"
#include "gui/ui/options_dialog.h"
#include "platform/files.h"
#include "settings/folders.h"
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

bool Checked(QWidget* w) {
  return qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) ||
         qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w);
}

std::string Describe(QWidget* w) {
  QString name = w->objectName();
  if (name.isEmpty()) {
    if (auto* label = qobject_cast<QLabel*>(w)) name = "label \"" + label->text() + "\"";
    if (auto* button = qobject_cast<QAbstractButton*>(w)) name = "button \"" + button->text() + "\"";
  }
  return name.toStdString();
}

// Finds controls cut off (smaller than their minimum size hint) or overlapping a sibling.
void CheckLayout(QWidget* page, const std::string& where) {
  std::vector<QWidget*> controls;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->isVisible() || !Checked(w)) continue;
    // The parts of a list (its own line edit) belong to the list, the buttons inside a text
    // box (a password's show button) to the box.
    if (qobject_cast<QComboBox*>(w->parentWidget()) ||
        qobject_cast<QLineEdit*>(w->parentWidget())) {
      continue;
    }
    controls.push_back(w);
    const QSize need = w->minimumSizeHint();
    const auto* label = qobject_cast<QLabel*>(w);
    if (label && label->wordWrap()) {
      EXPECT_GE(w->height(), label->heightForWidth(w->width())) << where << ": " << Describe(w);
      continue;
    }
    EXPECT_GE(w->width(), need.width()) << where << ": " << Describe(w) << " is cut off";
    EXPECT_GE(w->height(), need.height()) << where << ": " << Describe(w) << " is cut off";
  }
  for (std::size_t i = 0; i < controls.size(); ++i) {
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      const QRect a(controls[i]->mapTo(page, QPoint(0, 0)), controls[i]->size());
      const QRect b(controls[j]->mapTo(page, QPoint(0, 0)), controls[j]->size());
      EXPECT_FALSE(a.intersects(b)) << where << ": " << Describe(controls[i]) << " overlaps "
                                    << Describe(controls[j]);
    }
  }
}

// The languages of the build's language files (data/labels-<language>.txt).
std::vector<std::string> ShippedLanguages() {
  std::vector<std::string> languages;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(NIMBRA_BINARY_DIR) + "/data", error)) {
    const std::string name = entry.path().filename();
    if (name.starts_with("labels-") && name.ends_with(".txt")) {
      languages.push_back(name.substr(7, name.size() - 11));
    }
  }
  std::sort(languages.begin(), languages.end());
  return languages;
}

class DialogLayout : public testing::TestWithParam<std::string> {
 protected:
  // Shows each page, keeps its picture and checks its layout.
  void EveryPage(SettingsDialog& dialog, const std::string& prefix) {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (std::size_t i = 0; i < dialog.Pages().size(); ++i) {
      dialog.ShowPage(static_cast<int>(i));
      QApplication::processEvents();
      const std::string name =
          GetParam() + "-" + prefix + "-" + std::to_string(i + 1) + "-" + dialog.Pages()[i].key;
      EXPECT_TRUE(test::SaveScreenshot(dialog, QString::fromStdString(name + ".png"))) << name;
      CheckLayout(dialog.Tabs()->currentWidget(), name);
    }
    CheckLayout(&dialog, GetParam() + " " + prefix + " buttons");
  }
  ScratchFolder scratch_{"dialogs-qt-layout"};
  test::DialogUser user_{scratch_.Path(), GetParam()};
};

TEST_P(DialogLayout, JobSettingsPages) {
  auto settings = DefaultSettings();
  settings->Set("output", "/home/someone/Documents/Quarterly report.pdf");
  settings->Set("watermarktext", "DRAFT");
  std::string confirmed;
  JobSettingsDialog dialog(user_.TestLabels(), "Nimbra_Creator", *settings, confirmed,
                           ReadTrueTypeFonts());
  EveryPage(dialog, "job-settings");
}

TEST_P(DialogLayout, OptionsPages) {
  OptionsSettings settings(user_.TestLog(), user_.TestFolders(), "Nimbra_Creator");
  OptionsDialog dialog(user_.TestLabels(), "Nimbra_Creator", settings, ReadTrueTypeFonts());
  EveryPage(dialog, "options");
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogLayout, ::testing::ValuesIn(ShippedLanguages()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace nimbra
