#pragma once
// The operators of script code on Variants, with the language's rules for Null, Empty, mixed
// types and the widening of integer results (Integer -> Long -> Double instead of overflow).
// Currency takes part as a fixed-point type: + - * with integral types and other amounts stay
// Currency (and overflow with 6), / gives a Double.
#include <optional>

#include "values/variant.h"
#include "script/ast.h"

namespace nimbra::script {

Variant ApplyBinary(BinaryOp op, const Variant& a, const Variant& b);
Variant ApplyUnary(UnaryOp op, const Variant& a);

// -1, 0 or 1 for a < b, a = b, a > b; nullopt when either is Null. Numbers compare as numbers,
// texts by character codes (or without regard to case with `textCompare`), a number is less
// than a text, and Empty is 0 beside a number and "" beside a text.
std::optional<int> CompareValues(const Variant& a, const Variant& b, bool textCompare = false);

}  // namespace nimbra::script
