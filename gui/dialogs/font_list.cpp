#include "gui/dialogs/font_list.h"

#include <algorithm>
#include <set>

#include "gui/postscript/fontconfig_handles.h"
#include "gui/postscript/stamp.h"
#include "platform/files.h"
#include "platform/text.h"

#if defined(__SANITIZE_ADDRESS__)
// fontconfig (2.14) loses a few bytes while it parses its configuration files, once per process.
// The font list asks fontconfig itself, so a program that links it but not the folder code
// (which carries the same suppression) must not be blamed either. Weak, like that one.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif

namespace nimbra {
namespace {


std::string StringOf(FcPattern* font, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(font, object, 0, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

// The full name of the face; a font without one is named by family and style, the style left
// out when it is the regular one.
std::string DisplayNameOf(FcPattern* font) {
  if (std::string full = StringOf(font, FC_FULLNAME); !full.empty()) return full;
  std::string name = StringOf(font, FC_FAMILY);
  const std::string style = StringOf(font, FC_STYLE);
  if (!style.empty() && style != "Regular" && style != "Book") {
    name += name.empty() ? style : " " + style;
  }
  return name;
}

}  // namespace

std::vector<FontEntry> ReadTrueTypeFonts() {
  std::vector<FontEntry> fonts;
  if (!FcInit()) return fonts;
  FcPatternPtr pattern(FcPatternCreate());
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcPatternAddString(pattern.get(), FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
  FcObjectSetPtr objects(FcObjectSetBuild(FC_FILE, FC_FULLNAME, FC_FAMILY, FC_STYLE, nullptr));
  FcFontSetPtr set(FcFontList(nullptr, pattern.get(), objects.get()));
  if (!set) return fonts;
  std::set<std::string> seen;
  for (int i = 0; i < set->nfont; ++i) {
    FontEntry entry;
    entry.path = StringOf(set->fonts[i], FC_FILE);
    entry.fileName = FileNameOf(entry.path);
    entry.displayName = DisplayNameOf(set->fonts[i]);
    if (entry.fileName.empty() || entry.displayName.empty()) continue;
    if (!seen.insert(AsciiLowerCase(entry.fileName)).second) continue;
    fonts.push_back(std::move(entry));
  }
  std::stable_sort(fonts.begin(), fonts.end(), [](const FontEntry& a, const FontEntry& b) {
    if (a.displayName != b.displayName) return a.displayName < b.displayName;
    return a.fileName < b.fileName;
  });
  return fonts;
}

std::vector<std::string> FontDisplayNames(const std::vector<FontEntry>& fonts) {
  std::vector<std::string> names;
  names.reserve(fonts.size());
  for (const FontEntry& font : fonts) names.push_back(font.displayName);
  return names;
}

int FindFontEntry(const std::vector<FontEntry>& fonts, std::string_view value) {
  const std::string wanted = AsciiLowerCase(TrimSpaces(value));
  if (wanted.empty()) return -1;
  int found = -1;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (AsciiLowerCase(fonts[i].fileName) == wanted || AsciiLowerCase(fonts[i].displayName) == wanted) {
      found = static_cast<int>(i);
    }
  }
  if (found >= 0) return found;
  const std::string drawnWith = ResolveStampFontFile(TrimSpaces(value));
  if (drawnWith.empty()) return -1;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (fonts[i].path == drawnWith) return static_cast<int>(i);
  }
  return -1;
}

std::string FontFileForDisplayName(const std::vector<FontEntry>& fonts,
                                   std::string_view displayName) {
  for (const FontEntry& font : fonts) {
    if (font.displayName == displayName) return font.fileName;
  }
  return {};
}

}  // namespace nimbra
