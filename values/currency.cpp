/*
 * Fixed-point currency arithmetic: each 64-bit count of ten-thousandths is widened to __int128,
 * computed exactly there, and passed through InRange, which raises 6 when the result leaves the
 * 64-bit range. Divisions that drop digits go through DivideHalfEven, floors through FloorTo.
 * Decimal text is read digit by digit, so only the whole part, four decimals and the fifth decimal
 * (with whatever follows it) decide the amount.
 */
#include "values/currency.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text.h"
#include "values/variant.h"

namespace nimbra {

namespace {

using Wide = __int128;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

std::int64_t InRange(Wide value) {
  if (value > kMax || value < kMin) throw RuntimeError(err::kOverflow);
  return static_cast<std::int64_t>(value);
}

// value / divisor rounded half to even (divisor > 0).
Wide DivideHalfEven(Wide value, Wide divisor) {
  // Example: -15 / 10 gives quotient -1, remainder -5; the fix-up makes them -2 and 5. Twice 5
  // equals 10 and -2 is even, so -1.5 rounds to -2, and 35 / 10 rounds to 4.
  Wide quotient = value / divisor;
  Wide remainder = value % divisor;
  if (remainder < 0) {  // make the remainder non-negative: quotient rounds down
    remainder += divisor;
    quotient -= 1;
  }
  const Wide twice = remainder * 2;
  if (twice > divisor || (twice == divisor && quotient % 2 != 0)) quotient += 1;
  return quotient;
}

// value rounded down to a multiple of `step` (step > 0).
Wide FloorTo(Wide value, Wide step) {
  // Example: -12500 has remainder -2500, corrected to 7500, so the floor is -20000.
  Wide remainder = value % step;
  if (remainder < 0) remainder += step;
  return value - remainder;
}

Wide PowerOfTen(int exponent) {
  Wide result = 1;
  // Callers only pass exponents 0..4.
  for (int i = 0; i < exponent; ++i) result *= 10;
  return result;
}

}  // namespace

std::int64_t CurrencyFromDouble(double value) {
  const double scaled =
      std::nearbyint(value * static_cast<double>(kCurrencyScale));  // half to even
  // 2^63 is the first double past the range; everything below it converts exactly.
  if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0)) {
    throw RuntimeError(err::kOverflow);
  }
  return static_cast<std::int64_t>(scaled);
}

std::int64_t CurrencyFromInteger(long long value) {
  return InRange(static_cast<Wide>(value) * kCurrencyScale);
}

std::optional<std::int64_t> CurrencyFromDecimalText(std::string_view text) {
  text = TrimSpacesAndTabs(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Only the whole part, four decimals, the fifth decimal and whether anything follows it
  // decide the amount.
  Wide whole = 0;
  Wide fraction = 0;
  int decimals = 0;
  int fifth = 0;
  bool beyondFifth = false;
  bool point = false;
  bool any = false;
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    any = true;
    if (!point) {
      whole = whole * 10 + digit;
      // Stops digits before the wide value could grow without bound; the last step up to the limit
      // is left to InRange below.
      if (whole > kMax / kCurrencyScale + 1) throw RuntimeError(err::kOverflow);
    } else if (decimals < 4) {
      fraction = fraction * 10 + digit;
      ++decimals;
    } else if (decimals == 4) {
      fifth = digit;
      ++decimals;
    } else if (digit != 0) {
      beyondFifth = true;
    }
  }
  if (!any) return std::nullopt;
  // Example: "-12.34567" gives whole 12, fraction 3456, fifth 7, so scaled is 123456 + 1 = 123457,
  // then -123457. "0.5" gives 5 * 10^3 = 5000.
  Wide scaled = whole * kCurrencyScale + fraction * PowerOfTen(4 - std::min(decimals, 4));
  // A fifth digit of exactly 5 with nothing after it rounds to the even last digit; rounding the
  // magnitude before the sign keeps halves symmetric.
  if (fifth > 5 || (fifth == 5 && (beyondFifth || scaled % 2 != 0))) scaled += 1;
  return InRange(negative ? -scaled : scaled);
}

double CurrencyToDouble(std::int64_t amount) {
  return static_cast<double>(amount) / static_cast<double>(kCurrencyScale);
}

std::string CurrencyText(std::int64_t amount) {
  const Wide value = amount;
  // Negated in the wide type, so the smallest amount does not overflow.
  const Wide magnitude = value < 0 ? -value : value;
  const auto whole = static_cast<unsigned long long>(magnitude / kCurrencyScale);
  auto fraction = static_cast<unsigned>(magnitude % kCurrencyScale);
  std::string text = value < 0 ? "-" : "";
  text += std::to_string(whole);
  if (fraction != 0) {
    // Adding the scale pads to four digits: 5 becomes "10005", giving "0005".
    std::string digits = std::to_string(fraction + kCurrencyScale).substr(1);  // four digits
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text;
}

std::int64_t CurrencyAdd(std::int64_t a, std::int64_t b) {
  return InRange(static_cast<Wide>(a) + b);
}

std::int64_t CurrencySubtract(std::int64_t a, std::int64_t b) {
  return InRange(static_cast<Wide>(a) - b);
}

std::int64_t CurrencyMultiply(std::int64_t a, std::int64_t b) {
  // The product is in units of 10^-8, so it is divided back by the scale. Example: 15000 * 1 =
  // 15000, and 1.5 rounds to the even 2, giving 0.0002.
  return InRange(DivideHalfEven(static_cast<Wide>(a) * b, kCurrencyScale));
}

std::int64_t CurrencyNegate(std::int64_t a) { return InRange(-static_cast<Wide>(a)); }

std::int64_t CurrencyRound(std::int64_t amount, int decimals) {
  if (decimals >= 4) return amount;
  // Negative decimals act as 0. Example: decimals 2 makes step 100, and 12350 rounds to 124 * 100
  // = 12400.
  const Wide step = PowerOfTen(4 - (decimals < 0 ? 0 : decimals));
  return InRange(DivideHalfEven(amount, step) * step);
}

// Can overflow: the smallest amount floors 4192 further down, out of range.
std::int64_t CurrencyFloor(std::int64_t amount) { return InRange(FloorTo(amount, kCurrencyScale)); }

std::int64_t CurrencyTruncate(std::int64_t amount) {
  return amount - amount % kCurrencyScale;  // C++ division truncates towards zero
}

}  // namespace nimbra
