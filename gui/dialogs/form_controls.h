#pragma once
// The controls of a settings dialog as the rules see them: reached by name (the names that
// "hidecontrols" and "disablecontrols" use), holding texts, list entries, check marks and
// option choices. The Qt dialogs implement it over their widgets; the rules in this folder
// load, save and check a dialog through it and never see a widget.
#include <string>
#include <string_view>
#include <vector>

namespace nimbra {

class FormControls {
 public:
  virtual ~FormControls() = default;

  // A text box's text, or the text shown in a list's field (the caption of the selected entry,
  // or what was typed into a list that accepts typed text).
  virtual std::string Text(std::string_view control) const = 0;
  // For a list that accepts typed text: shows the text; Selected() then follows it.
  virtual void SetText(std::string_view control, std::string_view text) = 0;

  // Replaces a list's entries; afterwards no entry is selected.
  virtual void SetItems(std::string_view control, const std::vector<std::string>& captions) = 0;
  virtual int ItemCount(std::string_view control) const = 0;
  // Position of the selected entry, -1 when none is. In a list that accepts typed text an entry
  // counts as selected only while the shown text is its caption.
  virtual int Selected(std::string_view control) const = 0;
  virtual void Select(std::string_view control, int index) = 0;

  virtual bool Checked(std::string_view control) const = 0;
  virtual void SetChecked(std::string_view control, bool checked) = 0;

  // A group of option buttons sharing one name: the position of the chosen one.
  virtual int Option(std::string_view control) const = 0;
  virtual void SetOption(std::string_view control, int index) = 0;

  // Enabling or disabling a control does the same to its label.
  virtual bool Enabled(std::string_view control) const = 0;
  virtual void SetEnabled(std::string_view control, bool enabled) = 0;
};

}  // namespace nimbra
