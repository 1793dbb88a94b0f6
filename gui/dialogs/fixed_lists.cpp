/*
 * Builds the captions of the settings dialogs' fixed lists and loads them into a form's controls.
 * Keyed lists go through Keyed, which localises each caption and files it under its stored key in
 * a Dictionary. Plain lists go through Localized into a vector, where an entry's index is its
 * stored value. FillLists hands every list to FormControls by control name, keyed ones through
 * Captions and plain ones as they are. Because SetItems leaves nothing selected, each Select(…, 0)
 * must come after its SetItems.
 */
#include "gui/dialogs/fixed_lists.h"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "gui/dialogs/font_list.h"
#include "gui/dialogs/form_controls.h"
#include "settings/localisation.h"

namespace nimbra {
namespace {

// Only the caption goes through Localize; the key stays as written, so a stored value does not
// change with the language.
DictionaryPtr Keyed(const Labels& labels,
                    std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
  auto list = Dictionary::New();
  for (const auto& [key, caption] : entries) list->Set(key, labels.Localize(caption));
  return list;
}

// The result keeps the positions of `captions`, and the stored value of a plain list depends on
// those positions.
std::vector<std::string> Localized(const Labels& labels,
                                   std::initializer_list<std::string_view> captions) {
  std::vector<std::string> out;
  for (std::string_view caption : captions) out.push_back(labels.Localize(caption));
  return out;
}

// Selects entry 0 after SetItems has cleared the selection; an empty list stays unselected because
// there is no index 0.
void FillKeyed(FormControls& form, std::string_view control, const Dictionary& list) {
  form.SetItems(control, Captions(list));
  if (list.Count() > 0) form.Select(control, 0);
}

// With `selectFirst` false the list is left with no entry selected.
void FillPlain(FormControls& form, std::string_view control,
               const std::vector<std::string>& captions, bool selectFirst) {
  form.SetItems(control, captions);
  if (selectFirst && !captions.empty()) form.Select(control, 0);
}

}  // namespace

DictionaryPtr QualityList(const Labels& labels) {
  return Keyed(labels, {{"default", "[L110]Default"},
                        {"screen", "[L111]Screen"},
                        {"ebook", "[L112]Ebook"},
                        {"printer", "[L113]Printer"},
                        {"prepress", "[L114]Prepress"}});
}

DictionaryPtr ZoomList(const Labels& labels) {
  return Keyed(labels, {{"fitall", "[L152]Fit all"}, {"fitwidth", "[L153]Fit width"}});
}

// "center" uses the same caption as the horizontal list's "center".
DictionaryPtr VerticalPositionList(const Labels& labels) {
  return Keyed(labels,
               {{"top", "[L160]Top"}, {"center", "[L141]Center"}, {"bottom", "[L159]Bottom"}});
}

DictionaryPtr HorizontalPositionList(const Labels& labels) {
  return Keyed(labels,
               {{"left", "[L142]Left"}, {"center", "[L141]Center"}, {"right", "[L143]Right"}});
}

DictionaryPtr LayerList(const Labels& labels) {
  return Keyed(labels, {{"stamp", "[L149]Stamp (over print)"},
                        {"watermark", "[L150]Watermark (under print)"}});
}

std::vector<std::string> RotationCaptions(const Labels& labels) {
  return Localized(labels, {"[L118]Lower left corner to Upper right corner",
                            "[L119]Upper left corner to Lower right corner"});
}

std::vector<std::string> AppendPositionCaptions(const Labels& labels) {
  return Localized(labels, {"[L120]Bottom", "[L121]Top"});
}

// Numbers only, so nothing is localised and no Labels are needed.
std::vector<std::string> KeyLengthCaptions() { return {"40", "128"}; }

std::vector<std::string> PrintPermissionCaptions(const Labels& labels) {
  return Localized(labels, {"[L115]not allowed", "[L116]low quality", "[L117]high quality"});
}

// Reads each entry's value text in the dictionary's iteration order; the keys are dropped.
std::vector<std::string> Captions(const Dictionary& list) {
  std::vector<std::string> captions;
  for (const auto& entry : list) captions.push_back(entry.value.Text());
  return captions;
}

// With `fonts` empty, the font list is cleared and stays unselected, because FillPlain checks for
// an empty caption list before selecting entry 0.
void FillLists(const Labels& labels, FormControls& form, const std::vector<FontEntry>& fonts) {
  FillPlain(form, "cbAppendPosition", AppendPositionCaptions(labels), true);
  FillPlain(form, "cbWatermarkRotation", RotationCaptions(labels), false);
  FillPlain(form, "cbKeyLength", KeyLengthCaptions(), true);
  FillPlain(form, "cbPermissionsPrint", PrintPermissionCaptions(labels), true);
  FillKeyed(form, "cbQuality", *QualityList(labels));
  FillKeyed(form, "cbZoom", *ZoomList(labels));
  FillPlain(form, "cbWatermarkFontName", FontDisplayNames(fonts), true);
  FillKeyed(form, "cbWatermarkVerticalPosition", *VerticalPositionList(labels));
  FillKeyed(form, "cbWatermarkHorizontalPosition", *HorizontalPositionList(labels));
  FillKeyed(form, "cbWatermarkLayer", *LayerList(labels));
}

}  // namespace nimbra
