/*
 * Converts script text between UTF-8 and code points and changes its case one code point at a
 * time. ASCII goes through the platform's helpers, and any other character goes through the
 * wide-character ctype facet of the C.UTF-8 locale, which is looked up once. When that locale is
 * missing, non-ASCII characters keep their case. A case change always maps one code point to one,
 * so a text's length in characters stays the same.
 */
#include "script/unicode_text.h"

#include <locale>

#include "platform/text.h"
#include "platform/text_encoding.h"

namespace nimbra::script {
namespace {

// The C.UTF-8 locale carries the Unicode case tables; without it only ASCII changes case.
const std::ctype<wchar_t>* UnicodeCtype() {
  // The lambda runs once, on the first call. A failure is kept as nullptr, so a missing locale is
  // not retried. The locale is static, so the facet it hands out stays valid for the whole
  // process.
  static const std::ctype<wchar_t>* facet = []() -> const std::ctype<wchar_t>* {
    try {
      static const std::locale locale("C.UTF-8");
      return &std::use_facet<std::ctype<wchar_t>>(locale);
    } catch (const std::exception&) {
      return nullptr;
    }
  }();
  return facet;
}

}  // namespace

std::u32string ToCodePoints(std::string_view utf8) {
  // Invalid byte sequences become replacement characters instead of raising, so any text can be
  // matched, measured and case-changed.
  return DecodeUtf8(utf8, InvalidUtf8::kReplacementCharacter);
}

std::string ToUtf8(std::u32string_view codePoints) {
  std::string out;
  // A lower bound only, since each code point takes at least one byte.
  out.reserve(codePoints.size());
  for (char32_t c : codePoints) AppendUtf8(out, c);
  return out;
}

// Counts code points, not bytes: "é" is 1 although it takes 2 bytes.
std::size_t CharacterCount(std::string_view utf8) { return ToCodePoints(utf8).size(); }

char32_t UpperCaseOf(char32_t c) {
  if (c < 0x80) return static_cast<char32_t>(AsciiUpper(static_cast<char>(c)));
  const auto* ctype = UnicodeCtype();
  // toupper returns a single character, so a letter whose upper case needs several characters
  // keeps a one-character result.
  return ctype ? static_cast<char32_t>(ctype->toupper(static_cast<wchar_t>(c))) : c;
}

char32_t LowerCaseOf(char32_t c) {
  if (c < 0x80) return static_cast<char32_t>(AsciiLower(static_cast<char>(c)));
  const auto* ctype = UnicodeCtype();
  return ctype ? static_cast<char32_t>(ctype->tolower(static_cast<wchar_t>(c))) : c;
}

std::string UpperCase(std::string_view utf8) {
  std::u32string text = ToCodePoints(utf8);
  for (char32_t& c : text) c = UpperCaseOf(c);
  return ToUtf8(text);
}

std::string LowerCase(std::string_view utf8) { return ToUtf8(LowerCase(ToCodePoints(utf8))); }

std::u32string LowerCase(std::u32string_view text) {
  std::u32string out(text);
  for (char32_t& c : out) c = LowerCaseOf(c);
  return out;
}

}  // namespace nimbra::script
