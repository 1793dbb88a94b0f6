/*
 * Reads numbers from text in a decimal form with E or D exponents and in the "&H" and "&O" hex and
 * octal forms. It converts them to doubles or rounded 32-bit integers, with 0 for anything
 * unreadable or out of range, and writes doubles back as text without a leading zero. ScanNumber
 * does the reading for SafeDouble, SafeLong and LeadingNumber, which differ only in how much of
 * the text must be the number.
 */
#include "platform/conversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/error.h"
#include "platform/text.h"

namespace nimbra {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number at the start of `text` (no blanks expected inside): how many characters form it
// and its value. length 0 means there is no number. A value out of the double range is
// reported as not finite.
struct Scanned {
  std::size_t length = 0;
  double value = 0;
};

Scanned ScanNumber(std::string_view text) {
  Scanned result;
  std::size_t i = 0;
  const std::size_t n = text.size();

  // Hex and octal take no sign and stop at the first digit outside the radix: "&H1F" gives 31 with
  // length 4, "&O17" gives 15, and "&O8" is no number.
  if (n >= 2 && text[0] == '&' && (text[1] == 'H' || text[1] == 'h' || text[1] == 'O' ||
                                   text[1] == 'o')) {
    const int radix = (text[1] == 'H' || text[1] == 'h') ? 16 : 8;
    i = 2;
    double value = 0;
    while (i < n) {
      int digit = HexDigitValue(text[i]);
      if (digit < 0 || digit >= radix) break;
      value = value * radix + digit;
      ++i;
    }
    if (i == 2) return result;  // "&H" without digits is no number
    result.length = i;
    result.value = value;
    return result;
  }

  // Decimal: [sign] digits [. digits] [(E|D) [sign] digits], at least one mantissa digit.
  std::string normalized;  // the same number in the form std::from_chars reads
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::size_t mantissaDigits = 0;
  while (i < n && IsDigit(text[i])) {
    normalized += text[i++];
    ++mantissaDigits;
  }
  if (i < n && text[i] == '.') {
    ++i;
    std::string fraction;
    while (i < n && IsDigit(text[i])) {
      fraction += text[i++];
    }
    mantissaDigits += fraction.size();
    // A lone "." or "+." has no mantissa digit and is no number, while "5." keeps length 2 with
    // "5" as its text.
    if (mantissaDigits == 0) return result;
    if (!fraction.empty()) normalized += "." + fraction;
  }
  if (mantissaDigits == 0) return result;
  std::size_t end = i;
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < n && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    std::size_t expDigits = 0;
    while (j < n && IsDigit(text[j])) {
      exponent += text[j++];
      ++expDigits;
    }
    // "1e" scans as 1 with length 1, so SafeDouble rejects it while LeadingNumber gives 1.
    if (expDigits > 0) {  // an exponent marker without digits is not part of the number
      normalized += exponent;
      end = j;
    }
  }
  // from_chars needs a digit before the point, so ".5" becomes "0.5", and a sign never reaches it
  // because the sign is applied afterwards.
  if (normalized.empty() || normalized[0] == '.') normalized.insert(0, "0");
  double value = 0;
  auto [ptr, ec] = std::from_chars(normalized.data(), normalized.data() + normalized.size(),
                                   value, std::chars_format::general);
  // On out of range from_chars leaves value unset, so the explicit result is needed: "1e-999"
  // gives 0 and "1e999" gives infinity.
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as 0; overflow is reported as not finite.
    std::size_t e = normalized.find('e');
    bool negativeExponent = e != std::string::npos && e + 1 < normalized.size() &&
                            normalized[e + 1] == '-';
    value = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (ec != std::errc() || ptr != normalized.data() + normalized.size()) {
    return result;
  }
  result.length = end;
  result.value = negative ? -value : value;
  return result;
}

}  // namespace

double SafeDouble(std::string_view text) {
  text = TrimSpacesAndTabs(text);
  Scanned s = ScanNumber(text);
  // The whole trimmed text must be the number, so "12abc" gives 0, and so does "1e999" because it
  // is not finite.
  if (s.length == 0 || s.length != text.size() || !std::isfinite(s.value)) return 0;
  return s.value;
}

std::int32_t SafeLong(double value) {
  if (!std::isfinite(value)) return 0;
  // nearbyint rounds in the default mode: to nearest, halves to the even neighbour.
  double rounded = std::nearbyint(value);
  // After rounding, anything outside the int32 range gives 0: 2.5 gives 2, 3.5 gives 4, and 3e9
  // gives 0.
  if (rounded < std::numeric_limits<std::int32_t>::min() ||
      rounded > std::numeric_limits<std::int32_t>::max()) {
    return 0;
  }
  return static_cast<std::int32_t>(rounded);
}

std::int32_t SafeLong(std::string_view text) {
  text = TrimSpacesAndTabs(text);
  Scanned s = ScanNumber(text);
  if (s.length == 0 || s.length != text.size()) return 0;
  return SafeLong(s.value);
}

double NonNegative(double value) { return value < 0 ? 0 : value; }
std::int32_t NonNegative(std::int32_t value) { return value < 0 ? 0 : value; }

double LeadingNumber(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (char c : text) {
    // Blanks are removed everywhere before scanning, not only at the ends, so "- 1 2abc" reads as
    // -12.
    if (c != ' ' && c != '\t' && c != '\n') compact += c;
  }
  Scanned s = ScanNumber(compact);
  if (s.length == 0 || !std::isfinite(s.value)) return 0;
  return s.value;
}

std::string NumberText(double value) {
  // -0.0 compares equal to 0, so it also gives "0".
  if (!std::isfinite(value) || value == 0) return "0";
  char buffer[64];
  // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3", and 1e20 gives
  // "1e+20", which the replace below turns into "1E+20".
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                 std::chars_format::general, 15);
  if (ec != std::errc()) return "0";
  std::string text(buffer, ptr);
  // "0.5" -> ".5", "-0.5" -> "-.5"
  if (text.rfind("0.", 0) == 0) {
    text.erase(0, 1);
  } else if (text.rfind("-0.", 0) == 0) {
    text.erase(1, 1);
  }
  std::replace(text.begin(), text.end(), 'e', 'E');
  return text;
}

std::int32_t Bit(int position) {
  if (position < 1) {
    throw Error(err::kGeneral, "Do not call the Bit function with position values below 1.",
                "Bit");
  }
  if (position > 31) throw Error(6, "Overflow", "Bit");
  // Position 1 gives 1 and position 31 gives 1 << 30 = 1073741824, so the sign bit is never
  // returned.
  return static_cast<std::int32_t>(std::uint32_t{1} << (position - 1));
}

bool InArray(std::string_view value, const std::vector<std::string>& array) {
  // Each comparison is exact and case-sensitive.
  return std::find(array.begin(), array.end(), value) != array.end();
}

bool InArray(std::string_view value, std::initializer_list<std::string_view> array) {
  return std::find(array.begin(), array.end(), value) != array.end();
}

bool InArray(long value, const std::vector<long>& array) {
  return std::find(array.begin(), array.end(), value) != array.end();
}

}  // namespace nimbra
