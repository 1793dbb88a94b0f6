// The C interface of the object layer (nimbra_objects.h): the shared library libnimbra-objects.
// Every function catches what the C++ layer throws and keeps it as the thread's last error.
#include "objects/nimbra_objects.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <exception>
#include <new>
#include <string>

#include "objects/object_factory.h"
#include "objects/variant_bridge.h"

struct nimbra_object {
  nimbra::ObjectPtr object;
};

namespace {

struct LastError {
  long number = 0;
  std::string description;
  std::string source;
};

thread_local LastError lastError;

long Fail(long number, std::string description, std::string source) {
  lastError = LastError{number, std::move(description), std::move(source)};
  return number;
}

template <typename Work>
long Guarded(const char* operation, Work work) {
  try {
    work();
    return 0;
  } catch (const nimbra::Error& e) {
    return Fail(e.Number(), e.Description(), e.Source());
  } catch (const std::bad_alloc&) {
    return Fail(7, "Out of memory", operation);
  } catch (const std::exception& e) {
    return Fail(nimbra::err::kGeneral, e.what(), operation);
  }
}

}  // namespace

extern "C" {

long nimbra_object_create(const char* progid, nimbra_object** object) {
  if (!object) return Fail(nimbra::err::kInvalidProcedureCall, "Invalid procedure call or argument", "nimbra_object_create");
  *object = nullptr;
  return Guarded("nimbra_object_create", [&] {
    auto made = std::make_unique<nimbra_object>();
    made->object = nimbra::CreateObject(progid ? progid : "");
    *object = made.release();
  });
}

long nimbra_object_invoke(nimbra_object* object, const char* name, int kind, nimbra_variant* args,
                          size_t count, nimbra_variant* result) {
  if (!object || !name || (count > 0 && !args)) {
    return Fail(nimbra::err::kInvalidProcedureCall, "Invalid procedure call or argument",
                "nimbra_object_invoke");
  }
  return Guarded("nimbra_object_invoke", [&] {
    std::vector<nimbra::Variant> values;
    values.reserve(count);
    for (size_t i = 0; i < count; ++i) values.push_back(nimbra::FromCVariant(args[i]));
    const auto how = kind == NIMBRA_PUT ? nimbra::InvokeKind::kPut : nimbra::InvokeKind::kCall;
    nimbra::Variant value = object->object->Invoke(name, how, values);
    for (size_t i = 0; i < count && i < values.size(); ++i) nimbra::AssignCVariant(args[i], values[i]);
    if (result) nimbra::AssignCVariant(*result, value);
  });
}

long nimbra_object_call(nimbra_object* object, const char* name, nimbra_variant* args,
                        size_t count, nimbra_variant* result) {
  return nimbra_object_invoke(object, name, NIMBRA_CALL, args, count, result);
}

void nimbra_object_release(nimbra_object* object) { delete object; }

long nimbra_error_number(void) { return lastError.number; }
const char* nimbra_error_description(void) { return lastError.description.c_str(); }
const char* nimbra_error_source(void) { return lastError.source.c_str(); }

void nimbra_variant_clear(nimbra_variant* variant) {
  if (variant) nimbra::ClearCVariant(*variant);
}

int nimbra_variant_set_string(nimbra_variant* variant, const char* utf8) {
  nimbra::ClearCVariant(*variant);
  char* copy = static_cast<char*>(std::malloc(std::strlen(utf8 ? utf8 : "") + 1));
  if (!copy) return -1;
  std::strcpy(copy, utf8 ? utf8 : "");
  variant->type = NIMBRA_STRING;
  variant->value.string = copy;
  return 0;
}

void nimbra_variant_set_boolean(nimbra_variant* variant, int value) {
  nimbra::ClearCVariant(*variant);
  variant->type = NIMBRA_BOOLEAN;
  variant->value.boolean = value ? 1 : 0;
}

void nimbra_variant_set_long(nimbra_variant* variant, long value) {
  nimbra::ClearCVariant(*variant);
  variant->type = NIMBRA_LONG;
  variant->value.integer = value;
}

void nimbra_variant_set_double(nimbra_variant* variant, double value) {
  nimbra::ClearCVariant(*variant);
  variant->type = NIMBRA_DOUBLE;
  variant->value.number = value;
}

}  // extern "C"
