#pragma once
// A settings dialog's controls as plain values, for driving the dialog rules without widgets.
// Lists behave as the dialogs' lists do: selecting shows the caption; in a list that accepts
// typed text the shown text selects the entry whose caption it is.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "gui/dialogs/form_controls.h"

namespace nimbra::test {

class FormValues : public FormControls {
 public:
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

  // The captions of a list.
  const std::vector<std::string>& Items(std::string_view control) const;

 private:
  struct Control {
    std::string text;
    std::vector<std::string> items;
    int selected = -1;
    bool checked = false;
    int option = -1;
    bool enabled = true;
  };
  Control& At(std::string_view control);
  const Control& At(std::string_view control) const;
  std::map<std::string, Control, std::less<>> controls_;
};

}  // namespace nimbra::test
