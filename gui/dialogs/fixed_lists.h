#pragma once
// The fixed lists of the settings dialogs. A keyed list maps the stored value (for the layer
// list only a name) to the localised caption shown, in the order shown; the plain lists are
// captions whose position alone decides the stored value.
#include <string>
#include <vector>

#include "platform/dictionary.h"

namespace nimbra {

class FormControls;
struct FontEntry;

// default, screen, ebook, printer, prepress (`cbQuality`, key "target").
DictionaryPtr QualityList();
// fitall, fitwidth (`cbZoom`, key "zoom"; the list also accepts a typed percentage).
DictionaryPtr ZoomList();
// top, center, bottom (`cbWatermarkVerticalPosition`).
DictionaryPtr VerticalPositionList();
// left, center, right (`cbWatermarkHorizontalPosition`).
DictionaryPtr HorizontalPositionList();
// stamp, watermark (`cbWatermarkLayer`, stored as "top" / "bottom").
DictionaryPtr LayerList();

// Corner to corner and the other diagonal (`cbWatermarkRotation`, which also accepts degrees).
std::vector<std::string> RotationCaptions();
// Bottom, Top (`cbAppendPosition`).
std::vector<std::string> AppendPositionCaptions();
// "40", "128" (`cbKeyLength`).
std::vector<std::string> KeyLengthCaptions();
// not allowed, low quality, high quality (`cbPermissionsPrint`).
std::vector<std::string> PrintPermissionCaptions();

// Fills every list of a settings dialog: each keyed list and the append position, key length
// and print permission lists with their first entry selected, the rotation list with none, and
// the font list with the display names of `fonts` (first selected when there is one).
void FillLists(FormControls& form, const std::vector<FontEntry>& fonts);

// The captions of a keyed list, in order.
std::vector<std::string> Captions(const Dictionary& list);

}  // namespace nimbra
