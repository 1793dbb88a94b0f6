// The shared text helpers, where the copies they replace disagreed: whether a tab is trimmed,
// whether the locale may change letter case, and what an invalid UTF-8 byte becomes.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/text_encoding.h"

namespace nimbra {
namespace {

// Settings, command lines and dialogs trim only blanks (a tab before a key is part of the key);
// numbers, registry lines and DSC values also drop tabs.
TEST(Trim, OnlyTheTabVariantDropsTabs) {
  struct Case {
    std::string text;
    std::string spaces;
    std::string spacesAndTabs;
  };
  const std::vector<Case> cases = {
      {"", "", ""},
      {"   ", "", ""},
      {"  a b  ", "a b", "a b"},
      {"\ta\t", "\ta\t", "a"},
      {" \t a \t ", "\t a \t", "a"},
      {"\t \t", "\t \t", ""},
      {"\na\r", "\na\r", "\na\r"},  // line breaks are text for both
      {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},  // no-break space stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TrimSpaces(c.text), c.spaces);
    EXPECT_EQ(TrimSpacesAndTabs(c.text), c.spacesAndTabs);
  }
  EXPECT_EQ(TrimLeadingSpaces("  a  "), "a  ");
  EXPECT_EQ(TrimTrailingSpaces("  a  "), "  a");
  EXPECT_EQ(TrimLeadingSpaces("\ta"), "\ta");
}

// Some copies used std::tolower, which follows the C locale the program runs under; names,
// keys and flags must mean the same whatever the user's language, so only A-Z change.
TEST(AsciiCase, ChangesOnlyAsciiLettersWhateverTheLocale) {
  struct Case {
    std::string text;
    std::string lower;
    std::string upper;
  };
  const std::vector<Case> cases = {
      {"Yes", "yes", "YES"},
      {"TITLE", "title", "TITLE"},  // a Turkish locale has no lower-case dotted I
      {"#d9d9D9", "#d9d9d9", "#D9D9D9"},
      {"@[\x60{", "@[\x60{", "@[\x60{"},  // neighbours of A-Z, a-z
      {"\xC3\x84rger \xC3\xA4", "\xC3\x84rger \xC3\xA4",
       "\xC3\x84RGER \xC3\xA4"},             // UTF-8 bytes stay
      {"\xC4\xE4", "\xC4\xE4", "\xC4\xE4"},  // Latin-1 bytes too
  };
  // Locales that are not installed are passed over.
  for (const char* locale :
       {"C", "C.UTF-8", "tr_TR.UTF-8", "de_DE.ISO-8859-1", "en_US.ISO-8859-1"}) {
    if (std::setlocale(LC_ALL, locale) == nullptr) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(locale) + ": " + c.text);
      EXPECT_EQ(AsciiLowerCase(c.text), c.lower);
      EXPECT_EQ(AsciiUpperCase(c.text), c.upper);
      EXPECT_TRUE(EqualsIgnoringAsciiCase(c.text, c.upper));
    }
  }
  std::setlocale(LC_ALL, "C");
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC3\x84", "\xC3\xA4"));
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("ENV:HOME", "env:"));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("en", "env:"));
  EXPECT_TRUE(EndsWithIgnoringAsciiCase("Report.PDF", ".pdf"));
  EXPECT_FALSE(EndsWithIgnoringAsciiCase("df", ".pdf"));
  EXPECT_EQ(FindIgnoringAsciiCase("a<PageNo>b<pAGENO>", "<pageno"), 1u);
  EXPECT_EQ(FindIgnoringAsciiCase("a<PageNo>b<pAGENO>", "<pageno", 2), 10u);
  EXPECT_EQ(FindIgnoringAsciiCase("<page", "<pageno"), std::string::npos);
}

// The script engine and the UTF-16 files show bad bytes as U+FFFD; the PDF strings of older
// single-byte titles keep them as Latin-1. Both read valid characters the same way.
TEST(DecodeUtf8, EachInvalidByteBecomesOneCodePointByTheCallersRule) {
  struct Case {
    const char* name;
    std::string text;
    std::u32string replaced;
    std::u32string latin1;
  };
  const std::vector<Case> cases = {
      {"valid", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"a\u00E9\u20AC\U0001F600",
       U"a\u00E9\u20AC\U0001F600"},
      {"cut short", "\xC3", U"\uFFFD", U"\u00C3"},
      {"overlong", "\xC0\x80", U"\uFFFD\uFFFD", U"\u00C0\u0080"},
      {"a surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", U"\u00ED\u00A0\u0080"},
      {"beyond Unicode", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD",
       U"\u00F4\u0090\u0080\u0080"},
      {"a stray continuation then text", "\x80z", U"\uFFFDz", U"\u0080z"},
      {"a Latin-1 byte", "\xFF", U"\uFFFD", U"\u00FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeUtf8(c.text, InvalidUtf8::kReplacementCharacter), c.replaced);
    EXPECT_EQ(DecodeUtf8(c.text, InvalidUtf8::kLatin1Byte), c.latin1);
  }
}

TEST(HexDigits, ReadEitherCaseAndWriteTheCaseAsked) {
  struct Case {
    char digit;
    int value;
  };
  const std::vector<Case> cases = {{'0', 0},  {'9', 9},  {'a', 10}, {'F', 15}, {'f', 15},
                                   {'g', -1}, {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digit);
    EXPECT_EQ(HexDigitValue(c.digit), c.value);
    EXPECT_EQ(IsHexDigit(c.digit), c.value >= 0);
  }
  std::string out;
  AppendHexByte(out, 0x0A);
  AppendHexByte(out, 0xBF, HexLetters::kLower);
  EXPECT_EQ(out, "0Abf");
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutSearchingTheReplacement) {
  EXPECT_EQ(ReplaceAll("%1 and %1", "%1", "x"), "x and x");
  EXPECT_EQ(ReplaceAll("aa", "a", "aa"), "aaaa");  // would never end if searched again
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAll("text", "", "x"), "text");
  EXPECT_EQ(ReplaceAll("", "a", "b"), "");
}

}  // namespace
}  // namespace nimbra
