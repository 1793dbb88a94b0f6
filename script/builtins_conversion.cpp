// Conversions, tests of a value's kind, and arithmetic functions.
#include <cmath>
#include <cstdio>
#include <random>

#include "values/currency.h"
#include "values/object.h"
#include "script/builtins.h"
#include "script/coercion.h"
#include "script/date_time.h"

namespace nimbra::script {
namespace {

Variant CStr(std::vector<Variant>& a) { return Variant::String(ToText(a[0])); }

Variant CInt(std::vector<Variant>& a) { return Variant::Integer(ToInteger(a[0])); }
Variant CLng(std::vector<Variant>& a) { return Variant::Long(ToLong(a[0])); }

Variant CByte(std::vector<Variant>& a) {
  const long value = ToLong(a[0]);
  // The range is checked after converting, so CByte(300) raises Overflow instead of wrapping.
  if (value < 0 || value > 255) throw RuntimeError(err::kOverflow);
  return Variant::Byte(static_cast<std::uint8_t>(value));
}

Variant CDbl(std::vector<Variant>& a) { return Variant::Double(ToDouble(a[0])); }
// A Currency amount: four decimals, half to even, within the range of an amount.
Variant CCur(std::vector<Variant>& a) { return Variant::Currency(ToCurrency(a[0])); }
Variant CBool(std::vector<Variant>& a) { return Variant::Boolean(ToBool(a[0])); }

Variant CDate(std::vector<Variant>& a) {
  const double serial = ToDateSerial(a[0]);
  if (serial < -657434.0 || serial > 2958465.99999) throw RuntimeError(err::kOverflow);
  return Variant::Date(serial);
}

// Int and Fix keep the kind of number they are given.
Variant Rounded(const Variant& v, double (*round)(double), std::int64_t (*roundAmount)(std::int64_t)) {
  // NumericValue's Null passes straight through; integral kinds fall to the end and come back
  // unchanged, having no fraction.
  const Variant n = NumericValue(v);
  if (n.IsNull()) return n;
  if (n.Type() == VariantType::kDouble) return Variant::Double(round(n.NumberValue()));
  if (n.IsDate()) return Variant::Date(round(n.NumberValue()));
  if (n.IsCurrency()) return Variant::Currency(roundAmount(n.CurrencyValue()));
  return n;
}
// Floor rounds toward minus infinity: Int(-2.5) is -3.
Variant Int(std::vector<Variant>& a) {
  return Rounded(a[0], [](double x) { return std::floor(x); }, CurrencyFloor);
}
// Truncation rounds toward zero: Fix(-2.5) is -2.
Variant Fix(std::vector<Variant>& a) {
  return Rounded(a[0], [](double x) { return std::trunc(x); }, CurrencyTruncate);
}

Variant Abs(std::vector<Variant>& a) {
  const Variant n = NumericValue(a[0]);
  if (n.IsNull()) return n;
  // The magnitude is taken as a double first; for integral kinds IntegralVariant rebuilds the
  // result from it.
  const double x = std::fabs(n.NumberValue());
  switch (n.Type()) {
    case VariantType::kByte:
    case VariantType::kInteger:
    case VariantType::kLong: return IntegralVariant(x);
    case VariantType::kDate: return Variant::Date(x);
    case VariantType::kCurrency: {
      const std::int64_t amount = n.CurrencyValue();
      // Currency is negated on its stored integer amount rather than through the double.
      return Variant::Currency(amount < 0 ? CurrencyNegate(amount) : amount);
    }
    default: return Variant::Double(x);
  }
}

Variant Sgn(std::vector<Variant>& a) {
  const Variant n = NumericValue(a[0]);
  if (n.IsNull()) return n;
  const double x = n.NumberValue();
  // Always returns an Integer -1, 0 or 1, whatever kind was given.
  return Variant::Integer(x > 0 ? 1 : (x < 0 ? -1 : 0));
}

// Round(x [, digits]): half to even, as the language does.
Variant Round(std::vector<Variant>& a) {
  const Variant n = NumericValue(a[0]);
  if (n.IsNull()) return n;
  const long digits = Given(a, 1) ? ToLong(a[1]) : 0;
  if (digits < 0 || digits > 15) throw RuntimeError(err::kInvalidProcedureCall);
  if (n.IsCurrency()) return Variant::Currency(CurrencyRound(n.CurrencyValue(), static_cast<int>(digits)));
  // Integral kinds and any other non-Double, non-Date value come back as given.
  if (n.Type() != VariantType::kDouble && !n.IsDate()) return n;
  const double scale = std::pow(10.0, static_cast<double>(digits));
  double scaled = n.NumberValue() * scale;
  // At 2^53 and above every double is already whole, and an infinity cannot be rounded, so the
  // value is returned unchanged.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9007199254740992.0) return n;  // nothing to round
  // Representation noise (2.675 * 100 = 267.49999...) should not decide the rounding.
  const double nearest = std::nearbyint(scaled);
  // Only a scaled value within a relative 1e-9 of a whole number is moved onto it; nearbyint under
  // the default rounding mode then rounds exact halves to even, so Round(2.5) is 2 and
  // Round(0.125, 2) is 0.12.
  if (std::fabs(scaled - nearest) < 1e-9 * std::max(1.0, std::fabs(scaled))) scaled = nearest;
  return Variant::Double(std::nearbyint(scaled) / scale);
}

Variant Radix(const Variant& v, bool hex) {
  const Variant n = NumericValue(v);
  if (n.IsNull()) return n;
  const std::int32_t value = RoundToLong(n.NumberValue());
  // Integer, Byte and Empty values that fit 16 bits print as 16-bit patterns: Hex(CInt(-1)) is
  // "FFFF", while a Long -1 gives "FFFFFFFF".
  const bool narrow = (n.Type() == VariantType::kInteger || n.Type() == VariantType::kByte || n.IsEmpty()) &&
                      value >= -32768 && value <= 32767;
  const std::uint32_t bits = narrow ? static_cast<std::uint16_t>(value) : static_cast<std::uint32_t>(value);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, hex ? "%X" : "%o", bits);
  return Variant::String(buffer);
}
Variant Hex(std::vector<Variant>& a) { return Radix(a[0], true); }
Variant Oct(std::vector<Variant>& a) { return Radix(a[0], false); }

Variant IsNumeric(std::vector<Variant>& a) {
  Variant v = a[0];
  // Any Error from Scalar makes IsNumeric report False instead of raising.
  try {
    v = Scalar(v);
  } catch (const Error&) {
    return Variant::Boolean(false);
  }
  // Empty and Booleans count as numeric, and strings count when NumberFromText reads them.
  if (v.IsEmpty() || v.IsBoolean() || v.IsNumber()) return Variant::Boolean(true);
  if (v.IsString()) return Variant::Boolean(NumberFromText(v.StringValue()).has_value());
  return Variant::Boolean(false);
}

Variant IsEmpty(std::vector<Variant>& a) { return Variant::Boolean(a[0].IsEmpty()); }
Variant IsNullFn(std::vector<Variant>& a) { return Variant::Boolean(a[0].IsNull()); }
Variant IsArray(std::vector<Variant>& a) { return Variant::Boolean(a[0].IsArray()); }
Variant IsObject(std::vector<Variant>& a) { return Variant::Boolean(a[0].IsObject()); }

Variant IsDate(std::vector<Variant>& a) {
  const Variant& v = a[0];
  if (v.IsDate()) return Variant::Boolean(true);
  if (v.IsString()) return Variant::Boolean(ParseDateText(v.StringValue()).has_value());
  return Variant::Boolean(false);
}

Variant TypeName(std::vector<Variant>& a) {
  const Variant& v = a[0];
  switch (v.Type()) {
    case VariantType::kEmpty: return Variant::String("Empty");
    case VariantType::kNull: return Variant::String("Null");
    case VariantType::kBoolean: return Variant::String("Boolean");
    case VariantType::kByte: return Variant::String("Byte");
    case VariantType::kInteger: return Variant::String("Integer");
    case VariantType::kLong: return Variant::String("Long");
    case VariantType::kDouble: return Variant::String("Double");
    case VariantType::kCurrency: return Variant::String("Currency");
    case VariantType::kDate: return Variant::String("Date");
    case VariantType::kString: return Variant::String("String");
    // Arrays always report Variant(), whatever their elements hold.
    case VariantType::kArray: return Variant::String("Variant()");
    case VariantType::kObject:
      // An Object value holding a null pointer reports Nothing.
      return Variant::String(v.ObjectValue() ? v.ObjectValue()->ClassName() : "Nothing");
  }
  return Variant::String("Unknown");
}

// The result is the VariantType enumerator's value, so that enum's numbering is what scripts see.
Variant VarType(std::vector<Variant>& a) { return Variant::Integer(static_cast<std::int16_t>(a[0].Type())); }

// FormatNumber(x [, digits [, leading zero [, parentheses [, grouping]]]]): "1,234.50". The
// tristate arguments take -1 (yes), 0 (no) or -2 (the default: yes for leading zero and
// grouping, no for parentheses). `prefix` and `suffix` go inside the sign: "-$3.00", "(25.00%)".
std::string FormattedNumber(std::vector<Variant>& a, double value, const std::string& prefix,
                            const std::string& suffix) {
  // An omitted digits argument and -1 both mean 2 decimals.
  long digits = Given(a, 1) ? ToLong(a[1]) : -1;
  if (digits == -1) digits = 2;
  if (digits < 0 || digits > 30) throw RuntimeError(err::kInvalidProcedureCall);
  // An omitted or Empty tristate takes its default of yes; any nonzero value, -1 or -2, also means
  // yes.
  auto tristate = [&](std::size_t i) { return !Given(a, i) || a[i].IsEmpty() || ToLong(a[i]) != 0; };
  const bool leadingZero = tristate(2);
  // Parentheses are used only for exactly -1, so the default -2 leaves them off.
  const bool parentheses = Given(a, 3) && !a[3].IsEmpty() && ToLong(a[3]) == -1;
  const bool grouping = tristate(4);
  const double scale = std::pow(10.0, static_cast<double>(digits));
  // Rounds half away from zero, unlike Round: 0.125 with 2 digits scales to 12.5, rounds to 13 and
  // prints as 0.13.
  double rounded = std::round(std::fabs(value) * scale) / scale;  // half away from zero
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(digits), rounded);
  std::string number = buffer;
  std::string whole = number.substr(0, number.find('.'));
  const std::string fraction = number.find('.') == std::string::npos ? "" : number.substr(number.find('.'));
  if (grouping) {
    // Commas go in from the right: for "1234567", k = 4 gives "1234,567" and k = 1 gives
    // "1,234,567".
    for (int k = static_cast<int>(whole.size()) - 3; k > 0; k -= 3) whole.insert(static_cast<std::size_t>(k), ",");
  }
  // The leading zero is dropped only when there are decimals: 0.5 without it prints as ".50".
  if (whole == "0" && !leadingZero && !fraction.empty()) whole.clear();
  std::string text = prefix + whole + fraction + suffix;
  // The sign depends on the rounded magnitude, so -0.001 with 2 digits prints "0.00" with no
  // minus.
  if (value < 0 && rounded != 0) text = parentheses ? "(" + text + ")" : "-" + text;
  return text;
}

Variant FormatNumber(std::vector<Variant>& a) { return Variant::String(FormattedNumber(a, ToDouble(a[0]), "", "")); }

// FormatCurrency: the number after the currency symbol ("$1,234.50", "-$3.00").
Variant FormatCurrency(std::vector<Variant>& a) {
  return Variant::String(FormattedNumber(a, ToDouble(a[0]), "$", ""));
}

// FormatPercent: a hundred times the number, with "%" ("25.60%").
Variant FormatPercent(std::vector<Variant>& a) {
  // Scaling by 100 can turn a huge finite value into infinity, which is refused before formatting.
  const double value = ToDouble(a[0]) * 100;
  if (!std::isfinite(value)) throw RuntimeError(err::kOverflow);
  return Variant::String(FormattedNumber(a, value, "", "%"));
}

double Math(const Variant& v) { return ToDouble(v); }
// Infinite and NaN results become Overflow.
Variant Checked(double x) {
  if (!std::isfinite(x)) throw RuntimeError(err::kOverflow);
  return Variant::Double(x);
}
Variant Sqr(std::vector<Variant>& a) {
  const double x = Math(a[0]);
  // A negative argument is Invalid procedure call rather than NaN.
  if (x < 0) throw RuntimeError(err::kInvalidProcedureCall);
  return Variant::Double(std::sqrt(x));
}
Variant Exp(std::vector<Variant>& a) { return Checked(std::exp(Math(a[0]))); }
Variant Log(std::vector<Variant>& a) {
  const double x = Math(a[0]);
  if (x <= 0) throw RuntimeError(err::kInvalidProcedureCall);
  return Variant::Double(std::log(x));
}
Variant Sin(std::vector<Variant>& a) { return Checked(std::sin(Math(a[0]))); }
Variant Cos(std::vector<Variant>& a) { return Checked(std::cos(Math(a[0]))); }
Variant Tan(std::vector<Variant>& a) { return Checked(std::tan(Math(a[0]))); }
Variant Atn(std::vector<Variant>& a) { return Checked(std::atan(Math(a[0]))); }

// Rnd and Randomize share one generator with a fixed starting seed, so a script that never calls
// Randomize gets the same sequence in each new process.
std::mt19937& Generator() {
  static std::mt19937 generator(12345);
  return generator;
}
// RGB(red, green, blue): the colour number red + green * 256 + blue * 65536 (each 0..255;
// larger values count as 255).
Variant Rgb(std::vector<Variant>& a) {
  std::int32_t colour = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const long part = ToLong(a[i]);
    if (part < 0) throw RuntimeError(err::kInvalidProcedureCall);
    // Each part is capped at 255 and shifted into its own byte: RGB(255, 128, 0) = 255 + 128 * 256
    // = 33023.
    colour |= static_cast<std::int32_t>(std::min(part, 255L)) << (8 * i);
  }
  return Variant::Long(colour);
}

// Any argument is ignored; each call draws a Double from [0, 1).
Variant Rnd(std::vector<Variant>&) {
  return Variant::Double(std::uniform_real_distribution<double>(0.0, 1.0)(Generator()));
}
Variant Randomize(std::vector<Variant>& a) {
  // With an argument, that number converted to unsigned is the seed; without one, a fresh seed
  // comes from std::random_device.
  Generator().seed(Given(a, 0) ? static_cast<unsigned>(ToLong(a[0])) : std::random_device{}());
  return {};
}

}  // namespace

// Each entry gives the minimum and maximum argument counts and the function; keys are lower case,
// as FindBuiltin expects.
void AddConversionBuiltins(BuiltinTable& t) {
  t["cstr"] = {1, 1, CStr};
  t["cint"] = {1, 1, CInt};
  t["clng"] = {1, 1, CLng};
  t["cbyte"] = {1, 1, CByte};
  t["cdbl"] = {1, 1, CDbl};
  // CSng shares CDbl, so it yields a Double.
  t["csng"] = {1, 1, CDbl};
  t["ccur"] = {1, 1, CCur};
  t["cbool"] = {1, 1, CBool};
  t["cdate"] = {1, 1, CDate};
  t["int"] = {1, 1, Int};
  t["fix"] = {1, 1, Fix};
  t["abs"] = {1, 1, Abs};
  t["sgn"] = {1, 1, Sgn};
  t["round"] = {1, 2, Round};
  t["hex"] = {1, 1, Hex};
  t["oct"] = {1, 1, Oct};
  t["isnumeric"] = {1, 1, IsNumeric};
  t["isempty"] = {1, 1, IsEmpty};
  t["isnull"] = {1, 1, IsNullFn};
  t["isarray"] = {1, 1, IsArray};
  t["isobject"] = {1, 1, IsObject};
  t["isdate"] = {1, 1, IsDate};
  t["typename"] = {1, 1, TypeName};
  t["vartype"] = {1, 1, VarType};
  t["formatnumber"] = {1, 5, FormatNumber};
  t["formatcurrency"] = {1, 5, FormatCurrency};
  t["formatpercent"] = {1, 5, FormatPercent};
  t["sqr"] = {1, 1, Sqr};
  t["exp"] = {1, 1, Exp};
  t["log"] = {1, 1, Log};
  t["sin"] = {1, 1, Sin};
  t["cos"] = {1, 1, Cos};
  t["tan"] = {1, 1, Tan};
  t["atn"] = {1, 1, Atn};
  t["rnd"] = {0, 1, Rnd};
  t["rgb"] = {3, 3, Rgb};
  t["randomize"] = {0, 1, Randomize};
}

}  // namespace nimbra::script
