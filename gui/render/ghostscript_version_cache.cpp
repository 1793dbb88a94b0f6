#include "gui/render/ghostscript_version_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "gui/render/cache_file.h"
#include "platform/files.h"

namespace nimbra {
namespace {

// The program file as the cache knows it: its path and what changes when it is replaced.
std::optional<std::string> FileIdentity(const std::string& exePath) {
  struct stat info {};
  if (::stat(exePath.c_str(), &info) != 0) return std::nullopt;
  std::ostringstream identity;
  identity << exePath << '\n'
           << info.st_dev << ' ' << info.st_ino << ' ' << info.st_size << ' '
           << info.st_mtim.tv_sec << ' ' << info.st_mtim.tv_nsec << '\n';
  return identity.str();
}

// The cache file's text: the identity, then "<major>.<minor>" and a line break.
std::string CacheText(const std::string& identity, GhostscriptVersion version) {
  return identity + std::to_string(version.major) + "." + std::to_string(version.minor) + "\n";
}

std::optional<GhostscriptVersion> ReadCachedVersion(const std::string& file, const std::string& identity) {
  const std::optional<std::string> cached = ReadCacheFile(file);
  if (!cached) return std::nullopt;
  const std::string& text = *cached;
  if (text.size() <= identity.size() || text.compare(0, identity.size(), identity) != 0) {
    return std::nullopt;
  }
  const GhostscriptVersion version = ParseGhostscriptVersion(text.substr(identity.size()));
  // Only a version that was read is kept; an unknown one is asked again next time.
  if (version.major == 0 && version.minor == 0) return std::nullopt;
  if (CacheText(identity, version) != text) return std::nullopt;
  return version;
}

}  // namespace

GhostscriptVersion GhostscriptVersionCache::Version(
    const std::string& exePath, const std::string& cacheFolder,
    const std::function<GhostscriptVersion(const std::string&)>& ask) {
  const std::optional<std::string> identity = FileIdentity(exePath);
  if (!identity) return ask(exePath);
  if (remembered_ && remembered_->first == *identity) return remembered_->second;
  const std::string file =
      cacheFolder.empty() ? std::string() : cacheFolder + "/" + kGhostscriptVersionCacheName;
  std::optional<GhostscriptVersion> version;
  if (!file.empty()) version = ReadCachedVersion(file, *identity);
  if (!version) {
    version = ask(exePath);
    if (!file.empty() && (version->major != 0 || version->minor != 0)) {
      WriteCacheFile(file, CacheText(*identity, *version));
    }
  }
  remembered_.emplace(*identity, *version);
  return *version;
}

}  // namespace nimbra
