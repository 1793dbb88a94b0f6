#pragma once
// The protocol between the patched document and the header's page set-up. After a "%%Page:"
// comment the patched file pushes the page's background (a reusable file that holds the
// embedded EPS, or null), whether the stamp goes under the page and whether it is blended into
// the finished page instead (see MakePageSetupProgram), then calls the set-up's drawing entry,
// which draws them at once and again after any page-device change that erases the page before
// its content starts.
#include <string>
#include <string_view>

namespace nimbra {

// The line that follows the background:
// "<stamp under: true|false> <blend: true|false> userdict /NimbraDrawPage get exec".
std::string PageDrawingCall(bool stampUnderPage, bool blendStamp);

// Whether the stamp under the page is blended into the finished page (Multiply) for a document
// whose DSC creator comment is `creatorLine`: only for PostScript made by Ghostscript's ps2write,
// which draws a page with transparency as one opaque full-page image that would hide it.
bool BlendsStampUnderPage(std::string_view creatorLine);
// What stands for "no background" before PageDrawingCall.
inline constexpr char kNoBackground[] = "null";

}  // namespace nimbra
