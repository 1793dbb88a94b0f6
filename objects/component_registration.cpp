/*
 * Writes and deletes the HKEY_CLASSES_ROOT keys of one component class, and supplies the bodies of
 * a component library's exported entry points. RegisterServerEntry finds the library's own
 * absolute path with dladdr and hands it to RegisterComponentClass. Both server entries turn any
 * thrown error into a nonzero return code. GetClassObjectEntry gives out the factory only for the
 * component's own CLSID.
 */
#include "objects/component_registration.h"

#include <dlfcn.h>

#include <exception>

#include "platform/error.h"
#include "platform/files.h"
#include "values/object.h"
#include "platform/registry.h"

namespace nimbra {
namespace {

std::string ClassesRoot(std::string_view key) { return "HKEY_CLASSES_ROOT\\" + std::string(key); }

std::string Joined(std::string_view a, std::string_view b) {
  return std::string(a) + "\\" + std::string(b);
}

}  // namespace

void RegisterComponentClass(const ComponentClass& c, std::string_view libraryPath) {
  const std::string progIdKey = ClassesRoot(c.progId);
  RegistryWriteValue(progIdKey, "", c.className);
  RegistryWriteValue(Joined(progIdKey, "CLSID"), "", c.clsid);

  const std::string classKey = ClassesRoot(Joined("CLSID", c.clsid));
  RegistryWriteValue(classKey, "", c.className);
  RegistryWriteValue(Joined(classKey, "InprocServer32"), "", libraryPath);
  RegistryWriteValue(Joined(classKey, "InprocServer32"), "ThreadingModel", "Apartment");
  RegistryWriteValue(Joined(classKey, "ProgID"), "", c.progId);
  RegistryWriteValue(Joined(classKey, "TypeLib"), "", c.libid);
  RegistryWriteValue(Joined(classKey, "Version"), "", c.version);

  const std::string interfaceKey = ClassesRoot(Joined("Interface", c.iid));
  RegistryWriteValue(interfaceKey, "", c.interfaceName);
  RegistryWriteValue(Joined(interfaceKey, "TypeLib"), "", c.libid);
  RegistryWriteValue(Joined(interfaceKey, "TypeLib"), "Version", c.version);

  // The type library key is nested by version, so version "1.0" gives TypeLib\<LIBID>\1.0.
  RegistryWriteValue(ClassesRoot(Joined(Joined("TypeLib", c.libid), c.version)), "",
                     c.typeLibraryName);
}

void UnregisterComponentClass(const ComponentClass& c) {
  RegistryDeleteKey(ClassesRoot(c.progId));
  RegistryDeleteKey(ClassesRoot(Joined("CLSID", c.clsid)));
  RegistryDeleteKey(ClassesRoot(Joined("Interface", c.iid)));
  // The whole TypeLib\<LIBID> key goes, with every version key under it, not only the version that
  // registration wrote.
  RegistryDeleteKey(ClassesRoot(Joined("TypeLib", c.libid)));
}

std::string LibraryPathOf(const void* address) {
  Dl_info info{};
  // dladdr returns 0 when the address lies in no loaded object; a missing or empty file name
  // counts the same, which also keeps path.front() below off an empty string.
  if (::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) {
    throw Error(err::kGeneral, "The library of this code cannot be found.", "LibraryPathOf");
  }
  std::string path = info.dli_fname;
  // The name the library was loaded under may be relative: "lib/x.so" with CurrentFolder()
  // "/opt/app" becomes "/opt/app/lib/x.so".
  if (path.front() != '/') path = CurrentFolder() + "/" + path;
  return path;
}

bool SameClassId(std::string_view a, std::string_view b) { return MemberNameIs(a, b); }

long RegisterServerEntry(const ComponentClass& component, const void* addressInLibrary) {
  try {
    RegisterComponentClass(component, LibraryPathOf(addressInLibrary));
    return 0;
  } catch (const Error& e) {
    // An Error numbered 0, or any other std::exception, still reports a failure, because 0 would
    // tell the caller it succeeded.
    return e.Number() != 0 ? e.Number() : err::kGeneral;
  } catch (const std::exception&) {
    return err::kGeneral;
  }
}

long UnregisterServerEntry(const ComponentClass& component) {
  try {
    UnregisterComponentClass(component);
    return 0;
  } catch (const Error& e) {
    return e.Number() != 0 ? e.Number() : err::kGeneral;
  } catch (const std::exception&) {
    return err::kGeneral;
  }
}

long GetClassObjectEntry(const ComponentClass& component, const char* clsid,
                         const nimbra_class_factory* factory, const nimbra_class_factory** out) {
  // A null out pointer cannot be reset, so it is rejected first; after that *out is nulled, so
  // each later failure leaves the caller no stale factory.
  if (!out) return err::kInvalidProcedureCall;
  *out = nullptr;
  if (!clsid || !SameClassId(clsid, component.clsid)) return err::kClassNotRegistered;
  *out = factory;
  return 0;
}

}  // namespace nimbra
