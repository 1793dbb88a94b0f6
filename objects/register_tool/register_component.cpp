// register-component [-u] <library>: runs the registration entry point of a component library
// (DllRegisterServer, or DllUnregisterServer with -u), which writes or removes the library's
// classes in the registry file. The installation runs it for every component it installs.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "objects/nimbra_objects.h"

int main(int argc, char** argv) {
  const bool unregister = argc == 3 && std::strcmp(argv[1], "-u") == 0;
  if (argc != 2 + (unregister ? 1 : 0)) {
    std::fprintf(stderr, "usage: register-component [-u] <library>\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  void* library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "Cannot load %s: %s\n", path, ::dlerror());
    return 1;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto function = reinterpret_cast<nimbra_register_function>(::dlsym(library, entry));
  if (!function) {
    std::fprintf(stderr, "%s has no entry point %s.\n", path, entry);
    return 1;
  }
  const long failed = function();
  if (failed != 0) {
    std::fprintf(stderr, "Error %ld: %s of %s failed.\n", failed, entry, path);
    return 1;
  }
  return 0;
}
