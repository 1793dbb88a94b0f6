#pragma once
// The implicit conversions of script values: an object stands for its default member's value,
// Empty counts as 0 or "", Booleans as -1 / 0, numeric texts as numbers. A value that does not
// convert raises 13 "Type mismatch"; Null where a value is needed raises 94.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "values/variant.h"

namespace nimbra::script {

// The longest text a script may build; beyond it 7 "Out of memory" is raised rather than taking
// the machine's memory.
inline constexpr std::size_t kMaxTextBytes = std::size_t{16} << 20;
void CheckTextSize(std::size_t bytes);

// The value an object stands for (its default member, read without arguments); Nothing raises
// 91. Other values come back unchanged.
Variant Scalar(const Variant& v);

// A numeric text as script code reads it: blanks around, a sign, digits with "." and an
// exponent, or &H / &O forms. nullopt when the text is no number.
std::optional<double> NumberFromText(std::string_view text);

// Empty, Boolean, a number or a Date (what arithmetic accepts without conversion).
bool IsNumericKind(const Variant& v);

// The value as a number of the kind arithmetic works with: Empty -> Integer 0, Boolean ->
// Integer -1/0, a numeric text -> Double, numbers and Dates unchanged, Null unchanged.
Variant NumericValue(const Variant& v);

double ToDouble(const Variant& v);
// Rounded half to even; outside the range of the type raises 6 "Overflow".
std::int32_t ToLong(const Variant& v);
std::int16_t ToInteger(const Variant& v);
std::int32_t RoundToLong(double value);
// A Currency amount in ten-thousandths (values/currency.h): numbers and numeric texts rounded to
// four decimals half to even (a plain decimal text exactly, digit by digit); out of range
// raises 6.
std::int64_t ToCurrency(const Variant& v);
bool ToBool(const Variant& v);
// Text of a value (numbers with "." as decimal separator, Dates as yyyy-mm-dd [hh:mm:ss]).
std::string ToText(const Variant& v);
// A Date serial from a Date, a number or a text that reads as a date; else 13.
double ToDateSerial(const Variant& v);

// The narrowest of Integer, Long and Double that holds an integral value.
Variant IntegralVariant(double value);

}  // namespace nimbra::script
