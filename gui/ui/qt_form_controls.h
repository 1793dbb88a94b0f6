#pragma once
// The widgets of a settings dialog as the dialog rules see them (FormControls): found by their
// object name below one root widget. Text boxes are QLineEdit, lists QComboBox (editable when
// they accept typed text), check boxes QCheckBox, frames QGroupBox, option groups
// QRadioButtons sharing one name whose property "member" is their position. A label whose
// buddy is a control is enabled and disabled with it.
#include <QList>
#include <QWidget>

#include "gui/dialogs/form_controls.h"

namespace nimbra {

class QtFormControls : public FormControls {
 public:
  explicit QtFormControls(QWidget* root) : root_(root) {}

  std::string Text(std::string_view control) const override;
  void SetText(std::string_view control, std::string_view text) override;
  void SetItems(std::string_view control, const std::vector<std::string>& captions) override;
  int ItemCount(std::string_view control) const override;
  int Selected(std::string_view control) const override;
  void Select(std::string_view control, int index) override;
  bool Checked(std::string_view control) const override;
  void SetChecked(std::string_view control, bool checked) override;
  int Option(std::string_view control) const override;
  void SetOption(std::string_view control, int index) override;
  bool Enabled(std::string_view control) const override;
  void SetEnabled(std::string_view control, bool enabled) override;

  // Every widget of that name (all members of a group), in creation order.
  QList<QWidget*> Widgets(std::string_view control) const;

 private:
  template <typename T>
  T* Find(std::string_view control) const;
  QWidget* root_;
};

}  // namespace nimbra
