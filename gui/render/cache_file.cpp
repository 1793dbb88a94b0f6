#include "gui/render/cache_file.h"

#include "platform/atomic_replace.h"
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
  // A cache that cannot be written is only slower next time; but a part of one must never
  // stand under the name, so the file is whole on disk before it replaces the old one.
  AtomicReplaceRules rules;
  rules.mode = 0600;
  rules.modeIgnoresUmask = true;
  rules.sync = FileSync::kFile;
  try {
    ReplaceAtomically(path, text, rules);
  } catch (const Error&) {
  }
}

}  // namespace nimbra
