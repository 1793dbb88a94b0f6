#include <string>
#include <string_view>

#include "gui/postscript/fontconfig_handles.h"
#include "gui/postscript/stamp.h"
#include "platform/files.h"
#include "platform/text.h"
#include "settings/folders.h"

namespace nimbra {

namespace {

constexpr std::string_view kDefaultFontFile = "arial.ttf";

// Font files of Windows by their usual names, so that a setting written for Windows finds the
// family (and style) that fontconfig maps to a metric-compatible font.
struct KnownFontFile {
  std::string_view stem;
  std::string_view family;
  std::string_view style;
};
constexpr KnownFontFile kKnownFontFiles[] = {
    {"arial", "Arial", ""},               {"arialbd", "Arial", "Bold"},
    {"ariali", "Arial", "Italic"},        {"arialbi", "Arial", "Bold Italic"},
    {"times", "Times New Roman", ""},     {"timesbd", "Times New Roman", "Bold"},
    {"timesi", "Times New Roman", "Italic"}, {"timesbi", "Times New Roman", "Bold Italic"},
    {"cour", "Courier New", ""},          {"courbd", "Courier New", "Bold"},
    {"couri", "Courier New", "Italic"},   {"courbi", "Courier New", "Bold Italic"},
    {"verdana", "Verdana", ""},           {"verdanab", "Verdana", "Bold"},
    {"tahoma", "Tahoma", ""},             {"georgia", "Georgia", ""},
    {"calibri", "Calibri", ""},           {"cambria", "Cambria", ""},
    {"comic", "Comic Sans MS", ""},       {"impact", "Impact", ""},
    {"trebuc", "Trebuchet MS", ""},       {"segoeui", "Segoe UI", ""},
};

std::string FileOf(FcPattern* font) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) return {};
  return reinterpret_cast<const char*>(file);
}

// A font file of fontconfig whose file name equals `fileName` ignoring case.
std::string FindFontFile(std::string_view fileName) {
  FcPatternPtr pattern(FcPatternCreate());
  FcObjectSetPtr objects(FcObjectSetBuild(FC_FILE, nullptr));
  FcFontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
  if (!fonts) return {};
  const std::string wanted = AsciiLowerCase(fileName);
  for (int i = 0; i < fonts->nfont; ++i) {
    const std::string file = FileOf(fonts->fonts[i]);
    if (AsciiLowerCase(FileNameOf(file)) == wanted) return file;
  }
  return {};
}

// fontconfig's best match for the family the file name suggests.
std::string MatchFamily(std::string_view fileName) {
  std::string stem = AsciiLowerCase(fileName);
  if (const auto dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
  std::string family = stem;
  std::string style;
  for (const KnownFontFile& known : kKnownFontFiles) {
    if (known.stem == stem) {
      family = known.family;
      style = known.style;
    }
  }
  FcPatternPtr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!style.empty()) {
    FcPatternAddString(pattern.get(), FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
  }
  // Ghostscript reads TrueType and Type 1 outlines; bitmap fonts cannot be scaled.
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  FcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match || result != FcResultMatch) return {};
  return FileOf(match.get());
}

}  // namespace

std::string ResolveStampFontFile(std::string_view fontFileName) {
  std::string name(fontFileName.empty() ? kDefaultFontFile : fontFileName);
  // A path to an existing file is the font the user chose.
  if (name.starts_with('/') && FileExists(name)) return name;
  if (!FcInit()) return {};
  const std::string fileName = FileNameOf(name);
  if (std::string file = FindFontFile(fileName); !file.empty()) return file;
  return MatchFamily(fileName);
}

}  // namespace nimbra
