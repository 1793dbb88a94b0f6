/*
 * Runs the texts of a widget tree through Labels::Localize: window title, tool tip, captions of
 * labels, buttons and group boxes, and entries of lists, combo boxes and tab widgets. LocalizeForm
 * handles one widget, then recurses into its child widgets.
 */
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
void LocalizeCaption(const Labels& labels, QWidget& control) {
  if (auto* label = qobject_cast<QLabel*>(&control)) {
    label->setText(LocalizedText(labels, label->text()));
  } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
    button->setText(LocalizedText(labels, button->text()));
  } else if (auto* group = qobject_cast<QGroupBox*>(&control)) {
    group->setTitle(LocalizedText(labels, group->title()));
  }
}

void LocalizeEntries(const Labels& labels, QWidget& control) {
  if (auto* list = qobject_cast<QListWidget*>(&control)) {
    for (int i = 0; i < list->count(); ++i) {
      QListWidgetItem* item = list->item(i);
      item->setText(LocalizedText(labels, item->text()));
      if (!item->toolTip().isEmpty()) item->setToolTip(LocalizedText(labels, item->toolTip()));
    }
  } else if (auto* combo = qobject_cast<QComboBox*>(&control)) {
    for (int i = 0; i < combo->count(); ++i)
      combo->setItemText(i, LocalizedText(labels, combo->itemText(i)));
  } else if (auto* tabs = qobject_cast<QTabWidget*>(&control)) {
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setTabText(i, LocalizedText(labels, tabs->tabText(i)));
      if (!tabs->tabToolTip(i).isEmpty())
        tabs->setTabToolTip(i, LocalizedText(labels, tabs->tabToolTip(i)));
    }
  }
}

}  // namespace

QString LocalizedText(const Labels& labels, const QString& text) {
  // The text goes through UTF-8 both ways, as toStdString and fromStdString use it.
  return QString::fromStdString(labels.Localize(text.toStdString()));
}

void LocalizeForm(const Labels& labels, QWidget& form) {
  if (!form.windowTitle().isEmpty()) form.setWindowTitle(LocalizedText(labels, form.windowTitle()));
  if (!form.toolTip().isEmpty()) form.setToolTip(LocalizedText(labels, form.toolTip()));
  // Both helpers run on every widget. Each matches at most one kind of control and does nothing
  // otherwise.
  LocalizeCaption(labels, form);
  LocalizeEntries(labels, form);
  // Only direct children are taken, because the recursive call handles their own children; a full
  // search here would localize deeper widgets more than once.
  for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    LocalizeForm(labels, *child);
  }
}

}  // namespace nimbra
