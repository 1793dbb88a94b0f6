#include "tests/support/installed_gui.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace nimbra::test_support {

bool InstallGui(const std::string& appFolder) {
  namespace fs = std::filesystem;
  const fs::path ui = fs::path(NIMBRA_BINARY_DIR) / "gui" / "ui";
  std::error_code ec;
  fs::create_directories(appFolder, ec);
  if (ec || ::chmod(appFolder.c_str(), 0755) != 0) return false;
  for (const char* name : {"gui", "nimbra-desktop.so"}) {
    const fs::path copy = fs::path(appFolder) / name;
    fs::copy_file(ui / name, copy, fs::copy_options::overwrite_existing, ec);
    if (ec || ::chmod(copy.c_str(), 0755) != 0) return false;
  }
  // The PDF/A definition lies beside gui as installed; gui would otherwise read the checkout's,
  // which the job's user may not reach.
  const fs::path definition = fs::path(appFolder) / "PDFA_def.ps";
  fs::copy_file(fs::path(NIMBRA_SOURCE_DIR) / "data" / "PDFA_def.ps", definition,
                fs::copy_options::overwrite_existing, ec);
  return !ec && ::chmod(definition.c_str(), 0644) == 0;
}

}  // namespace nimbra::test_support
