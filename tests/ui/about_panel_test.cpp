// The about panel: the product, the version of the build and the running program file.
#include "gui/ui/about_panel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>

#include "qt_app_support.h"
#include "settings/localisation.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

// Returns the text of the named child label, or (missing), so an absent label fails the comparison
// with a readable value.
QString Shown(const AboutPanel& panel, const char* name) {
  const auto* label = panel.findChild<QLabel*>(name);
  return label == nullptr ? "(missing)" : label->text();
}

TEST(AboutPanel, ShowsProductVersionAndProgramFile) {
  test::Application();
  test_support::ScratchFolder noLanguage("about-panel");
  const Labels labels(noLanguage.Path());

  AboutPanel panel(labels);
  EXPECT_EQ(Shown(panel, "lblPrinterName"), "Nimbra Creator");
  // The trailing space is part of the expected version text.
  EXPECT_EQ(Shown(panel, "lblVersion"), QString("Version %1 ").arg(NIMBRA_TEST_VERSION));
  EXPECT_TRUE(Shown(panel, "lblCopyright").contains("Nimbra Creator"));
  const QString program = QCoreApplication::applicationFilePath();
  // ASSERT stops the test here, since the file line below depends on this program path.
  ASSERT_TRUE(program.endsWith("/ui_about_panel_test")) << program.toStdString();
  // The date is formatted like the panel's: the program's modification time in the current
  // locale's short format.
  EXPECT_EQ(Shown(panel, "lblExeFile"),
            "File: " + program + "\n(" +
                QLocale().toString(QFileInfo(program).lastModified(), QLocale::ShortFormat) + ")");
  // A fixed size before show gives the saved screenshot the same dimensions on each run.
  panel.resize(420, 160);
  panel.show();
  EXPECT_TRUE(test::SaveScreenshot(panel, "about-panel.png"));
}

}  // namespace
}  // namespace nimbra
