#pragma once
// Conversions between the object model's Variant and the plain-C nimbra_variant that crosses
// library boundaries (component libraries, the C interface, Python). The C form holds no
// objects and only one-dimensional arrays: a Variant that does not fit raises 13.
#include "objects/nimbra_objects.h"
#include "values/object.h"

namespace nimbra {

// A new C variant holding a copy of `value` (texts and arrays allocated with malloc).
// Raises 13 for objects and arrays of more than one dimension.
nimbra_variant ToCVariant(const Variant& value);
// The Variant of a C variant (copied). Raises 13 for an unknown type code.
Variant FromCVariant(const nimbra_variant& value);
// Frees what the C variant owns and makes it Empty.
void ClearCVariant(nimbra_variant& value);
// Replaces `target` by a copy of `value` (the old content is freed).
void AssignCVariant(nimbra_variant& target, const Variant& value);

// A malloc'ed copy of `text` (never nullptr unless memory runs out: throws std::bad_alloc).
char* CopyCText(std::string_view text);

// The C error record of `error` (texts malloc'ed) and back.
void FillErrorInfo(nimbra_error_info& info, const Error& error);
Error ErrorFromInfo(nimbra_error_info& info);  // frees the texts of `info`

}  // namespace nimbra
