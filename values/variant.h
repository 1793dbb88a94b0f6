#pragma once
// The value that crosses the object layer (the settings API and its callers) and the script
// engine: empty, null, a boolean, a number, a date, a text, an array or an object. A number
// keeps the type it was made with (Byte, Integer, Long, Currency, Double), because code that
// receives it can ask for its type. Texts are UTF-8.
//
// Arrays are shared between copies of a Variant: a caller that needs value semantics (script
// assignment copies an array) takes `VariantArray::Clone`. Objects are shared references; an
// object variant holding nullptr is "Nothing".
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "values/runtime_error.h"

namespace nimbra {

class Object;
using ObjectPtr = std::shared_ptr<Object>;
class VariantArray;
using VariantArrayPtr = std::shared_ptr<VariantArray>;

// The type codes script code sees through VarType.
enum class VariantType : int {
  kEmpty = 0,
  kNull = 1,
  kInteger = 2,
  kLong = 3,
  kDouble = 5,
  kCurrency = 6,  // a fixed-point amount with four decimals (values/currency.h)
  kDate = 7,
  kString = 8,
  kObject = 9,
  kBoolean = 11,
  kByte = 17,
  kArray = 8204,  // an array of variants
};

class Variant {
 public:
  Variant() = default;  // Empty

  static Variant Null();
  static Variant Boolean(bool value);
  static Variant Byte(std::uint8_t value);
  static Variant Integer(std::int16_t value);
  static Variant Long(std::int32_t value);
  static Variant Double(double value);
  // An amount in ten-thousandths (values/currency.h): Currency(12345) is 1.2345.
  static Variant Currency(std::int64_t tenThousandths);
  // A date as a serial number: whole days since 1899-12-30, the fraction is the time of day.
  static Variant Date(double serial);
  static Variant String(std::string utf8);
  // nullptr makes "Nothing".
  static Variant Object(ObjectPtr object);
  static Variant Array(VariantArrayPtr array);

  VariantType Type() const;
  bool IsEmpty() const { return Type() == VariantType::kEmpty; }
  bool IsNull() const { return Type() == VariantType::kNull; }
  bool IsString() const { return Type() == VariantType::kString; }
  bool IsBoolean() const { return Type() == VariantType::kBoolean; }
  bool IsDate() const { return Type() == VariantType::kDate; }
  bool IsObject() const { return Type() == VariantType::kObject; }
  bool IsNothing() const { return IsObject() && !ObjectValue(); }
  bool IsArray() const { return Type() == VariantType::kArray; }
  bool IsCurrency() const { return Type() == VariantType::kCurrency; }
  // Byte, Integer, Long, Currency or Double.
  bool IsNumber() const;

  // The stored value; each requires the matching type (checked: a wrong type raises 13).
  bool BooleanValue() const;
  // The value of a Byte, Integer, Long, Currency, Double or Date as a double.
  double NumberValue() const;
  // The amount of a Currency in ten-thousandths.
  std::int64_t CurrencyValue() const;
  const std::string& StringValue() const;
  const ObjectPtr& ObjectValue() const;
  const VariantArrayPtr& ArrayValue() const;

  // Conversions for callers that take any value: text as a person reads it (Empty -> "",
  // True -> "True", 2.5 -> "2.5", a Currency with its decimals up to the last one not 0, dates as "YYYY-MM-DD[ hh:mm:ss]", a time of day alone as
  // "hh:mm:ss"), a boolean (numbers are true when not 0, texts "True"/"False" in any case or
  // numeric texts), a number (booleans are -1 / 0, numeric texts). Null raises 94; other
  // misfits (objects, arrays, other texts) raise 13.
  std::string ToText() const;
  bool ToBoolean() const;
  double ToDouble() const;

 private:
  struct NullTag {
    bool operator==(const NullTag&) const = default;
  };
  struct DateTag {
    double serial;
  };
  struct CurrencyTag {
    std::int64_t tenThousandths;
  };
  using Storage = std::variant<std::monostate, NullTag, bool, std::uint8_t, std::int16_t,
                               std::int32_t, CurrencyTag, double, DateTag, std::string,
                               ObjectPtr, VariantArrayPtr>;
  explicit Variant(Storage storage) : v_(std::move(storage)) {}
  Storage v_;
};

// A rectangular array of variants with a lower and upper bound per dimension. Elements are
// stored with the first index varying fastest, which is also the order of enumeration.
class VariantArray {
 public:
  struct Bound {
    long lower = 0;
    long upper = -1;  // upper < lower: the dimension is empty
  };

  // Every element starts Empty. A dimension with upper < lower - 1 raises 9.
  explicit VariantArray(std::vector<Bound> bounds);
  // One dimension, indexes 0 .. size-1.
  static VariantArrayPtr FromValues(std::vector<Variant> values);

  std::size_t Dimensions() const { return bounds_.size(); }
  // `dimension` counts from 0; a dimension that does not exist raises 9.
  const Bound& BoundOf(std::size_t dimension) const;

  // The element at `indexes` (one per dimension); a wrong count or an index outside its bounds
  // raises 9 "Subscript out of range".
  Variant& At(const std::vector<long>& indexes);
  const Variant& At(const std::vector<long>& indexes) const;

  // All elements in storage order.
  std::vector<Variant>& Elements() { return elements_; }
  const std::vector<Variant>& Elements() const { return elements_; }

  // New bounds. With `preserve`, the number of dimensions and every bound but the last
  // dimension's upper bound must stay (else 9), and elements that still fit keep their values;
  // without it, every element becomes Empty.
  void Resize(std::vector<Bound> bounds, bool preserve);

  // A copy whose elements are copies (nested arrays are cloned too; objects stay shared).
  VariantArrayPtr Clone() const;

 private:
  std::size_t OffsetOf(const std::vector<long>& indexes) const;
  std::vector<Bound> bounds_;
  std::vector<Variant> elements_;
};

}  // namespace nimbra
