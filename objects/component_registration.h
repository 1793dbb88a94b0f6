#pragma once
// The registry entries of a class of a component library, written by the library's
// DllRegisterServer and removed by its DllUnregisterServer (the installation runs them):
//
//   HKEY_CLASSES_ROOT\<ProgID>                          @ = class name
//   HKEY_CLASSES_ROOT\<ProgID>\CLSID                    @ = CLSID
//   HKEY_CLASSES_ROOT\CLSID\<CLSID>                     @ = class name
//   HKEY_CLASSES_ROOT\CLSID\<CLSID>\InprocServer32      @ = library path,
//                                                       "ThreadingModel" = "Apartment"
//   HKEY_CLASSES_ROOT\CLSID\<CLSID>\ProgID              @ = ProgID
//   HKEY_CLASSES_ROOT\CLSID\<CLSID>\TypeLib             @ = LIBID
//   HKEY_CLASSES_ROOT\CLSID\<CLSID>\Version             @ = version
//   HKEY_CLASSES_ROOT\Interface\<IID>                   @ = interface name
//   HKEY_CLASSES_ROOT\Interface\<IID>\TypeLib           @ = LIBID, "Version" = version
//   HKEY_CLASSES_ROOT\TypeLib\<LIBID>\<version>         @ = type library name
#include <string>
#include <string_view>

#include "objects/nimbra_objects.h"

namespace nimbra {

struct ComponentClass {
  std::string_view progId;
  std::string_view className;
  std::string_view clsid;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
  std::string_view interfaceName;
  std::string_view iid;
  std::string_view typeLibraryName;
  std::string_view libid;
  std::string_view version;  // "1.0"
};

// Writes the entries above; registry errors are thrown (nimbra::Error).
void RegisterComponentClass(const ComponentClass& component, std::string_view libraryPath);
// Removes exactly those keys (with their values); missing keys are not an error.
void UnregisterComponentClass(const ComponentClass& component);

// The absolute path of the loaded library that holds `address` (a function of that library),
// as it was loaded (a link in the path is kept, so an upgrade that moves the link target keeps
// the registration valid). Throws 1000 when the address belongs to no library.
std::string LibraryPathOf(const void* address);

// True when `a` and `b` name the same CLSID (GUIDs compare without regard to case).
bool SameClassId(std::string_view a, std::string_view b);

// The bodies of a component library's entry points for one class; errors become their numbers.
// DllRegisterServer: registers `component` with the path of the library holding
// `addressInLibrary`. DllGetClassObject: `factory` when `clsid` is the component's, else 429.
long RegisterServerEntry(const ComponentClass& component, const void* addressInLibrary);
long UnregisterServerEntry(const ComponentClass& component);
long GetClassObjectEntry(const ComponentClass& component, const char* clsid,
                         const nimbra_class_factory* factory, const nimbra_class_factory** out);

}  // namespace nimbra
