/*
 * Converts values between Variant and nimbra_variant and carries error records both ways.
 * ToCVariant and its array helper allocate with malloc and calloc, and ClearCVariant frees that
 * same tree recursively and leaves the variant Empty. FromCVariant only reads its input, so each C
 * variant made here needs exactly one ClearCVariant. Integer types travel as long long and are
 * range-checked on the way back.
 */
#include "objects/variant_bridge.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace nimbra {
namespace {

nimbra_array* ToCArray(const VariantArray& array) {
  // Only one dimension fits the C form; an array with no dimensions gets lower bound 0 below.
  if (array.Dimensions() > 1) throw RuntimeError(err::kTypeMismatch, "array of several dimensions");
  // calloc leaves count at 0 and items null, so an empty array returns with no items buffer, and a
  // partly filled one can be freed by ClearCVariant.
  auto* out = static_cast<nimbra_array*>(std::calloc(1, sizeof(nimbra_array)));
  if (!out) throw std::bad_alloc();
  const auto& elements = array.Elements();
  out->lower = array.Dimensions() == 1 ? array.BoundOf(0).lower : 0;
  if (elements.empty()) return out;
  out->items = static_cast<nimbra_variant*>(std::calloc(elements.size(), sizeof(nimbra_variant)));
  if (!out->items) {
    std::free(out);
    throw std::bad_alloc();
  }
  try {
    // Since C++17 the right side of an assignment is evaluated first, so count grows only after an
    // element has converted. On a throw, clearing a temporary array variant frees exactly the
    // converted elements, the items buffer and the array.
    for (const Variant& element : elements) out->items[out->count++] = ToCVariant(element);
  } catch (...) {
    nimbra_variant holder{};
    holder.type = NIMBRA_ARRAY;
    holder.value.array = out;
    ClearCVariant(holder);
    throw;
  }
  return out;
}

Variant FromCArray(const nimbra_array* array) {
  if (!array) throw RuntimeError(err::kTypeMismatch, "array without content");
  const long count = static_cast<long>(array->count);
  auto out = std::make_shared<VariantArray>(
      std::vector<VariantArray::Bound>{{array->lower, array->lower + count - 1}});
  for (std::size_t i = 0; i < array->count; ++i) out->Elements()[i] = FromCVariant(array->items[i]);
  return Variant::Array(out);
}

}  // namespace

char* CopyCText(std::string_view text) {
  // One extra byte holds the terminating NUL; an empty text gives a one-byte buffer.
  auto* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (!out) throw std::bad_alloc();
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return out;
}

nimbra_variant ToCVariant(const Variant& value) {
  // All zero is Empty, so kEmpty needs no assignment.
  nimbra_variant out{};
  switch (value.Type()) {
    case VariantType::kEmpty:
      break;
    case VariantType::kNull:
      out.type = NIMBRA_NULL;
      break;
    case VariantType::kBoolean:
      out.type = NIMBRA_BOOLEAN;
      out.value.boolean = value.BooleanValue() ? 1 : 0;
      break;
    case VariantType::kByte:
      out.type = NIMBRA_BYTE;
      out.value.integer = static_cast<long long>(value.NumberValue());
      break;
    case VariantType::kInteger:
      out.type = NIMBRA_INTEGER;
      out.value.integer = static_cast<long long>(value.NumberValue());
      break;
    case VariantType::kLong:
      out.type = NIMBRA_LONG;
      out.value.integer = static_cast<long long>(value.NumberValue());
      break;
    case VariantType::kDouble:
    case VariantType::kCurrency:  // the C form has no fixed-point type: an amount goes as a double
      out.type = NIMBRA_DOUBLE;
      out.value.number = value.NumberValue();
      break;
    case VariantType::kDate:
      out.type = NIMBRA_DATE;
      out.value.number = value.NumberValue();
      break;
    case VariantType::kString:
      out.type = NIMBRA_STRING;
      out.value.string = CopyCText(value.StringValue());
      break;
    case VariantType::kArray:
      out.type = NIMBRA_ARRAY;
      out.value.array = ToCArray(*value.ArrayValue());
      break;
    case VariantType::kObject:
      throw RuntimeError(err::kTypeMismatch, "objects cannot be passed here");
  }
  return out;
}

Variant FromCVariant(const nimbra_variant& value) {
  switch (value.type) {
    case NIMBRA_EMPTY:
      return Variant();
    case NIMBRA_NULL:
      return Variant::Null();
    case NIMBRA_BOOLEAN:
      return Variant::Boolean(value.value.boolean != 0);
    case NIMBRA_BYTE:
      // Each integer type is checked against its own range before narrowing: a Byte of 256 or an
      // Integer of 40000 raises the overflow error instead of wrapping.
      if (value.value.integer < 0 || value.value.integer > 255) throw RuntimeError(err::kOverflow);
      return Variant::Byte(static_cast<std::uint8_t>(value.value.integer));
    case NIMBRA_INTEGER:
      if (value.value.integer < INT16_MIN || value.value.integer > INT16_MAX) {
        throw RuntimeError(err::kOverflow);
      }
      return Variant::Integer(static_cast<std::int16_t>(value.value.integer));
    case NIMBRA_LONG:
      if (value.value.integer < INT32_MIN || value.value.integer > INT32_MAX) {
        throw RuntimeError(err::kOverflow);
      }
      return Variant::Long(static_cast<std::int32_t>(value.value.integer));
    case NIMBRA_DOUBLE:
      return Variant::Double(value.value.number);
    case NIMBRA_DATE:
      return Variant::Date(value.value.number);
    case NIMBRA_STRING:
      return Variant::String(value.value.string ? value.value.string : "");
    case NIMBRA_ARRAY:
      return FromCArray(value.value.array);
    default:
      throw RuntimeError(err::kTypeMismatch, "variant type " + std::to_string(value.type));
  }
}

void ClearCVariant(nimbra_variant& value) {
  // Only strings and arrays own memory; free accepts a null string pointer.
  if (value.type == NIMBRA_STRING) {
    std::free(value.value.string);
  } else if (value.type == NIMBRA_ARRAY && value.value.array) {
    nimbra_array* array = value.value.array;
    for (std::size_t i = 0; i < array->count; ++i) ClearCVariant(array->items[i]);
    std::free(array->items);
    std::free(array);
  }
  // Resetting to all zero makes the variant Empty, so clearing it again frees nothing twice.
  value = nimbra_variant{};
}

void AssignCVariant(nimbra_variant& target, const Variant& value) {
  // Converting before clearing leaves target unchanged when the conversion throws.
  nimbra_variant fresh = ToCVariant(value);
  ClearCVariant(target);
  target = fresh;
}

void FillErrorInfo(nimbra_error_info& info, const Error& error) {
  info.number = error.Number();
  info.description = CopyCText(error.Description());
  info.source = CopyCText(error.Source());
}

Error ErrorFromInfo(nimbra_error_info& info) {
  // The texts are copied into the Error before they are freed, and info is zeroed so that a second
  // call frees nothing twice.
  Error error(info.number, info.description ? info.description : "",
              info.source ? info.source : "");
  std::free(info.description);
  std::free(info.source);
  info = nimbra_error_info{};
  return error;
}

}  // namespace nimbra
