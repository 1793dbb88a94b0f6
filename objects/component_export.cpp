#include "objects/component_export.h"

#include <atomic>
#include <exception>
#include <new>
#include <type_traits>

#include "objects/variant_bridge.h"

namespace nimbra {
namespace {

std::atomic<long> liveObjects{0};

struct Held {
  ObjectPtr object;
  std::string className;
};

// Standard layout, so a pointer to `header` (all the object layer sees) is a pointer to it.
struct ExportedObject {
  nimbra_component_object header;
  Held* held;
};
static_assert(std::is_standard_layout_v<ExportedObject>);

ExportedObject* Self(nimbra_component_object* header) {
  return reinterpret_cast<ExportedObject*>(header);
}

// Runs `work`, turning whatever it throws into an error record.
template <typename Work>
long Guarded(nimbra_error_info* error, Work work) {
  try {
    work();
    return 0;
  } catch (const Error& e) {
    FillErrorInfo(*error, e);
  } catch (const std::bad_alloc&) {
    FillErrorInfo(*error, Error(7, "Out of memory"));
  } catch (const std::exception& e) {
    FillErrorInfo(*error, Error(err::kGeneral, e.what()));
  }
  return error->number != 0 ? error->number : err::kGeneral;
}

void Release(nimbra_component_object* self) {
  delete Self(self)->held;
  delete Self(self);
  --liveObjects;
}

const char* ClassNameOf(nimbra_component_object* self) { return Self(self)->held->className.c_str(); }

long Invoke(nimbra_component_object* self, const char* name, int kind, nimbra_variant* args,
            std::size_t count, nimbra_variant* result, nimbra_error_info* error) {
  return Guarded(error, [&] {
    std::vector<Variant> values;
    values.reserve(count);
    for (std::size_t i = 0; i < count; ++i) values.push_back(FromCVariant(args[i]));
    const InvokeKind how = kind == NIMBRA_PUT ? InvokeKind::kPut : InvokeKind::kCall;
    Variant value = Self(self)->held->object->Invoke(name ? name : "", how, values);
    // In/out arguments: every argument goes back, changed or not.
    for (std::size_t i = 0; i < count && i < values.size(); ++i) AssignCVariant(args[i], values[i]);
    AssignCVariant(*result, value);
  });
}

const nimbra_component_object_functions kFunctions = {Release, ClassNameOf, Invoke};

}  // namespace

long ExportNewObject(const std::function<ObjectPtr()>& make, nimbra_component_object** out,
                     nimbra_error_info* error) {
  *out = nullptr;
  return Guarded(error, [&] {
    auto held = std::make_unique<Held>();
    held->object = make();
    held->className = held->object->ClassName();
    auto* exported = new ExportedObject{{&kFunctions}, held.get()};
    held.release();
    *out = &exported->header;
    ++liveObjects;
  });
}

long LiveExportedObjects() { return liveObjects.load(); }

}  // namespace nimbra
