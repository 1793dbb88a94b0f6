/*
 * Builds a modal list of printer names above a status bar and records the item that was activated.
 * PickPrinter runs the dialog, returning nullopt when it was not accepted and otherwise the
 * recorded text.
 */
#include "gui/ui/instance_list_dialog.h"

#include <QIcon>
#include <QListWidget>
#include <QStatusBar>
#include <QVBoxLayout>

#include "gui/ui/localize_form.h"
#include "gui/ui/page_builder.h"

namespace nimbra {

InstanceListDialog::InstanceListDialog(const Labels& labels,
                                       const std::vector<std::string>& sortedNames, QWidget* parent)
    : QDialog(parent) {
  setObjectName("frmInstances");
  setWindowTitle(LocalizedText(labels, "[L157]Select Instance"));
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  list_ = new QListWidget(this);
  list_->setObjectName("lv");
  const QIcon printer = QIcon::fromTheme("printer");
  for (const std::string& name : sortedNames) {
    list_->addItem(new QListWidgetItem(printer, QString::fromStdString(name)));
  }
  // Qt sorts the items again by their text, so the shown order does not depend on the caller's
  // order.
  list_->sortItems();
  if (list_->count() > 0) list_->setCurrentRow(0);
  rows->addWidget(list_, 1);
  auto* status = new QStatusBar(this);
  status->setObjectName("StatusBar1");
  status->setSizeGripEnabled(true);
  rows->addWidget(status);
  resize(260, 150);
  connect(list_, &QListWidget::itemActivated, this, &InstanceListDialog::Choose);
}

void InstanceListDialog::Choose() {
  // With no current item, chosen_ stays empty but the dialog is still accepted, so PickPrinter
  // returns "" rather than nullopt.
  if (QListWidgetItem* item = list_->currentItem()) chosen_ = item->text().toStdString();
  accept();
}

std::optional<std::string> PickPrinter(const Labels& labels,
                                       const std::vector<std::string>& sortedNames,
                                       QWidget* parent) {
  InstanceListDialog dialog(labels, sortedNames, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Chosen();
}

}  // namespace nimbra
