/*
 * Adapts Qt widgets to a form-controls interface that addresses each control by object name. Every
 * call finds the control by name under root_. Text-like calls try a line edit first and then a
 * combo box, while option calls walk all radio buttons sharing a name through their "member"
 * property. A name that matches no widget of the right type gives empty, zero, -1 or false, and
 * setters then do nothing.
 */
#include "gui/ui/qt_form_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace nimbra {
namespace {

QString Q(std::string_view text) {
  // A string_view need not end in a null, so the text is built from its pointer and length.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string S(const QString& text) { return text.toStdString(); }

}  // namespace

template <typename T>
T* QtFormControls::Find(std::string_view control) const {
  // findChild searches all descendants and returns the first widget of type T with that name, or
  // null.
  return root_->findChild<T*>(Q(control));
}

QList<QWidget*> QtFormControls::Widgets(std::string_view control) const {
  return root_->findChildren<QWidget*>(Q(control));
}

std::string QtFormControls::Text(std::string_view control) const {
  if (auto* edit = Find<QLineEdit>(control)) return S(edit->text());
  if (auto* list = Find<QComboBox>(control)) return S(list->currentText());
  return {};
}

void QtFormControls::SetText(std::string_view control, std::string_view text) {
  if (auto* edit = Find<QLineEdit>(control)) {
    edit->setText(Q(text));
  } else if (auto* list = Find<QComboBox>(control)) {
    if (list->isEditable()) {
      // Clearing the index first stops the typed text from staying tied to an earlier selected
      // item.
      list->setCurrentIndex(-1);
      list->setEditText(Q(text));
    } else {
      // findText gives -1 when no item matches exactly, which leaves the list with no selection.
      list->setCurrentIndex(list->findText(Q(text), Qt::MatchExactly));
    }
  }
}

void QtFormControls::SetItems(std::string_view control, const std::vector<std::string>& captions) {
  auto* list = Find<QComboBox>(control);
  if (!list) return;
  list->clear();
  for (const std::string& caption : captions) list->addItem(Q(caption));
  // After refilling, nothing is selected, and an editable list's text is emptied as well.
  list->setCurrentIndex(-1);
  if (list->isEditable()) list->setEditText({});
}

int QtFormControls::ItemCount(std::string_view control) const {
  auto* list = Find<QComboBox>(control);
  return list ? list->count() : 0;
}

int QtFormControls::Selected(std::string_view control) const {
  auto* list = Find<QComboBox>(control);
  if (!list) return -1;
  // An editable list reports the item that matches the typed text exactly, or -1 when the typed
  // text matches no item.
  if (list->isEditable()) return list->findText(list->currentText(), Qt::MatchExactly);
  return list->currentIndex();
}

void QtFormControls::Select(std::string_view control, int index) {
  auto* list = Find<QComboBox>(control);
  // An index outside the items is ignored and leaves the current selection.
  if (!list || index < 0 || index >= list->count()) return;
  list->setCurrentIndex(index);
  if (list->isEditable()) list->setEditText(list->itemText(index));
}

bool QtFormControls::Checked(std::string_view control) const {
  auto* box = Find<QCheckBox>(control);
  return box && box->isChecked();
}

void QtFormControls::SetChecked(std::string_view control, bool checked) {
  if (auto* box = Find<QCheckBox>(control)) box->setChecked(checked);
}

int QtFormControls::Option(std::string_view control) const {
  for (QWidget* widget : Widgets(control)) {
    auto* button = qobject_cast<QRadioButton*>(widget);
    // Returns the member of the first checked button found. With none checked, or no buttons
    // found, the result is -1.
    if (button && button->isChecked()) return button->property("member").toInt();
  }
  return -1;
}

void QtFormControls::SetOption(std::string_view control, int index) {
  for (QWidget* widget : Widgets(control)) {
    auto* button = qobject_cast<QRadioButton*>(widget);
    // Every button whose member matches is checked. Qt's auto-exclusive radio buttons then uncheck
    // their siblings under the same parent.
    if (button && button->property("member").toInt() == index) button->setChecked(true);
  }
}

bool QtFormControls::Enabled(std::string_view control) const {
  const QList<QWidget*> widgets = Widgets(control);
  // Only the first widget of that name is asked.
  return !widgets.isEmpty() && widgets.front()->isEnabled();
}

void QtFormControls::SetEnabled(std::string_view control, bool enabled) {
  for (QWidget* widget : Widgets(control)) {
    widget->setEnabled(enabled);
    // Every label under the root is scanned for one whose buddy is this widget, so the captions
    // PageBuilder paired with controls follow their enabled state.
    for (QLabel* label : root_->findChildren<QLabel*>()) {
      if (label->buddy() == widget) label->setEnabled(enabled);
    }
  }
}

}  // namespace nimbra
