// Currency amounts: where rounding to four decimals and the edges of the range decide the
// result.
#include "values/currency.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "tests/values/error_number_support.h"
#include "values/runtime_error.h"

namespace nimbra {
namespace {

using test::ErrorNumberOf;

// The edges of the amount range in ten-thousandths: kMax is 922337203685477.5807.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(CurrencyTest, DoublesRoundHalfToEven) {
  const struct {
    double value;
    std::int64_t amount;
  } cases[] = {
      {1.23456, 12346}, {1.03125, 10312},
      {1.09375, 10938}, {-1.09375, -10938},
      {0.00005, 0},     {0.00025, 2},
      {-0.00005, 0},    {900000000000000.0, 9000000000000000000},
  };
  for (const auto& c : cases) EXPECT_EQ(CurrencyFromDouble(c.value), c.amount) << c.value;
  // Values beyond the range, infinity and NaN raise the overflow error instead of returning a
  // value.
  for (double outside : {1e15, -1e15, 922337203685477.6, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(ErrorNumberOf([&] { (void)CurrencyFromDouble(outside); }), err::kOverflow) << outside;
  }
}

// A decimal text is read digit by digit: 1.00005 is a true half, which a double (1.000049999...)
// would round down whatever the rule.
TEST(CurrencyTest, DecimalTextsAreReadExactly) {
  // Texts that cannot be read (an exponent, an &H prefix, two points, empty text, a bare sign)
  // give nullopt; spaces around the text and a leading + are accepted.
  const struct {
    const char* text;
    std::optional<std::int64_t> amount;
  } cases[] = {
      {"1.00005", 10000},
      {"1.00015", 10002},
      {"1.000050001", 10001},
      {"-2.00025", -20002},
      {" +12.5 ", 125000},
      {".5", 5000},
      {"7.", 70000},
      {"922337203685477.5807", kMax},
      {"-922337203685477.5808", kMin},
      {"1e3", std::nullopt},
      {"&HFF", std::nullopt},
      {"1.2.3", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CurrencyFromDecimalText(c.text), c.amount) << c.text;
  // One past either edge, or far beyond it, is an overflow rather than an unreadable text.
  for (const char* outside :
       {"922337203685477.5808", "-922337203685477.5809", "99999999999999999999999"}) {
    EXPECT_EQ(ErrorNumberOf([&] { (void)CurrencyFromDecimalText(outside); }), err::kOverflow)
        << outside;
  }
}

TEST(CurrencyTest, ArithmeticIsExactAndOverflowsWithError6) {
  // 0.1 + 0.2 is 0.3 exactly, where doubles give 0.30000000000000004.
  EXPECT_EQ(CurrencyAdd(1000, 2000), 3000);
  // 10 minus one unit is 9.9999, and the text shows all four decimals.
  EXPECT_EQ(CurrencyText(CurrencySubtract(CurrencyFromInteger(10), 1)), "9.9999");
  // Products round to four decimals, half to even: 1.0001 * 0.5 = 0.50005 -> 0.5000,
  // 1.0003 * 0.5 = 0.50015 -> 0.5002.
  EXPECT_EQ(CurrencyMultiply(10001, 5000), 5000);
  EXPECT_EQ(CurrencyMultiply(10003, 5000), 5002);
  EXPECT_EQ(CurrencyMultiply(-10003, 5000), -5002);
  // A product whose intermediate exceeds 64 bits but whose result fits.
  EXPECT_EQ(CurrencyMultiply(kMax, 10000), kMax);
  for (const auto& overflow : std::initializer_list<std::function<void()>>{
           [] { (void)CurrencyAdd(kMax, 1); },
           [] { (void)CurrencySubtract(kMin, 1); },
           [] { (void)CurrencyMultiply(kMax, 20000); },
           [] { (void)CurrencyNegate(kMin); },
           [] { (void)CurrencyFromInteger(1000000000000000LL); },
       }) {
    EXPECT_EQ(ErrorNumberOf(overflow), err::kOverflow);
  }
}

// Rounding to 3 decimals works in thousandths: 12345 is 1234.5 thousandths and goes to the even
// 1234, giving 12340, while 12355 gives 12360; floor and truncate go to whole numbers.
TEST(CurrencyTest, RoundingToFewerDecimals) {
  const struct {
    std::int64_t amount;
    int decimals;
    std::int64_t rounded;
    std::int64_t floor;
    std::int64_t truncated;
  } cases[] = {
      {25000, 0, 20000, 20000, 20000},      // 2.5 -> 2 (half to even)
      {35000, 0, 40000, 30000, 30000},      // 3.5 -> 4
      {-25000, 0, -20000, -30000, -20000},  // Int goes down, Fix towards zero
      {12345, 3, 12340, 10000, 10000},      // 1.2345 -> 1.234
      {12355, 3, 12360, 10000, 10000},      // 1.2355 -> 1.236
      {12345, 4, 12345, 10000, 10000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CurrencyRound(c.amount, c.decimals), c.rounded) << c.amount << " " << c.decimals;
    EXPECT_EQ(CurrencyFloor(c.amount), c.floor) << c.amount;
    EXPECT_EQ(CurrencyTruncate(c.amount), c.truncated) << c.amount;
  }
  // kMin floors to -922337203685478, which lies below the range.
  EXPECT_EQ(ErrorNumberOf([] { (void)CurrencyFloor(kMin); }), err::kOverflow);
}

}  // namespace
}  // namespace nimbra
