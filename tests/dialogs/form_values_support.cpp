/*
 * Keeps each named control's text, list captions, selection, check state, option index and enabled
 * flag in a map, so the dialog rules can run against plain values instead of widgets. Writers
 * create a control on first use through the non-const At, while readers of an unknown control see
 * one shared default: empty text, no items, selection and option -1, unchecked and enabled.
 * SetText and Select keep a list's text and selection consistent in both directions, as the
 * dialogs' lists do.
 */
#include "tests/dialogs/form_values_support.h"

#include <stdexcept>

namespace nimbra::test {

// Creating the entry on demand lets a test set any property of a control it never registered. The
// std::less<> comparator lets find take the string_view without building a string.
FormValues::Control& FormValues::At(std::string_view control) {
  auto it = controls_.find(control);
  if (it == controls_.end()) it = controls_.emplace(std::string(control), Control{}).first;
  return it->second;
}

// Const lookups never insert. A missing control reads from one static default, so reading values
// does not grow the map.
const FormValues::Control& FormValues::At(std::string_view control) const {
  static const Control kEmpty;
  auto it = controls_.find(control);
  return it == controls_.end() ? kEmpty : it->second;
}

std::string FormValues::Text(std::string_view control) const { return At(control).text; }

// Text that equals a caption selects that entry, the first one if captions repeat. Any other text
// leaves the selection at -1; for example, "150" in the zoom list selects nothing.
void FormValues::SetText(std::string_view control, std::string_view text) {
  Control& c = At(control);
  c.text = std::string(text);
  c.selected = -1;
  for (std::size_t i = 0; i < c.items.size(); ++i) {
    if (c.items[i] == c.text) {
      c.selected = static_cast<int>(i);
      break;
    }
  }
}

// New captions also clear the text and the selection, so no old index can point past the new list.
void FormValues::SetItems(std::string_view control, const std::vector<std::string>& captions) {
  Control& c = At(control);
  c.items = captions;
  c.selected = -1;
  c.text.clear();
}

int FormValues::ItemCount(std::string_view control) const {
  return static_cast<int>(At(control).items.size());
}

int FormValues::Selected(std::string_view control) const { return At(control).selected; }

// An index outside the list throws std::out_of_range naming the index and the control; an empty
// list refuses every index.
void FormValues::Select(std::string_view control, int index) {
  Control& c = At(control);
  if (index < 0 || index >= static_cast<int>(c.items.size())) {
    throw std::out_of_range("no entry " + std::to_string(index) + " in " + std::string(control));
  }
  c.selected = index;
  c.text = c.items[index];
}

bool FormValues::Checked(std::string_view control) const { return At(control).checked; }
void FormValues::SetChecked(std::string_view control, bool checked) { At(control).checked = checked; }
int FormValues::Option(std::string_view control) const { return At(control).option; }
void FormValues::SetOption(std::string_view control, int index) { At(control).option = index; }
bool FormValues::Enabled(std::string_view control) const { return At(control).enabled; }
void FormValues::SetEnabled(std::string_view control, bool enabled) { At(control).enabled = enabled; }

const std::vector<std::string>& FormValues::Items(std::string_view control) const {
  return At(control).items;
}

}  // namespace nimbra::test
