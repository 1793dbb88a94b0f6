// The font list from fontconfig and how a font setting selects its entry. Uses the fonts the
// project's packages install (fonts-liberation, fonts-dejavu-core).
#include <gtest/gtest.h>

#include <algorithm>

#include "gui/dialogs/font_list.h"
#include "gui/postscript/stamp.h"

namespace nimbra {
namespace {

// A linear search that returns the index of the first entry with exactly this file name, or -1.
// The tests compare that index with FindFontEntry's result.
int IndexOfFile(const std::vector<FontEntry>& fonts, const std::string& fileName) {
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (fonts[i].fileName == fileName) return static_cast<int>(i);
  }
  return -1;
}

// Relies on the installed Liberation fonts. The list must be sorted by display name, and the
// regular face shows only the family name while the bold face keeps "Bold".
TEST(FontList, TrueTypeFontsByFileNameSortedByDisplayName) {
  const std::vector<FontEntry> fonts = ReadTrueTypeFonts();
  ASSERT_FALSE(fonts.empty());
  EXPECT_TRUE(std::is_sorted(fonts.begin(), fonts.end(), [](const auto& a, const auto& b) {
    return a.displayName < b.displayName;
  }));
  const int regular = IndexOfFile(fonts, "LiberationSans-Regular.ttf");
  const int bold = IndexOfFile(fonts, "LiberationSans-Bold.ttf");
  ASSERT_GE(regular, 0);
  ASSERT_GE(bold, 0);
  EXPECT_EQ(fonts[regular].displayName, "Liberation Sans");
  EXPECT_EQ(fonts[bold].displayName, "Liberation Sans Bold");
  for (const FontEntry& font : fonts) {
    // Each path ends in "/" plus the file name, so fileName is always the last component of path.
    EXPECT_TRUE(font.path.ends_with("/" + font.fileName)) << font.path;
    // Only TrueType outlines: no Type 1 or CFF files.
    EXPECT_FALSE(font.fileName.ends_with(".pfb") || font.fileName.ends_with(".otf"))
        << font.fileName;
  }
}

// FindFontEntry accepts the file name or the display name, ignoring case and surrounding blanks;
// each of the four spellings must land on the same entry.
TEST(FontList, FileNameDisplayNameAndTheStampsStandInSelectTheSameEntry) {
  const std::vector<FontEntry> fonts = ReadTrueTypeFonts();
  const int regular = IndexOfFile(fonts, "LiberationSans-Regular.ttf");
  ASSERT_GE(regular, 0);
  for (const char* value : {"LiberationSans-Regular.ttf", "liberationsans-regular.TTF",
                            "Liberation Sans", " liberation sans "}) {
    EXPECT_EQ(FindFontEntry(fonts, value), regular) << value;
  }
  // "arial.ttf" is drawn with the file fontconfig puts in Arial's place; the list shows that.
  const std::string standIn = ResolveStampFontFile("arial.ttf");
  // An empty result would leave no file to compare the Arial entry's path with.
  ASSERT_FALSE(standIn.empty());
  const int arial = FindFontEntry(fonts, "arial.ttf");
  ASSERT_GE(arial, 0);
  EXPECT_EQ(fonts[arial].path, standIn);
  EXPECT_EQ(FindFontEntry(fonts, "Arial"), arial);
  // An empty value matches no entry.
  EXPECT_EQ(FindFontEntry(fonts, ""), -1);
  EXPECT_EQ(FontFileForDisplayName(fonts, "Liberation Sans"), "LiberationSans-Regular.ttf");
  // FontFileForDisplayName maps a display name back to its file name and returns "" when no entry
  // has that name.
  EXPECT_EQ(FontFileForDisplayName(fonts, "No Such Font"), "");
}

// Two entries share the display name "Same", and the third has the file name "same". "SAME"
// therefore matches all three ignoring case, and the highest index, 2, is returned. "A.TTF"
// matches only entry 0.
TEST(FontList, TheLastMatchingEntryWinsAndNamesCountWithoutCase) {
  const std::vector<FontEntry> fonts{{"a.ttf", "Same", "/f/a.ttf"}, {"b.ttf", "Same", "/f/b.ttf"},
                                     {"same", "Other", "/f/same"}};
  EXPECT_EQ(FindFontEntry(fonts, "SAME"), 2);
  EXPECT_EQ(FindFontEntry(fonts, "A.TTF"), 0);
}

}  // namespace
}  // namespace nimbra
