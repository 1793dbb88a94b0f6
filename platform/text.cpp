/*
 * Implements the shared text helpers byte by byte, ignoring the locale. TrimWhile is the single
 * trimming loop; each public trim picks which characters count as blank and which ends to trim.
 * The case helpers build on AsciiLower and AsciiUpper, so UTF-8 bytes of 0x80 and above are never
 * treated as letters.
 */
#include "platform/text.h"

namespace nimbra {
namespace {

// Returns a view into the caller's text without copying, so the result is valid only as long as
// that text.
template <typename Blank>
std::string_view TrimWhile(std::string_view text, Blank blank, bool front, bool back) {
  while (front && !text.empty() && blank(text.front())) text.remove_prefix(1);
  while (back && !text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsSpace(char c) { return c == ' '; }
bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view TrimSpaces(std::string_view text) { return TrimWhile(text, IsSpace, true, true); }

std::string_view TrimLeadingSpaces(std::string_view text) {
  return TrimWhile(text, IsSpace, true, false);
}

std::string_view TrimTrailingSpaces(std::string_view text) {
  return TrimWhile(text, IsSpace, false, true);
}

std::string_view TrimSpacesAndTabs(std::string_view text) {
  return TrimWhile(text, IsSpaceOrTab, true, true);
}

std::string AsciiLowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string AsciiUpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Different sizes can never match, because case folding keeps each byte a single byte.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

std::size_t FindIgnoringAsciiCase(std::string_view text, std::string_view what, std::size_t from) {
  // The loop stops once fewer than what.size() bytes remain, so text.size() - i never goes below
  // zero. An empty `what` returns `from` when `from` is at most the text's size; a `from` past the
  // end gives npos.
  for (std::size_t i = from; i <= text.size() && text.size() - i >= what.size(); ++i) {
    if (EqualsIgnoringAsciiCase(text.substr(i, what.size()), what)) return i;
  }
  return std::string_view::npos;
}

void AppendHexByte(std::string& out, unsigned char byte, HexLetters letters) {
  // The high nibble comes first: 0x3A gives "3A", or "3a" with kLower.
  out += HexDigit(byte >> 4, letters);
  out += HexDigit(byte, letters);
}

std::string ReplaceAll(std::string text, std::string_view what, std::string_view with) {
  if (what.empty()) return text;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

}  // namespace nimbra
