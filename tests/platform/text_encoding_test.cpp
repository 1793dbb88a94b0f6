/*
 * Checks the UTF-8 and UTF-16LE helpers with case tables: reading one UTF-8 character at an
 * offset, turning UTF-16LE bytes into UTF-8, and encoding UTF-8 as UTF-16LE. Each row carries a
 * name or its input, which is streamed into the failure message so a failing row can be told apart
 * inside the shared loop.
 */
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include "tests/support/file_bytes.h"

#include <string>
#include <vector>

namespace nimbra {
namespace {


// Utf8CharacterAt returns the byte length of the character at the offset and writes its code point
// through the out parameter. A length of 0 means nothing was read: an offset at the end, a stray
// continuation byte, a cut sequence, an overlong form, a surrogate or a value above U+10FFFF.
TEST(Utf8CharacterAt, ReadsOneValidCharacterOrNothing) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t at;
    std::size_t length;
    char32_t code;
  };
  const std::vector<Case> cases = {
      {"ASCII", "ab", 1, 1, U'b'},
      {"two bytes", "\xC3\xBC", 0, 2, U'\u00FC'},
      {"three bytes", "x\xE2\x82\xAC", 1, 3, U'\u20AC'},
      {"four bytes", "\xF0\x9F\x98\x80", 0, 4, U'\U0001F600'},
      {"past the end", "a", 1, 0, 0},
      {"a stray continuation byte", "\x80", 0, 0, 0},
      {"a cut sequence", "\xE2\x82", 0, 0, 0},
      {"overlong two bytes", "\xC0\xAF", 0, 0, 0},
      {"overlong three bytes", "\xE0\x80\xAF", 0, 0, 0},
      {"a surrogate", "\xED\xA0\x80", 0, 0, 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 0, 0},
  };
  for (const auto& c : cases) {
    char32_t code = 0;
    EXPECT_EQ(Utf8CharacterAt(c.text, c.at, code), c.length) << c.name;
    // A row with length 0 has no meaningful code point, so only rows that read a character compare
    // it.
    if (c.length > 0) {
      EXPECT_EQ(code, c.code) << c.name;
    }
  }
}

// An unpaired surrogate, high or low, becomes one replacement character and the text after it is
// still converted. A final odd byte is dropped without a replacement, so the single byte "x" gives
// an empty string. A byte-order mark and NUL are copied as ordinary characters.
TEST(Utf16LeToUtf8, ConvertsAndRepairs) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"ASCII", test_support::Utf16LeBytes(u"L1=Yes"), "L1=Yes"},
      {"two- and three-byte characters", test_support::Utf16LeBytes(u"\u00DC\u20AC\uD55C"),
       "\xC3\x9C\xE2\x82\xAC\xED\x95\x9C"},
      {"surrogate pair", test_support::Utf16LeBytes(u"a\U0001F600b"), "a\xF0\x9F\x98\x80" "b"},
      {"odd byte count: the last byte is ignored", test_support::Utf16LeBytes(u"ab") + "c", "ab"},
      {"a single byte", "x", ""},
      {"lone high surrogate at the end", test_support::Utf16LeBytes(u"a") + "\x3D\xD8", "a\xEF\xBF\xBD"},
      {"lone low surrogate", test_support::Utf16LeBytes(u"a") + std::string("\x00\xDC", 2) + test_support::Utf16LeBytes(u"b"), "a\xEF\xBF\xBD" "b"},
      {"high surrogate followed by a letter", std::string("\x3D\xD8", 2) + test_support::Utf16LeBytes(u"b"),
       "\xEF\xBF\xBD" "b"},
      {"byte-order mark is kept", test_support::Utf16LeBytes(u"\uFEFFx"), "\xEF\xBB\xBFx"},
      {"NUL characters are kept", test_support::Utf16LeBytes(std::u16string(u"a\0b", 3)), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16LeToUtf8(c.bytes), c.utf8) << c.name;
}

// The expected UTF-16LE output is a std::string built with an explicit length, because the
// little-endian form of an ASCII character holds a NUL byte.
struct Utf16Case {
  const char* utf8;
  std::string utf16;
};

// Each invalid byte becomes its own U+FFFD. The two-byte cut sequence gives two replacements (four
// bytes), and the three-byte encoded surrogate gives three (six bytes). A character above U+FFFF
// becomes a surrogate pair, each unit low byte first.
TEST(Utf8ToUtf16Le, EncodesCharactersAndReplacesInvalidBytes) {
  const Utf16Case cases[] = {
      {"A", std::string("A\0", 2)},
      {"\xC3\xA9", std::string("\xE9\x00", 2)},
      {"\xE2\x82\xAC", std::string("\xAC\x20", 2)},
      {"\xF0\x9F\x98\x80", std::string("\x3D\xD8\x00\xDE", 4)},
      {"\xFF", std::string("\xFD\xFF", 2)},
      // A sequence cut short, an overlong form and an encoded surrogate are not characters.
      {"\xE2\x82", std::string("\xFD\xFF\xFD\xFF", 4)},
      {"\xC0\xAF", std::string("\xFD\xFF\xFD\xFF", 4)},
      {"\xED\xA0\x80", std::string("\xFD\xFF\xFD\xFF\xFD\xFF", 6)},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16Le(c.utf8), c.utf16) << c.utf8;
}

}  // namespace
}  // namespace nimbra
