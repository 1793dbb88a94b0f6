/*
 * Converts text between UTF-8 and PostScript or PDF string forms: escaping string literals,
 * decoding literals and DSC values back, building UTF-16BE hex strings for pdfmarks and limiting
 * document-information text. DecodeDscText hands a value to DecodePostScriptString only after
 * checking it is one balanced literal, and PdfTextString uses PostScriptString for plain ASCII.
 */
#include "gui/postscript/postscript_string.h"

#include <cstdint>

#include "platform/text.h"
#include "platform/text_encoding.h"

namespace nimbra {

namespace {

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// One UTF-16 unit, big-endian, as four hex digits: 0x00E9 gives "00E9".
void AppendUtf16Unit(std::string& out, std::uint16_t unit) {
  AppendHexByte(out, static_cast<unsigned char>(unit >> 8));
  AppendHexByte(out, static_cast<unsigned char>(unit));
}

}  // namespace

std::string PostScriptString(std::string_view value) {
  std::string out = "(";
  out.reserve(value.size() + 2);
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': case '(': case ')': case '[': case ']': case '{': case '}':
        out += '\\';
        out += c;
        break;
      case '\r':
        break;
      case '\n':
        out += ") (";
        break;
      default:
        // Byte 0xE9 is 233 = 3*64 + 5*8 + 1, so it is written as "\351".
        if (byte > 127) {
          out += '\\';
          out += static_cast<char>('0' + ((byte >> 6) & 7));
          out += static_cast<char>('0' + ((byte >> 3) & 7));
          out += static_cast<char>('0' + (byte & 7));
        } else {
          out += c;
        }
    }
  }
  out += ')';
  return out;
}

std::string DecodePostScriptString(std::string_view literal) {
  if (literal.size() >= 2 && literal.front() == '(' && literal.back() == ')') {
    literal = literal.substr(1, literal.size() - 2);
  }
  std::string out;
  out.reserve(literal.size());
  for (std::size_t i = 0; i < literal.size(); ++i) {
    const char c = literal[i];
    // A backslash that is the last character has nothing to escape and is dropped.
    if (c != '\\' || i + 1 >= literal.size()) {
      if (c != '\\') out += c;
      continue;
    }
    const char e = literal[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case '\r':  // a backslash before a line end continues the line
        // CR LF after a backslash counts as one line end, so neither byte reaches the output.
        if (i + 1 < literal.size() && literal[i + 1] == '\n') ++i;
        break;
      case '\n':
        break;
      default:
        if (IsOctalDigit(e)) {
          int code = e - '0';
          // At most three octal digits are taken: "\1234" gives byte 0123 (83, "S") followed by
          // "4".
          for (int n = 1; n < 3 && i + 1 < literal.size() && IsOctalDigit(literal[i + 1]); ++n) {
            code = code * 8 + (literal[++i] - '0');
          }
          // Masking keeps the value in one byte: "\777" (511) becomes 0xFF.
          out += static_cast<char>(code & 0xFF);
        } else {
          out += e;  // \\ \( \) and unknown escapes keep the character
        }
    }
  }
  return out;
}

std::string DecodeDscText(std::string_view value) {
  const std::string trimmed(TrimSpacesAndTabs(value));
  if (trimmed.size() < 2 || trimmed.front() != '(' || trimmed.back() != ')') return trimmed;
  // One string only: the closing parenthesis at the end must balance the opening one.
  int depth = 0;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    const char c = trimmed[i];
    // The escaped character is skipped, so "\(" and "\)" leave the depth unchanged.
    if (c == '\\') {
      ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // A string that closes before the end, such as "(a) (b)", is more than one literal and is
      // returned trimmed, undecoded.
      if (--depth == 0 && i + 1 != trimmed.size()) return trimmed;
    }
  }
  // Unbalanced text such as "(a\)", whose last parenthesis is escaped, is returned trimmed,
  // undecoded.
  if (depth != 0) return trimmed;
  return DecodePostScriptString(trimmed);
}

bool IsPlainAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 127) return false;
  }
  return true;
}

std::string PdfTextString(std::string_view text) {
  if (IsPlainAscii(text)) return PostScriptString(text);
  std::string out = "<FEFF";
  for (const char32_t code : DecodeUtf8(text, InvalidUtf8::kLatin1Byte)) {
    // Above U+FFFF a surrogate pair is written: U+1F600 gives v = 0xF600, high 0xD800 + 0x3D =
    // 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
    if (code >= 0x10000) {
      const char32_t v = code - 0x10000;
      AppendUtf16Unit(out, static_cast<std::uint16_t>(0xD800 + (v >> 10)));
      AppendUtf16Unit(out, static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      AppendUtf16Unit(out, static_cast<std::uint16_t>(code));
    }
  }
  out += '>';
  return out;
}

std::string DocumentInfoText(std::string_view text) {
  std::string out;
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The sequence length comes from the lead byte's high bits; a stray continuation byte or an
    // invalid lead counts as one byte.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3
                                           : (lead >> 3) == 30 ? 4 : 1;
    // A sequence cut short by the end of the text, or holding a byte that is not a continuation,
    // falls back to one byte, so cuts fall only between whole sequences.
    if (i + length > text.size()) length = 1;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) length = 1;
    }
    const std::size_t needed = length == 4 ? 2 : 1;  // beyond U+FFFF: a surrogate pair
    // Stops at the first character that would pass the limit, so a two-unit character is dropped
    // whole when only one unit is left.
    if (units + needed > kMaxDocumentInfoUnits) break;
    units += needed;
    if (lead == '\r' || lead == '\n') {
      out += ' ';
      // CR LF becomes one blank: the LF is skipped here and the CR just after, at a cost of one
      // unit.
      if (lead == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

}  // namespace nimbra
