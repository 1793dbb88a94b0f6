#pragma once
// The PostScript programs of the header, as written in gui/postscript/resources/ and compiled
// into the program at build time (cmake/NimbraEmbedText.cmake). Fill them with FillTemplate
// (postscript_template.h).
#include <string_view>

namespace nimbra {

// resources/stamp.ps: the watermark procedure `stamp` (MakeStampProgram).
extern const std::string_view kStampResource;
// resources/stamp_on_top.ps: installs `stamp` into the page device's EndPage (top layer).
extern const std::string_view kStampOnTopResource;
// resources/page_setup.ps: page reporting and the drawing of what is named for a page
// (MakePageSetupProgram).
extern const std::string_view kPageSetupResource;

}  // namespace nimbra
