// gui: converts one captured print job, shows one message of the monitor, or (started by a
// person without a job) opens the options. Always ends with exit code 0: other programs learn a
// job's outcome from the status file, the follow-up programs and the log.
//
// When the environment names a display, gui opens its desktop module (next to the program) and
// the run happens there, with Qt. Without a display, or when the display cannot be opened or
// the module cannot be loaded, the job runs here, headless, and Qt is never loaded.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/driver/headless_user_interface.h"
#include "gui/driver/startup.h"
#include "gui/ui/desktop_module.h"
#include "script/vbscript_engine.h"

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The module next to this program, found through the kernel's link to the running file (never
// through the environment or the search path, which the user starting gui controls).
std::string DesktopModulePath() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string program(path, static_cast<size_t>(length));
  const size_t slash = program.rfind('/');
  if (slash == std::string::npos) return {};
  return program.substr(0, slash + 1) + nimbra::kDesktopModuleFile;
}

// Runs the run with the display through the module; false when that cannot be done.
bool RunOnDesktop(int argc, char** argv, const std::vector<std::string>& arguments) {
  if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) return false;
  const std::string module = DesktopModulePath();
  void* handle = module.empty() ? nullptr : ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr,
                 "gui: the desktop module cannot be loaded (%s); running without a display\n",
                 module.empty() ? "the program's folder is unknown" : ::dlerror());
    return false;
  }
  const auto run =
      reinterpret_cast<nimbra::DesktopRunFunction>(::dlsym(handle, nimbra::kDesktopModuleEntry));
  // The module stays loaded until the program ends: Qt's threads and handlers live in it.
  return run != nullptr && run(argc, argv, &arguments);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!RunOnDesktop(argc, argv, arguments)) {
      // Script macros ("<vbs:...>") run on the VBScript engine; settings/ only knows the
      // interface.
      nimbra::SetScriptEngineFactory([] { return nimbra::MakeVbScriptEngine(); });
      nimbra::HeadlessUserInterface ui;
      nimbra::RunGui(arguments, ui);
    }
  } catch (...) {
    // Startup reports every failure itself; only running out of memory while doing so ends here.
  }
  return 0;
}
