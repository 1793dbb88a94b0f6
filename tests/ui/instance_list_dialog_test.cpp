// The window that lists the printers on the monitor's port.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include "gui/ui/instance_list_dialog.h"
#include "settings/localisation.h"
#include "tests/ui/qt_app_support.h"

namespace nimbra {
namespace {

// Shows the window modally and presses `key` in its list once it is up.
std::optional<std::string> PickWith(Qt::Key key, int row) {
  QTimer::singleShot(0, [key, row] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    auto* list = dialog->findChild<QListWidget*>("lv");
    list->setCurrentRow(row);
    QTest::keyClick(list, key);
  });
  return PickPrinter(Labels(), {"Archive", "Nimbra_Creator", "Nimbra_Creator_[Invoices]"});
}

TEST(InstanceList, ListsSortedAndChoosesWithEnterAndEscCancels) {
  test::Application();
  const Labels labels;  // no language file: the English title
  InstanceListDialog dialog(labels, {"b", "a", "c"});
  EXPECT_EQ(dialog.windowTitle(), "Select Instance");
  auto* list = dialog.findChild<QListWidget*>("lv");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->text(), "a");
  EXPECT_EQ(list->currentRow(), 0);

  EXPECT_EQ(PickWith(Qt::Key_Return, 1), "Nimbra_Creator");
  EXPECT_EQ(PickWith(Qt::Key_Escape, 1), std::nullopt);
}

}  // namespace
}  // namespace nimbra
