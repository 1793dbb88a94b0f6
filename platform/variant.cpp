#include "platform/variant.h"

#include "platform/date_serial.h"
#include "platform/object.h"
#include "platform/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>


namespace nimbra {

namespace {

// Maps an error number to its standard message; any number not listed gets a generic text instead
// of failing.
std::string_view RuntimeErrorText(long number) {
  switch (number) {
    case err::kInvalidProcedureCall: return "Invalid procedure call or argument";
    case err::kOverflow: return "Overflow";
    case err::kOutOfMemory: return "Out of memory";
    case err::kArrayFixed: return "This array is fixed or temporarily locked";
    case err::kSubscriptOutOfRange: return "Subscript out of range";
    case err::kDivisionByZero: return "Division by zero";
    case err::kTypeMismatch: return "Type mismatch";
    case err::kOutOfStackSpace: return "Out of stack space";
    case err::kProcedureNotDefined: return "Sub or Function not defined";
    case err::kObjectNotSet: return "Object variable not set";
    case err::kInvalidUseOfNull: return "Invalid use of Null";
    case err::kClassNotRegistered: return "ActiveX component can't create object";
    case err::kKeyExists: return "This key is already associated with an element of this collection";
    case err::kObjectRequired: return "Object required";
    case err::kNoSuchMember: return "Object doesn't support this property or method";
    case err::kWrongArgumentCount: return "Wrong number of arguments or invalid property assignment";
    case err::kNotACollection: return "Object not a collection";
    case err::kVariableUndefined: return "Variable is undefined";
    case err::kIllegalAssignment: return "Illegal assignment";
    case err::kRegExpSyntax: return "Syntax error in regular expression";
    case err::kElementNotFound: return "Element not found";
    default: return "Unknown runtime error";
  }
}

// A whole text read as a number ("12", " -3.5 ", "1e3"); nothing else.
bool ParseNumberText(std::string_view text, double& value) {
  // Copied into a std::string because strtod needs a terminated buffer, which a string_view does
  // not guarantee.
  std::string trimmed(TrimSpacesAndTabs(text));
  if (trimmed.empty()) return false;
  char* end = nullptr;
  value = std::strtod(trimmed.c_str(), &end);
  // Rejects trailing text: for "12abc" the end pointer stops at 'a', so the whole text was not a
  // number.
  if (end != trimmed.c_str() + trimmed.size()) return false;
  // strtod also reads "inf", "nan" and hexadecimal floats, which no person means as a number.
  for (char c : trimmed) {
    // The letters checked cover "inf", "infinity", "nan" and the "0x" prefix; 'e' is not among
    // them, so "1e3" still passes.
    if (c == 'x' || c == 'X' || c == 'n' || c == 'N' || c == 'i' || c == 'I') return false;
  }
  // Values that overflow to infinity, such as "1e999", are refused here.
  return std::isfinite(value);
}

// A double the way a person writes it: no exponent for ordinary magnitudes, at most 15
// significant digits, no trailing zeros.
std::string DoubleText(double value) {
  // Handled first so that -0.0 prints as "0" rather than "-0".
  if (value == 0) return "0";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  std::string text = buffer;
  // Trimming happens only with a decimal point and no exponent: trimming "100" would change its
  // value and trimming "1.5E+20" would cut into the exponent.
  if (text.find('E') == std::string::npos && text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

std::string DateText(double serial) {
  // Floor keeps the fraction in [0, 1), so a negative serial such as -1.25 becomes day -2 at 0.75,
  // which is 18:00:00.
  double whole = std::floor(serial);
  const CivilDate date = CivilFromSerialDay(static_cast<long long>(whole));
  // The fraction is rounded to whole seconds: 0.5 gives 43200, shown as 12:00:00.
  long seconds = std::lround((serial - whole) * 86400.0);
  char buffer[64];
  if (seconds == 0) {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
  } else if (whole == 0) {  // a time of day alone
    std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  } else {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02ld:%02ld:%02ld", date.year, date.month, date.day,
                  seconds / 3600, seconds / 60 % 60, seconds % 60);
  }
  return buffer;
}

}  // namespace

// The message is the standard text, plus ": " and the detail when detail is given, e.g. "Type
// mismatch: x".
Error RuntimeError(long number, std::string_view detail, std::string source) {
  std::string description(RuntimeErrorText(number));
  if (!detail.empty()) description.append(": ").append(detail);
  return Error(number, std::move(description), std::move(source));
}

Variant Variant::Null() { return Variant(Storage(NullTag{})); }
Variant Variant::Boolean(bool value) { return Variant(Storage(value)); }
Variant Variant::Byte(std::uint8_t value) { return Variant(Storage(value)); }
Variant Variant::Integer(std::int16_t value) { return Variant(Storage(value)); }
Variant Variant::Long(std::int32_t value) { return Variant(Storage(value)); }
Variant Variant::Double(double value) { return Variant(Storage(value)); }
Variant Variant::Date(double serial) { return Variant(Storage(DateTag{serial})); }
Variant Variant::String(std::string utf8) { return Variant(Storage(std::move(utf8))); }
Variant Variant::Object(ObjectPtr object) { return Variant(Storage(std::move(object))); }
Variant Variant::Array(VariantArrayPtr array) { return Variant(Storage(std::move(array))); }

// The table must list the kinds in the same order as the alternatives of Storage; the
// static_assert checks only the count, so reordering either side mislabels values without a
// compile error.
VariantType Variant::Type() const {
  static constexpr VariantType kTypes[] = {
      VariantType::kEmpty,  VariantType::kNull,   VariantType::kBoolean, VariantType::kByte,
      VariantType::kInteger, VariantType::kLong,  VariantType::kDouble,  VariantType::kDate,
      VariantType::kString, VariantType::kObject, VariantType::kArray};
  static_assert(std::size(kTypes) == std::variant_size_v<Storage>);
  return kTypes[v_.index()];
}

// Dates do not count as numbers here even though NumberValue accepts them, so callers test IsDate
// separately.
bool Variant::IsNumber() const {
  return std::holds_alternative<std::uint8_t>(v_) || std::holds_alternative<std::int16_t>(v_) ||
         std::holds_alternative<std::int32_t>(v_) || std::holds_alternative<double>(v_);
}

bool Variant::BooleanValue() const {
  if (const bool* b = std::get_if<bool>(&v_)) return *b;
  throw RuntimeError(err::kTypeMismatch);
}

// Widens each numeric kind, and a Date's serial, to double; Empty, strings and every other kind
// are a type mismatch.
double Variant::NumberValue() const {
  if (const auto* b = std::get_if<std::uint8_t>(&v_)) return *b;
  if (const auto* i = std::get_if<std::int16_t>(&v_)) return *i;
  if (const auto* l = std::get_if<std::int32_t>(&v_)) return *l;
  if (const auto* d = std::get_if<double>(&v_)) return *d;
  if (const auto* date = std::get_if<DateTag>(&v_)) return date->serial;
  throw RuntimeError(err::kTypeMismatch);
}

const std::string& Variant::StringValue() const {
  if (const auto* s = std::get_if<std::string>(&v_)) return *s;
  throw RuntimeError(err::kTypeMismatch);
}

// An Object value holding a null pointer is returned as it is; only a value of another kind raises
// Object required.
const ObjectPtr& Variant::ObjectValue() const {
  if (const auto* o = std::get_if<ObjectPtr>(&v_)) return *o;
  throw RuntimeError(err::kObjectRequired);
}

const VariantArrayPtr& Variant::ArrayValue() const {
  if (const auto* a = std::get_if<VariantArrayPtr>(&v_)) return *a;
  throw RuntimeError(err::kTypeMismatch);
}

// Integral kinds are printed through long; Null raises Invalid use of Null, and objects and arrays
// are a type mismatch.
std::string Variant::ToText() const {
  switch (Type()) {
    case VariantType::kEmpty: return {};
    case VariantType::kNull: throw RuntimeError(err::kInvalidUseOfNull);
    case VariantType::kBoolean: return BooleanValue() ? "True" : "False";
    case VariantType::kByte:
    case VariantType::kInteger:
    case VariantType::kLong: return std::to_string(static_cast<long>(NumberValue()));
    case VariantType::kDouble: return DoubleText(NumberValue());
    case VariantType::kDate: return DateText(NumberValue());
    case VariantType::kString: return StringValue();
    default: throw RuntimeError(err::kTypeMismatch);
  }
}

bool Variant::ToBoolean() const {
  switch (Type()) {
    case VariantType::kEmpty: return false;
    case VariantType::kNull: throw RuntimeError(err::kInvalidUseOfNull);
    case VariantType::kBoolean: return BooleanValue();
    // Strings that match "true" or "false" under MemberNameIs give those values; otherwise the
    // trimmed text must be a number and any nonzero number is True, so " 0 " is False and "abc" is
    // a mismatch.
    case VariantType::kString: {
      std::string_view text = TrimSpacesAndTabs(StringValue());
      if (MemberNameIs(text, "true")) return true;
      if (MemberNameIs(text, "false")) return false;
      double value = 0;
      if (ParseNumberText(text, value)) return value != 0;
      throw RuntimeError(err::kTypeMismatch);
    }
    default:
      if (IsNumber() || IsDate()) return NumberValue() != 0;
      throw RuntimeError(err::kTypeMismatch);
  }
}

double Variant::ToDouble() const {
  switch (Type()) {
    case VariantType::kEmpty: return 0;
    case VariantType::kNull: throw RuntimeError(err::kInvalidUseOfNull);
    // True converts to -1 and False to 0.
    case VariantType::kBoolean: return BooleanValue() ? -1 : 0;
    case VariantType::kString: {
      double value = 0;
      // The whole trimmed text must be a number, so "3 apples" raises a type mismatch.
      if (ParseNumberText(StringValue(), value)) return value;
      throw RuntimeError(err::kTypeMismatch);
    }
    default:
      if (IsNumber() || IsDate()) return NumberValue();
      throw RuntimeError(err::kTypeMismatch);
  }
}

VariantArray::VariantArray(std::vector<Bound> bounds) { Resize(std::move(bounds), false); }

// Builds one dimension from 0; an empty vector gives bounds {0, -1}, which Resize accepts as zero
// elements before the values replace them.
VariantArrayPtr VariantArray::FromValues(std::vector<Variant> values) {
  auto array = std::make_shared<VariantArray>(
      std::vector<Bound>{{0, static_cast<long>(values.size()) - 1}});
  array->elements_ = std::move(values);
  return array;
}

const VariantArray::Bound& VariantArray::BoundOf(std::size_t dimension) const {
  if (dimension >= bounds_.size()) throw RuntimeError(err::kSubscriptOutOfRange);
  return bounds_[dimension];
}

// The first dimension varies fastest: for bounds (0..2, 1..4), indexes (2, 3) give offset 2 + (3 -
// 1) * 3 = 8.
std::size_t VariantArray::OffsetOf(const std::vector<long>& indexes) const {
  if (indexes.size() != bounds_.size()) throw RuntimeError(err::kSubscriptOutOfRange);
  std::size_t offset = 0;
  std::size_t stride = 1;
  for (std::size_t d = 0; d < bounds_.size(); ++d) {
    const Bound& b = bounds_[d];
    if (indexes[d] < b.lower || indexes[d] > b.upper) throw RuntimeError(err::kSubscriptOutOfRange);
    offset += static_cast<std::size_t>(indexes[d] - b.lower) * stride;
    stride *= static_cast<std::size_t>(b.upper - b.lower + 1);
  }
  return offset;
}

Variant& VariantArray::At(const std::vector<long>& indexes) {
  return elements_[OffsetOf(indexes)];
}

const Variant& VariantArray::At(const std::vector<long>& indexes) const {
  return elements_[OffsetOf(indexes)];
}

void VariantArray::Resize(std::vector<Bound> bounds, bool preserve) {
  // Arrays are sized by script code; a limit keeps a typo such as ReDim a(1E9) from taking
  // the whole memory of the machine.
  constexpr std::size_t kMaxElements = std::size_t{1} << 24;
  std::size_t count = 1;
  for (const Bound& b : bounds) {
    // upper may equal lower - 1, giving an empty dimension, as for an empty Array().
    if (b.upper < b.lower - 1) throw RuntimeError(err::kSubscriptOutOfRange);
    auto extent = static_cast<std::size_t>(b.upper - b.lower + 1);
    // The product is checked before multiplying so the count cannot wrap; the total stops at 1 <<
    // 24 elements.
    if (extent != 0 && count > kMaxElements / extent) throw RuntimeError(err::kOverflow);
    count *= extent;
  }
  // With no dimensions at all the array holds nothing, not the one element the loop's starting
  // count would give.
  if (bounds.empty()) count = 0;
  if (!preserve) {
    bounds_ = std::move(bounds);
    elements_.assign(count, Variant());
    return;
  }
  // With preserve, only the upper bound of the last dimension may change; any other change raises
  // Subscript out of range.
  if (bounds.size() != bounds_.size() || bounds.empty()) {
    throw RuntimeError(err::kSubscriptOutOfRange);
  }
  for (std::size_t d = 0; d + 1 < bounds.size(); ++d) {
    if (bounds[d].lower != bounds_[d].lower || bounds[d].upper != bounds_[d].upper) {
      throw RuntimeError(err::kSubscriptOutOfRange);
    }
  }
  if (bounds.back().lower != bounds_.back().lower) throw RuntimeError(err::kSubscriptOutOfRange);
  // The last dimension varies slowest, so keeping a prefix of the elements keeps exactly the
  // ones that still fit.
  bounds_ = std::move(bounds);
  elements_.resize(count);
}

// The copy's elements still hold the same nested arrays, so each nested array is cloned in turn to
// make the copy deep; other elements are left as the copy made them.
VariantArrayPtr VariantArray::Clone() const {
  auto copy = std::make_shared<VariantArray>(*this);
  for (Variant& element : copy->elements_) {
    if (element.IsArray() && element.ArrayValue()) {
      element = Variant::Array(element.ArrayValue()->Clone());
    }
  }
  return copy;
}

}  // namespace nimbra
