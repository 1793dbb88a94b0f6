#pragma once
// The pages of the settings dialogs, their keys (the names "hidetabs" uses) and captions, the
// lists of control names that hide or disable controls, and the keyboard moves between tabs.
#include <string>
#include <string_view>
#include <vector>

#include "gui/dialogs/settings_form.h"

namespace nimbra {

class Labels;

struct DialogPage {
  std::string key;      // "general", "document", ...
  std::string caption;  // localised
};

// Every page of the dialog, in tab order. Per-job dialog: general, document, watermark, merge,
// security, other, about. Options dialog: general, dialogs, document, watermark, merge,
// security, other, about.
std::vector<DialogPage> AllPages(const Labels& labels, DialogKind kind);

// The pages shown. The per-job dialog leaves out every page named in the comma-separated
// "hidetabs" value, compared exactly (a blank after a comma makes the next name match
// nothing); the options dialog shows all.
std::vector<DialogPage> VisiblePages(const Labels& labels, DialogKind kind,
                                     std::string_view hidetabs);

// The names of a "hidecontrols" or "disablecontrols" value: split at commas, taken exactly;
// empty names are dropped.
std::vector<std::string> ControlNames(std::string_view list);

// Ctrl+Tab and Shift+Tab: the next or previous tab, wrapping around. -1 when there is none.
int NextTabWrapping(int current, int count, bool backwards);
// Ctrl+Page Down and Ctrl+Page Up: the next or previous tab without wrapping; `current` when
// there is none.
int NextTabStopping(int current, int count, bool backwards);

}  // namespace nimbra
