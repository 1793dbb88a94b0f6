#include "gui/render/cache_file.h"

#include <stdlib.h>
#include <unistd.h>

#include "platform/files.h"

namespace nimbra {

std::optional<std::string> ReadCacheFile(const std::string& path) {
  try {
    if (!FileExists(path)) return std::nullopt;
    return ReadTextFile(path);
  } catch (...) {
    return std::nullopt;
  }
}

void WriteCacheFile(const std::string& path, const std::string& text) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
}

}  // namespace nimbra
