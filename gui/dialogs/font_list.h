#pragma once
// The fonts the watermark can be drawn with: every scalable TrueType font fontconfig knows,
// one entry per font file, shown by its display name ("Liberation Sans Bold") and stored in the
// settings by its file name ("LiberationSans-Bold.ttf").
#include <string>
#include <string_view>
#include <vector>

namespace nimbra {

struct FontEntry {
  std::string fileName;     // the file's name without its folder, as the setting stores it
  std::string displayName;  // full name of the face; family and style when it has none
  std::string path;         // where fontconfig has the file
};

// fontconfig's TrueType fonts sorted by display name (character codes, then file name). File
// names count once, compared without regard to case: of two files of the same name the one
// fontconfig lists first wins, as it does when the stamp looks a file name up.
std::vector<FontEntry> ReadTrueTypeFonts();

std::vector<std::string> FontDisplayNames(const std::vector<FontEntry>& fonts);

// The entry a "watermarkfontname" value selects, -1 for none: the last entry whose file name or
// display name equals the trimmed value without regard to case; failing that, the entry of the
// file the stamp would draw with for that value (so "arial.ttf" selects the font fontconfig
// puts in Arial's place, as the stamp uses it). An empty value selects nothing.
int FindFontEntry(const std::vector<FontEntry>& fonts, std::string_view value);

// The file name of the first entry shown as `displayName`; "" when none is.
std::string FontFileForDisplayName(const std::vector<FontEntry>& fonts,
                                   std::string_view displayName);

}  // namespace nimbra
