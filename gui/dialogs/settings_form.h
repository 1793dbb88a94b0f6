#pragma once
// How the controls of the two settings dialogs are loaded from a settings dictionary and saved
// back into it. The per-job dialog edits one job's settings; the options dialog a printer's
// stored settings and a few keys of its own (confirmation, remembering, errors, when the
// dialogs are shown). Both share the list contents and the rule of every common control.
#include <string>
#include <string_view>
#include <vector>

#include "gui/dialogs/font_list.h"
#include "platform/dictionary.h"

namespace nimbra {

class FormControls;
class Labels;

enum class DialogKind { kJobSettings, kOptions };

class SettingsForm {
 public:
  // `labels` translate the list entries; they must outlive the form.
  SettingsForm(const Labels& labels, DialogKind kind, std::vector<FontEntry> fonts);

  DialogKind Kind() const { return kind_; }
  const std::vector<FontEntry>& Fonts() const { return fonts_; }

  // Fills the lists of the form (FillLists with this form's fonts).
  void FillLists(FormControls& form) const;
  // Every control from the settings.
  void SetConfig(const Dictionary& settings, FormControls& form);
  // Every control's value into the settings, the output name first. The per-job dialog stores
  // the output name completed by OutputNameForSave with `defaultFolder` and leaves the trimmed
  // text in the field; the options dialog stores the trimmed text as typed (macros included).
  void GetConfig(FormControls& form, Dictionary& settings, std::string_view defaultFolder) const;

 private:
  const Labels& labels_;
  DialogKind kind_;
  std::vector<FontEntry> fonts_;
  // The font value SetConfig found and the entry it selected: saved unchanged while that entry
  // stays chosen (or when there is no font to choose), so that "arial.ttf" is not rewritten as
  // the file standing in for it here.
  std::string loadedFontValue_;
  int loadedFontEntry_ = -1;
};

// The zoom rule on its own (also used when a typed zoom is not valid): "fitwidth" selects the
// second entry, a value above 0 is shown as its number, anything else selects the first entry.
void LoadZoom(FormControls& form, std::string_view value);
// The default of "zoom".
std::string DefaultZoomValue();

}  // namespace nimbra
