#pragma once
// The fixed lists of the settings dialogs. A keyed list maps the stored value (for the layer
// list only a name) to the localised caption shown, in the order shown; the plain lists are
// captions whose position alone decides the stored value.
#include <string>
#include <vector>

#include "platform/dictionary.h"

namespace nimbra {

class FormControls;
class Labels;
struct FontEntry;

// default, screen, ebook, printer, prepress (`cbQuality`, key "target").
DictionaryPtr QualityList(const Labels& labels);
// fitall, fitwidth (`cbZoom`, key "zoom"; the list also accepts a typed percentage).
DictionaryPtr ZoomList(const Labels& labels);
// top, center, bottom (`cbWatermarkVerticalPosition`).
DictionaryPtr VerticalPositionList(const Labels& labels);
// left, center, right (`cbWatermarkHorizontalPosition`).
DictionaryPtr HorizontalPositionList(const Labels& labels);
// stamp, watermark (`cbWatermarkLayer`, stored as "top" / "bottom").
DictionaryPtr LayerList(const Labels& labels);

// Corner to corner and the other diagonal (`cbWatermarkRotation`, which also accepts degrees).
std::vector<std::string> RotationCaptions(const Labels& labels);
// Bottom, Top (`cbAppendPosition`).
std::vector<std::string> AppendPositionCaptions(const Labels& labels);
// "40", "128" (`cbKeyLength`).
std::vector<std::string> KeyLengthCaptions();
// not allowed, low quality, high quality (`cbPermissionsPrint`).
std::vector<std::string> PrintPermissionCaptions(const Labels& labels);

// Fills every list of a settings dialog: each keyed list and the append position, key length
// and print permission lists with their first entry selected, the rotation list with none, and
// the font list with the display names of `fonts` (first selected when there is one).
void FillLists(const Labels& labels, FormControls& form, const std::vector<FontEntry>& fonts);

// The captions of a keyed list, in order.
std::vector<std::string> Captions(const Dictionary& list);

}  // namespace nimbra
