#include "gui/dialogs/fixed_lists.h"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "gui/dialogs/font_list.h"
#include "gui/dialogs/form_controls.h"
#include "settings/localisation.h"

namespace nimbra {
namespace {

DictionaryPtr Keyed(std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
  auto list = Dictionary::New();
  for (const auto& [key, caption] : entries) list->Set(key, Localize(caption));
  return list;
}

std::vector<std::string> Localized(std::initializer_list<std::string_view> captions) {
  std::vector<std::string> out;
  for (std::string_view caption : captions) out.push_back(Localize(caption));
  return out;
}

void FillKeyed(FormControls& form, std::string_view control, const Dictionary& list) {
  form.SetItems(control, Captions(list));
  if (list.Count() > 0) form.Select(control, 0);
}

void FillPlain(FormControls& form, std::string_view control,
               const std::vector<std::string>& captions, bool selectFirst) {
  form.SetItems(control, captions);
  if (selectFirst && !captions.empty()) form.Select(control, 0);
}

}  // namespace

DictionaryPtr QualityList() {
  return Keyed({{"default", "[L110]Default"},
                {"screen", "[L111]Screen"},
                {"ebook", "[L112]Ebook"},
                {"printer", "[L113]Printer"},
                {"prepress", "[L114]Prepress"}});
}

DictionaryPtr ZoomList() {
  return Keyed({{"fitall", "[L152]Fit all"}, {"fitwidth", "[L153]Fit width"}});
}

DictionaryPtr VerticalPositionList() {
  return Keyed({{"top", "[L160]Top"}, {"center", "[L141]Center"}, {"bottom", "[L159]Bottom"}});
}

DictionaryPtr HorizontalPositionList() {
  return Keyed({{"left", "[L142]Left"}, {"center", "[L141]Center"}, {"right", "[L143]Right"}});
}

DictionaryPtr LayerList() {
  return Keyed({{"stamp", "[L149]Stamp (over print)"},
                {"watermark", "[L150]Watermark (under print)"}});
}

std::vector<std::string> RotationCaptions() {
  return Localized({"[L118]Lower left corner to Upper right corner",
                    "[L119]Upper left corner to Lower right corner"});
}

std::vector<std::string> AppendPositionCaptions() {
  return Localized({"[L120]Bottom", "[L121]Top"});
}

std::vector<std::string> KeyLengthCaptions() { return {"40", "128"}; }

std::vector<std::string> PrintPermissionCaptions() {
  return Localized({"[L115]not allowed", "[L116]low quality", "[L117]high quality"});
}

std::vector<std::string> Captions(const Dictionary& list) {
  std::vector<std::string> captions;
  for (const auto& entry : list) captions.push_back(entry.value.Text());
  return captions;
}

void FillLists(FormControls& form, const std::vector<FontEntry>& fonts) {
  FillPlain(form, "cbAppendPosition", AppendPositionCaptions(), true);
  FillPlain(form, "cbWatermarkRotation", RotationCaptions(), false);
  FillPlain(form, "cbKeyLength", KeyLengthCaptions(), true);
  FillPlain(form, "cbPermissionsPrint", PrintPermissionCaptions(), true);
  FillKeyed(form, "cbQuality", *QualityList());
  FillKeyed(form, "cbZoom", *ZoomList());
  FillPlain(form, "cbWatermarkFontName", FontDisplayNames(fonts), true);
  FillKeyed(form, "cbWatermarkVerticalPosition", *VerticalPositionList());
  FillKeyed(form, "cbWatermarkHorizontalPosition", *HorizontalPositionList());
  FillKeyed(form, "cbWatermarkLayer", *LayerList());
}

}  // namespace nimbra
