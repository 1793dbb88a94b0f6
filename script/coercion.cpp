/*
 * Implements the implicit conversions of script values. Scalar first reduces an object to its
 * default member's value. NumericValue maps the result to Integer, Double, Date or Null, and the
 * To* helpers are built on those two steps. Text becomes a number only through NumberFromText,
 * which ToDateSerial also tries after a date parse fails. Failures are thrown as RuntimeError
 * carrying the script error number, so any helper may throw instead of returning a marker value.
 */
#include "script/coercion.h"

#include <cmath>
#include <cstdlib>

#include "platform/object.h"
#include "platform/text.h"
#include "script/date_time.h"

namespace nimbra::script {

void CheckTextSize(std::size_t bytes) {
  if (bytes > kMaxTextBytes) throw RuntimeError(err::kOutOfMemory);
}

Variant Scalar(const Variant& v) {
  Variant value = v;
  // A default member may itself give an object (a collection's item): follow a few steps.
  for (int step = 0; step < 8 && value.IsObject(); ++step) {
    const ObjectPtr object = value.ObjectValue();
    // A null object pointer is Nothing.
    if (!object) throw RuntimeError(err::kObjectNotSet);
    std::vector<Variant> none;
    value = object->Invoke("", InvokeKind::kCall, none);
  }
  // After eight steps, a value that is still an object raises a type mismatch; this also stops
  // default members that keep giving objects.
  if (value.IsObject()) throw RuntimeError(err::kTypeMismatch);
  return value;
}

std::optional<double> NumberFromText(std::string_view text) {
  text = TrimSpacesAndTabs(text);
  if (text.empty()) return std::nullopt;
  // At least three characters are needed, so "&H" alone falls through to the decimal check, which
  // rejects '&'. With no letter the radix stays 8, so "&17" reads as 15.
  if (text.size() > 2 && text[0] == '&') {
    int radix = 8;
    std::size_t start = 1;
    if (text[1] == 'h' || text[1] == 'H') radix = 16, start = 2;
    else if (text[1] == 'o' || text[1] == 'O') start = 2;
    unsigned long long value = 0;
    if (start >= text.size()) return std::nullopt;
    for (std::size_t k = start; k < text.size(); ++k) {
      const char c = text[k];
      const int d = HexDigitValue(c);
      // A digit at or above the radix, such as 8 in an octal form, makes the whole text no number.
      if (d < 0 || d >= radix) return std::nullopt;
      value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
      // A value past 32 bits makes the text no number instead of wrapping.
      if (value > 0xFFFFFFFFULL) return std::nullopt;
    }
    // A value up to 0xFFFF is read as 16-bit Integer bits, and a larger one as 32-bit Long bits.
    // So &HFFFF gives -1, &H10000 gives 65536 and &HFFFFFFFF gives -1.
    if (value <= 0xFFFF) return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
    return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
  }
  // Only the characters of a decimal number: strtod alone would also take "inf", "nan" and
  // hexadecimal floats.
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) {
      return std::nullopt;
    }
  }
  // strtod needs a terminated string, so the view is copied first.
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // Characters that strtod did not use, as in "1-2" or "1e", make the text no number, and so does
  // an overflow to infinity such as "1e999".
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool IsNumericKind(const Variant& v) {
  return v.IsEmpty() || v.IsBoolean() || v.IsNumber() || v.IsDate();
}

Variant NumericValue(const Variant& input) {
  const Variant v = Scalar(input);
  switch (v.Type()) {
    case VariantType::kEmpty: return Variant::Integer(0);
    case VariantType::kNull: return v;
    case VariantType::kBoolean: return Variant::Integer(v.BooleanValue() ? -1 : 0);
    case VariantType::kString: {
      // A numeric text always becomes a Double, even "5".
      if (auto number = NumberFromText(v.StringValue())) return Variant::Double(*number);
      throw RuntimeError(err::kTypeMismatch);
    }
    default:
      if (v.IsNumber() || v.IsDate()) return v;
      throw RuntimeError(err::kTypeMismatch);
  }
}

double ToDouble(const Variant& v) {
  const Variant n = NumericValue(v);
  if (n.IsNull()) throw RuntimeError(err::kInvalidUseOfNull);
  return n.NumberValue();
}

std::int32_t RoundToLong(double value) {
  const double rounded = std::nearbyint(value);  // the default rounding: half to even
  // The negated test also catches NaN, which fails both comparisons and so raises Overflow.
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) throw RuntimeError(err::kOverflow);
  return static_cast<std::int32_t>(rounded);
}

std::int32_t ToLong(const Variant& v) { return RoundToLong(ToDouble(v)); }

std::int16_t ToInteger(const Variant& v) {
  // Rounding happens in the Long range first: 32767.5 rounds to 32768 and overflows, while 32766.5
  // rounds to 32766.
  const std::int32_t value = ToLong(v);
  if (value < -32768 || value > 32767) throw RuntimeError(err::kOverflow);
  return static_cast<std::int16_t>(value);
}

bool ToBool(const Variant& v) { return Scalar(v).ToBoolean(); }

std::string ToText(const Variant& v) { return Scalar(v).ToText(); }

double ToDateSerial(const Variant& input) {
  const Variant v = Scalar(input);
  if (v.IsNull()) throw RuntimeError(err::kInvalidUseOfNull);
  double serial = 0;
  // A text is tried as a date before a plain number, so "12/24/2026" reads as a date and "45000"
  // as a serial.
  if (v.IsString()) {
    if (auto parsed = ParseDateText(v.StringValue())) {
      serial = *parsed;
    } else if (auto number = NumberFromText(v.StringValue())) {
      serial = *number;
    } else {
      throw RuntimeError(err::kTypeMismatch);
    }
  } else {
    serial = ToDouble(v);
  }
  // Dates run from the year 100 to the year 9999.
  if (!(serial >= -657434.0 && serial < 2958466.0)) throw RuntimeError(err::kOverflow);
  return serial;
}

Variant IntegralVariant(double value) {
  // The first range that holds the value wins: 40000 becomes a Long and 3e9 a Double.
  if (value >= -32768 && value <= 32767) return Variant::Integer(static_cast<std::int16_t>(value));
  if (value >= -2147483648.0 && value <= 2147483647.0) return Variant::Long(static_cast<std::int32_t>(value));
  return Variant::Double(value);
}

}  // namespace nimbra::script
