#pragma once
// The four entry points of a component library with one class, defined in one line at global
// scope of the library:
//   NIMBRA_COMPONENT_ENTRY_POINTS(kMyClass, kMyFactory)
// where kMyClass is a nimbra::ComponentClass and kMyFactory a nimbra_class_factory (both with
// internal linkage is fine). The library itself must be built with hidden visibility so that
// only these four are exported.
#include "objects/component_export.h"
#include "objects/component_registration.h"

#define NIMBRA_COMPONENT_ENTRY_POINTS(componentClass, classFactory)                              \
  extern "C" {                                                                                   \
  NIMBRA_OBJECTS_API long DllGetClassObject(const char* clsid,                                   \
                                            const nimbra_class_factory** factory) {              \
    return nimbra::GetClassObjectEntry(componentClass, clsid, &classFactory, factory);           \
  }                                                                                              \
  NIMBRA_OBJECTS_API long DllRegisterServer(void) {                                              \
    return nimbra::RegisterServerEntry(componentClass,                                           \
                                       reinterpret_cast<void*>(&DllRegisterServer));             \
  }                                                                                              \
  NIMBRA_OBJECTS_API long DllUnregisterServer(void) {                                            \
    return nimbra::UnregisterServerEntry(componentClass);                                        \
  }                                                                                              \
  NIMBRA_OBJECTS_API long DllCanUnloadNow(void) {                                                \
    return nimbra::LiveExportedObjects() == 0 ? 0 : 1;                                           \
  }                                                                                              \
  }
