#include "gui/ui/localize_form.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QWidget>

#include "settings/localisation.h"

namespace nimbra {
namespace {

// The caption of a control, for the kinds of control that have one.
void LocalizeCaption(QWidget& control) {
  if (auto* label = qobject_cast<QLabel*>(&control)) {
    label->setText(LocalizedText(label->text()));
  } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
    button->setText(LocalizedText(button->text()));
  } else if (auto* group = qobject_cast<QGroupBox*>(&control)) {
    group->setTitle(LocalizedText(group->title()));
  }
}

void LocalizeEntries(QWidget& control) {
  if (auto* list = qobject_cast<QListWidget*>(&control)) {
    for (int i = 0; i < list->count(); ++i) {
      QListWidgetItem* item = list->item(i);
      item->setText(LocalizedText(item->text()));
      if (!item->toolTip().isEmpty()) item->setToolTip(LocalizedText(item->toolTip()));
    }
  } else if (auto* combo = qobject_cast<QComboBox*>(&control)) {
    for (int i = 0; i < combo->count(); ++i)
      combo->setItemText(i, LocalizedText(combo->itemText(i)));
  } else if (auto* tabs = qobject_cast<QTabWidget*>(&control)) {
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setTabText(i, LocalizedText(tabs->tabText(i)));
      if (!tabs->tabToolTip(i).isEmpty())
        tabs->setTabToolTip(i, LocalizedText(tabs->tabToolTip(i)));
    }
  }
}

}  // namespace

QString LocalizedText(const QString& text) {
  return QString::fromStdString(Localize(text.toStdString()));
}

void LocalizeForm(QWidget& form) {
  if (!form.windowTitle().isEmpty()) form.setWindowTitle(LocalizedText(form.windowTitle()));
  if (!form.toolTip().isEmpty()) form.setToolTip(LocalizedText(form.toolTip()));
  LocalizeCaption(form);
  LocalizeEntries(form);
  for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    LocalizeForm(*child);
  }
}

}  // namespace nimbra
