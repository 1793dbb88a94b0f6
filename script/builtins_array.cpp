// Array functions.
#include "script/builtins.h"
#include "script/coercion.h"
#include "script/unicode_text.h"

namespace nimbra::script {
namespace {

// The call's own argument list becomes the elements, indexed from 0.
Variant ArrayOf(std::vector<Variant>& a) { return Variant::Array(VariantArray::FromValues(a)); }

const VariantArray& ArrayArg(const Variant& v) {
  if (!v.IsArray()) throw RuntimeError(err::kTypeMismatch);
  return *v.ArrayValue();
}

Variant Bound(std::vector<Variant>& a, bool upper) {
  const VariantArray& array = ArrayArg(a[0]);
  // Script code counts dimensions from 1, so UBound(a, 2) reads BoundOf(1); a dimension past the
  // last one is caught by BoundOf.
  const long dimension = Given(a, 1) ? ToLong(a[1]) : 1;
  if (dimension < 1) throw RuntimeError(err::kSubscriptOutOfRange);
  const auto& bound = array.BoundOf(static_cast<std::size_t>(dimension - 1));
  return Variant::Long(static_cast<std::int32_t>(upper ? bound.upper : bound.lower));
}
Variant UBound(std::vector<Variant>& a) { return Bound(a, true); }
Variant LBound(std::vector<Variant>& a) { return Bound(a, false); }

// Filter(texts, match [, include [, compare]]): the elements that contain (or do not contain)
// `match`.
Variant Filter(std::vector<Variant>& a) {
  const VariantArray& array = ArrayArg(a[0]);
  if (array.Dimensions() != 1) throw RuntimeError(err::kTypeMismatch);
  const std::string match = ToText(a[1]);
  const bool include = Given(a, 2) ? ToBool(a[2]) : true;
  // Only a compare value of 1 selects case-insensitive matching; any other value compares bytes
  // exactly.
  const bool textCompare = Given(a, 3) && ToLong(a[3]) == 1;
  const std::string key = textCompare ? LowerCase(match) : match;
  std::vector<Variant> kept;
  for (const Variant& element : array.Elements()) {
    const std::string text = ToText(element);
    const bool contains = (textCompare ? LowerCase(text) : text).find(key) != std::string::npos;
    // Kept elements are stored as their text, so Filter(Array(1, 12), "1") gives the strings "1"
    // and "12".
    if (contains == include) kept.push_back(Variant::String(text));
  }
  return Variant::Array(VariantArray::FromValues(std::move(kept)));
}

}  // namespace

void AddArrayBuiltins(BuiltinTable& t) {
  // Array accepts from none up to 100000 arguments.
  t["array"] = {0, 100000, ArrayOf};
  t["ubound"] = {1, 2, UBound};
  t["lbound"] = {1, 2, LBound};
  t["filter"] = {2, 4, Filter};
}

}  // namespace nimbra::script
