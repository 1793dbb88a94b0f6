#pragma once
// The text helpers every layer shares: trimming, ASCII letter case, hexadecimal digits and
// replacing. They work on bytes of UTF-8 text and never look at the locale, so a user's
// language settings cannot change what a setting or a file name means. (The script language's
// own Trim and LCase keep their documented rules in script/.)
#include <cstddef>
#include <string>
#include <string_view>

namespace nimbra {

// Trimming. Settings files, command lines and dialogs trim only the blank (U+0020): a tab
// there is part of the text. Numbers and the registry file's lines also drop tabs around them.
std::string_view TrimSpaces(std::string_view text);
std::string_view TrimLeadingSpaces(std::string_view text);
std::string_view TrimTrailingSpaces(std::string_view text);
std::string_view TrimSpacesAndTabs(std::string_view text);

// ASCII letter case: only A-Z and a-z change; every other byte (UTF-8 included) stays.
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string AsciiLowerCase(std::string_view text);
std::string AsciiUpperCase(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix);
// Where `what` first occurs in `text` at or after `from`, letters compared in either case;
// npos when it does not.
std::size_t FindIgnoringAsciiCase(std::string_view text, std::string_view what,
                                  std::size_t from = 0);

// Hexadecimal digits.
enum class HexLetters { kUpper, kLower };
// The value of a hexadecimal digit in either case; -1 for any other character.
constexpr int HexDigitValue(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;
}
constexpr bool IsHexDigit(char c) { return HexDigitValue(c) >= 0; }
// The digit for the low four bits of `value`.
constexpr char HexDigit(unsigned value, HexLetters letters = HexLetters::kUpper) {
  return (letters == HexLetters::kUpper ? "0123456789ABCDEF" : "0123456789abcdef")[value & 0xF];
}
// Appends two digits for `byte`.
void AppendHexByte(std::string& out, unsigned char byte, HexLetters letters = HexLetters::kUpper);

// Every occurrence of `what` replaced by `with`, left to right; replaced text is not searched
// again, so `with` may contain `what`. An empty `what` leaves the text as it is.
std::string ReplaceAll(std::string text, std::string_view what, std::string_view with);

}  // namespace nimbra
