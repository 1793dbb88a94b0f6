/*
 * Evaluates the script's binary and unary operators on Variants. ApplyBinary and ApplyUnary pass
 * operands through Scalar, refuse arrays, and dispatch by operator: texts go to Add and
 * Concatenate, comparisons to CompareValues, And/Or/Xor/Eqv/Imp to Logical, and the numeric
 * operators convert with NumericValue and pick a result type by Rank. Integral results start at
 * the wider operand's type and widen in IntegralResult until the value fits. Double and Date
 * results raise an overflow error when they go out of range. Null propagates through most
 * operators, with a few exceptions in Logical.
 */
#include "script/operators.h"

#include <cmath>
#include <cstdint>

#include "values/currency.h"
#include "values/object.h"
#include "script/coercion.h"
#include "script/unicode_text.h"

namespace nimbra::script {
namespace {

// Width of an integral result: 1 Byte, 2 Integer, 3 Long; 4 Currency; 5 Double; 7 Date.
int Rank(const Variant& n) {
  switch (n.Type()) {
    case VariantType::kByte: return 1;
    case VariantType::kInteger: return 2;
    case VariantType::kLong: return 3;
    case VariantType::kCurrency: return 4;
    case VariantType::kDate: return 7;
    // Any type not listed ranks 5, as a Double.
    default: return 5;
  }
}

// An integral result in the type of `rank`, widened while it does not fit.
Variant IntegralResult(long long value, int rank) {
  // Byte 200 + Byte 100 = 300 does not fit 0..255, so it becomes Integer 300. Integer 32767 + 1
  // becomes Long 32768, and a result beyond 32 bits becomes a Double. A negative Byte result never
  // stays a Byte.
  if (rank <= 1 && value >= 0 && value <= 255) return Variant::Byte(static_cast<std::uint8_t>(value));
  if (rank <= 2 && value >= -32768 && value <= 32767) return Variant::Integer(static_cast<std::int16_t>(value));
  if (value >= -2147483648LL && value <= 2147483647LL) return Variant::Long(static_cast<std::int32_t>(value));
  return Variant::Double(static_cast<double>(value));
}

Variant DoubleResult(double value) {
  if (!std::isfinite(value)) throw RuntimeError(err::kOverflow);
  return Variant::Double(value);
}

Variant DateResult(double serial) {
  // Serials outside this range, infinities and NaN raise an overflow error.
  if (!std::isfinite(serial) || serial < -657434.0 || serial > 2958465.99999) throw RuntimeError(err::kOverflow);
  return Variant::Date(serial);
}

// + - * on Currency amounts: exact, a product rounded to four decimals; no widening, a result
// out of range raises 6.
Variant CurrencyArithmetic(BinaryOp op, const Variant& x, const Variant& y) {
  const std::int64_t a = ToCurrency(x);
  const std::int64_t b = ToCurrency(y);
  switch (op) {
    case BinaryOp::kAdd: return Variant::Currency(CurrencyAdd(a, b));
    case BinaryOp::kSubtract: return Variant::Currency(CurrencySubtract(a, b));
    default: return Variant::Currency(CurrencyMultiply(a, b));
  }
}

Variant Arithmetic(BinaryOp op, const Variant& x, const Variant& y) {
  const int rank = std::max(Rank(x), Rank(y));
  const double a = x.NumberValue();
  const double b = y.NumberValue();
  // Date + number is a Date. Date - Date is the Double day count: #1/10/2000# - #1/1/2000# = 9. A
  // product with a Date falls through to a Double.
  if (rank == 7) {  // a Date takes part
    if (op == BinaryOp::kAdd) return DateResult(a + b);
    if (op == BinaryOp::kSubtract) {
      if (x.IsDate() && y.IsDate()) return DoubleResult(a - b);
      return DateResult(a - b);
    }
  }
  // Currency with an integral type stays Currency. With a Double, a sum or difference is Currency
  // too, a product a Double: the language ranks the two differently for the two kinds.
  if ((x.IsCurrency() || y.IsCurrency()) && (rank == 4 || op != BinaryOp::kMultiply)) {
    return CurrencyArithmetic(op, x, y);
  }
  // Integral operands are computed in 64 bits, which holds any sum or product of two 32-bit
  // values, then narrowed: Integer 200 * Integer 200 = 40000 becomes Long.
  if (rank <= 3) {
    const auto ia = static_cast<long long>(a);
    const auto ib = static_cast<long long>(b);
    switch (op) {
      case BinaryOp::kAdd: return IntegralResult(ia + ib, rank);
      case BinaryOp::kSubtract: return IntegralResult(ia - ib, rank);
      case BinaryOp::kMultiply: return IntegralResult(ia * ib, rank);
      default: break;
    }
  }
  switch (op) {
    case BinaryOp::kAdd: return DoubleResult(a + b);
    case BinaryOp::kSubtract: return DoubleResult(a - b);
    default: return DoubleResult(a * b);
  }
}

Variant Add(const Variant& x, const Variant& y) {
  // Null + anything is Null. Two texts are joined after their combined size is checked. Empty +
  // text returns the text unchanged. Any other pair, a text with a number included, is added as
  // numbers.
  if (x.IsNull() || y.IsNull()) return Variant::Null();
  if (x.IsString() && y.IsString()) {
    CheckTextSize(x.StringValue().size() + y.StringValue().size());
    return Variant::String(x.StringValue() + y.StringValue());
  }
  if (x.IsEmpty() && y.IsString()) return y;
  if (y.IsEmpty() && x.IsString()) return x;
  return Arithmetic(BinaryOp::kAdd, NumericValue(x), NumericValue(y));
}

Variant Divide(const Variant& x, const Variant& y) {
  const double a = x.NumberValue();
  const double b = y.NumberValue();
  // 0 / 0 raises overflow, while any other number / 0 raises division by zero. The quotient is
  // always a Double.
  if (b == 0) throw RuntimeError(a == 0 ? err::kOverflow : err::kDivisionByZero);
  return DoubleResult(a / b);
}

// Integer division and Mod work on the operands rounded to integers.
Variant IntegerOperation(BinaryOp op, const Variant& x, const Variant& y) {
  const long long a = RoundToLong(x.NumberValue());
  const long long b = RoundToLong(y.NumberValue());
  // The check uses the rounded divisor, so a divisor that rounds to 0 also raises division by
  // zero.
  if (b == 0) throw RuntimeError(err::kDivisionByZero);
  const int rank = std::min(3, std::max(std::min(Rank(x), 3), std::min(Rank(y), 3)));
  const int resultRank = (Rank(x) > 3 || Rank(y) > 3) ? 3 : rank;
  return IntegralResult(op == BinaryOp::kIntDivide ? a / b : a % b, resultRank);
}

Variant Power(const Variant& x, const Variant& y) {
  const double a = x.NumberValue();
  const double b = y.NumberValue();
  // 0 ^ -1 and (-8) ^ 0.5 raise invalid procedure call. Any other result is a Double, checked for
  // overflow.
  if (a == 0 && b < 0) throw RuntimeError(err::kInvalidProcedureCall);
  if (a < 0 && b != std::trunc(b)) throw RuntimeError(err::kInvalidProcedureCall);
  return DoubleResult(std::pow(a, b));
}

Variant Concatenate(const Variant& x, const Variant& y) {
  // Only Null & Null is Null; a single Null joins as an empty text.
  if (x.IsNull() && y.IsNull()) return Variant::Null();
  const std::string a = x.IsNull() ? std::string() : x.ToText();
  const std::string b = y.IsNull() ? std::string() : y.ToText();
  CheckTextSize(a.size() + b.size());
  return Variant::String(a + b);
}

// An operand of And, Or, Xor, Eqv, Imp: a Boolean stays one, a text that is no number may be
// "True" or "False", anything else becomes an integer.
Variant LogicalOperand(const Variant& v) {
  if (v.IsBoolean() || v.IsNull()) return v;
  // "True" converts through ToBoolean. Numbers are rounded, with the type raised to at least
  // Integer and capped at Long: Byte 5 becomes Integer 5, and Double 3.0 becomes Long 3.
  if (v.IsString() && !NumberFromText(v.StringValue())) return Variant::Boolean(v.ToBoolean());
  const Variant n = NumericValue(v);
  return IntegralResult(RoundToLong(n.NumberValue()), std::min(3, std::max(2, Rank(n))));
}

Variant Logical(BinaryOp op, const Variant& x0, const Variant& y0) {
  const Variant x = LogicalOperand(x0);
  const Variant y = LogicalOperand(y0);
  if (x.IsNull() || y.IsNull()) {
    const Variant& other = x.IsNull() ? y : x;
    const bool otherKnown = !other.IsNull();
    // o is the known operand as an integer, with True as -1. False And Null is False, True Or Null
    // is True, Null Imp True is True, and False Imp Null is True. Any other pair with a Null, such
    // as 5 Or Null, is Null.
    const long long o = otherKnown ? (other.IsBoolean() ? (other.BooleanValue() ? -1 : 0) : static_cast<long long>(other.NumberValue())) : 1;
    if (op == BinaryOp::kAnd && otherKnown && o == 0) return other;
    if (op == BinaryOp::kOr && otherKnown && o == -1) return other;
    if (op == BinaryOp::kImp) {
      if (x.IsNull() && otherKnown && o == -1) return other;        // Null Imp True
      if (y.IsNull() && otherKnown && o == 0) return Variant::Boolean(true);  // False Imp Null
    }
    return Variant::Null();
  }
  const bool booleans = x.IsBoolean() && y.IsBoolean();
  // True is taken as -1, so bitwise operations on two Booleans give -1 or 0. True And 6 is -1 & 6,
  // which is Integer 6.
  const long long a = x.IsBoolean() ? (x.BooleanValue() ? -1 : 0) : static_cast<long long>(x.NumberValue());
  const long long b = y.IsBoolean() ? (y.BooleanValue() ? -1 : 0) : static_cast<long long>(y.NumberValue());
  long long r = 0;
  switch (op) {
    case BinaryOp::kAnd: r = a & b; break;
    case BinaryOp::kOr: r = a | b; break;
    case BinaryOp::kXor: r = a ^ b; break;
    case BinaryOp::kEqv: r = ~(a ^ b); break;
    // Imp is (Not a) Or b.
    default: r = (~a) | b; break;  // Imp
  }
  if (booleans) return Variant::Boolean(r != 0);
  // A Boolean counts as an Integer here. The result is an Integer when both operands rank at most
  // Integer, otherwise a Long.
  const int rank = std::max(x.IsBoolean() ? 2 : Rank(x), y.IsBoolean() ? 2 : Rank(y));
  if (rank <= 2) return Variant::Integer(static_cast<std::int16_t>(r));
  return Variant::Long(static_cast<std::int32_t>(r));
}

int CompareTexts(const std::string& a, const std::string& b, bool textCompare) {
  if (!textCompare) {
    const int c = a.compare(b);  // UTF-8 byte order is code point order
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Text compare lowercases code points before comparing. Both modes return -1, 0 or 1.
  const std::u32string x = LowerCase(ToCodePoints(a));
  const std::u32string y = LowerCase(ToCodePoints(b));
  const int c = x.compare(y);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Variant Comparison(BinaryOp op, const Variant& x, const Variant& y) {
  const auto c = CompareValues(x, y);
  // A Null operand makes every comparison Null.
  if (!c) return Variant::Null();
  switch (op) {
    case BinaryOp::kEqual: return Variant::Boolean(*c == 0);
    case BinaryOp::kNotEqual: return Variant::Boolean(*c != 0);
    case BinaryOp::kLess: return Variant::Boolean(*c < 0);
    case BinaryOp::kGreater: return Variant::Boolean(*c > 0);
    case BinaryOp::kLessEqual: return Variant::Boolean(*c <= 0);
    default: return Variant::Boolean(*c >= 0);
  }
}

Variant Identity(const Variant& x, const Variant& y) {
  // Both sides must be objects; equal object pointers mean the same object.
  if (!x.IsObject() || !y.IsObject()) throw RuntimeError(err::kObjectRequired);
  return Variant::Boolean(x.ObjectValue() == y.ObjectValue());
}

}  // namespace

std::optional<int> CompareValues(const Variant& a0, const Variant& b0, bool textCompare) {
  const Variant a = Scalar(a0);
  const Variant b = Scalar(b0);
  if (a.IsArray() || b.IsArray()) throw RuntimeError(err::kTypeMismatch);
  // nullopt tells the caller the result is Null.
  if (a.IsNull() || b.IsNull()) return std::nullopt;
  if (a.IsString() && b.IsString()) return CompareTexts(a.StringValue(), b.StringValue(), textCompare);
  if (a.IsString() || b.IsString()) {
    const Variant& other = a.IsString() ? b : a;
    // A text against Empty compares with "", so "" = Empty is True.
    if (other.IsEmpty()) {
      return CompareTexts(a.IsString() ? a.StringValue() : "", b.IsString() ? b.StringValue() : "", textCompare);
    }
    // 5 < "1" is True, because any number orders before any text.
    return a.IsString() ? 1 : -1;  // a number is less than a text
  }
  const Variant na = NumericValue(a);
  const Variant nb = NumericValue(b);
  // Amounts compare exactly (a double holds only 15 to 16 of their 19 digits) unless a Double
  // or a Date takes part.
  if ((na.IsCurrency() || nb.IsCurrency()) && Rank(na) <= 4 && Rank(nb) <= 4) {
    const std::int64_t x = ToCurrency(na);
    const std::int64_t y = ToCurrency(nb);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const double x = na.NumberValue();
  const double y = nb.NumberValue();
  return x < y ? -1 : (x > y ? 1 : 0);
}

Variant ApplyBinary(BinaryOp op, const Variant& a0, const Variant& b0) {
  // Is is checked before Scalar, so it compares its operands as they were given.
  if (op == BinaryOp::kIs) return Identity(a0, b0);
  const Variant a = Scalar(a0);
  const Variant b = Scalar(b0);
  if (a.IsArray() || b.IsArray()) throw RuntimeError(err::kTypeMismatch);
  switch (op) {
    case BinaryOp::kAdd: return Add(a, b);
    case BinaryOp::kConcat: return Concatenate(a, b);
    case BinaryOp::kEqual:
    case BinaryOp::kNotEqual:
    case BinaryOp::kLess:
    case BinaryOp::kGreater:
    case BinaryOp::kLessEqual:
    case BinaryOp::kGreaterEqual: return Comparison(op, a, b);
    case BinaryOp::kAnd:
    case BinaryOp::kOr:
    case BinaryOp::kXor:
    case BinaryOp::kEqv:
    case BinaryOp::kImp: return Logical(op, a, b);
    default: break;
  }
  if (a.IsNull() || b.IsNull()) {
    // Null propagates, but the operands must still be numbers.
    if (!a.IsNull()) NumericValue(a);
    if (!b.IsNull()) NumericValue(b);
    return Variant::Null();
  }
  const Variant x = NumericValue(a);
  const Variant y = NumericValue(b);
  switch (op) {
    case BinaryOp::kSubtract:
    case BinaryOp::kMultiply: return Arithmetic(op, x, y);
    case BinaryOp::kDivide: return Divide(x, y);
    case BinaryOp::kIntDivide:
    case BinaryOp::kMod: return IntegerOperation(op, x, y);
    // Any other operator reaching this point is evaluated as ^.
    default: return Power(x, y);
  }
}

Variant ApplyUnary(UnaryOp op, const Variant& a0) {
  const Variant a = Scalar(a0);
  if (a.IsArray()) throw RuntimeError(err::kTypeMismatch);
  // Null stays Null for Not, + and -.
  if (a.IsNull()) return a;
  if (op == UnaryOp::kNot) {
    const Variant x = LogicalOperand(a);
    // Not on a Boolean negates it. On a number it takes the bitwise complement: Not 0 is Integer
    // -1.
    if (x.IsBoolean()) return Variant::Boolean(!x.BooleanValue());
    const auto value = static_cast<long long>(x.NumberValue());
    return IntegralResult(~value, Rank(x));
  }
  const Variant n = NumericValue(a);
  // Unary plus turns Empty into Integer 0 and a text into its number. Any other value is returned
  // as it was.
  if (op == UnaryOp::kPlus) return a.IsEmpty() ? Variant::Integer(0) : (a.IsString() ? n : a);
  if (n.IsDate()) return DateResult(-n.NumberValue());
  if (n.IsCurrency()) return Variant::Currency(CurrencyNegate(n.CurrencyValue()));
  // Integral negation is raised to at least Integer: -(Byte 5) is Integer -5, and -(Integer
  // -32768) is Long 32768.
  if (Rank(n) <= 3) return IntegralResult(-static_cast<long long>(n.NumberValue()), std::max(2, Rank(n)));
  return DoubleResult(-n.NumberValue());
}

}  // namespace nimbra::script
