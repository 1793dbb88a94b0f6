#pragma once
// Currency amounts: fixed-point numbers with four decimals, kept as a 64-bit count of
// ten-thousandths, so sums of amounts are exact where a double would drift (0.1 + 0.2). The range
// is that of the count: -922,337,203,685,477.5808 to 922,337,203,685,477.5807; a result outside
// it raises 6 "Overflow". Rounding to four decimals goes half to even ("banker's rounding"),
// as conversions of the script language round.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbra {

// Ten-thousandths per unit.
inline constexpr std::int64_t kCurrencyScale = 10000;

// The amount nearest to `value` (half to even); not finite or out of range raises 6.
std::int64_t CurrencyFromDouble(double value);
// A whole number as an amount; out of range raises 6.
std::int64_t CurrencyFromInteger(long long value);
// A plain decimal text ("-12.34567", " 0.5 ") read exactly, without the detour through a double
// that would decide halves by representation noise; nullopt for any other form (exponents, &H,
// words), which callers read as a double. Out of range raises 6.
std::optional<std::int64_t> CurrencyFromDecimalText(std::string_view text);

double CurrencyToDouble(std::int64_t amount);
// The amount as the language prints it: "." as separator, no trailing zeros, no exponent
// ("1.2346", "-0.5", "30").
std::string CurrencyText(std::int64_t amount);

// Exact arithmetic; results out of range raise 6. A product is rounded to four decimals, half to
// even.
std::int64_t CurrencyAdd(std::int64_t a, std::int64_t b);
std::int64_t CurrencySubtract(std::int64_t a, std::int64_t b);
std::int64_t CurrencyMultiply(std::int64_t a, std::int64_t b);
std::int64_t CurrencyNegate(std::int64_t a);
// The amount rounded to `decimals` (0..4) decimals, half to even, or towards minus infinity
// (Int) or towards zero (Fix) to a whole number.
std::int64_t CurrencyRound(std::int64_t amount, int decimals);
std::int64_t CurrencyFloor(std::int64_t amount);
std::int64_t CurrencyTruncate(std::int64_t amount);

}  // namespace nimbra
