#include "script/unicode_text.h"

#include <locale>

#include "platform/text_encoding.h"

namespace nimbra::script {
namespace {

// The C.UTF-8 locale carries the Unicode case tables; without it only ASCII changes case.
const std::ctype<wchar_t>* UnicodeCtype() {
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
  std::u32string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    int length = 0;
    char32_t code = 0;
    if (b < 0x80) {
      code = b;
      length = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      code = b & 0x1F;
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      code = b & 0x0F;
      length = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      code = b & 0x07;
      length = 4;
    }
    bool valid = length > 0 && i + length <= utf8.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3F);
    }
    if (valid && length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
    if (valid && length == 4 && (code < 0x10000 || code > 0x10FFFF)) valid = false;
    if (!valid) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(code);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

std::string ToUtf8(std::u32string_view codePoints) {
  std::string out;
  out.reserve(codePoints.size());
  for (char32_t c : codePoints) AppendUtf8(out, c);
  return out;
}

std::size_t CharacterCount(std::string_view utf8) { return ToCodePoints(utf8).size(); }

char32_t UpperCaseOf(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
  const auto* ctype = UnicodeCtype();
  return ctype ? static_cast<char32_t>(ctype->toupper(static_cast<wchar_t>(c))) : c;
}

char32_t LowerCaseOf(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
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

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace nimbra::script
