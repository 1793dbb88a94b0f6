#include "gui/render/font_folder_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "gui/render/cache_file.h"
#include "platform/files.h"

namespace nimbra {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// "<path> <device> <inode> <size> <mtime>", or "<path> -" when there is nothing at the path.
std::string Identity(const std::string& path) {
  struct stat info {};
  std::ostringstream text;
  text << path;
  if (::stat(path.c_str(), &info) != 0) {
    text << " -";
  } else {
    text << ' ' << info.st_dev << ' ' << info.st_ino << ' ' << info.st_size << ' '
         << info.st_mtim.tv_sec << '.' << info.st_mtim.tv_nsec;
  }
  return text.str();
}

// What fontconfig's answer depends on besides the listed folders: its variables and the
// places it reads its configuration from (system, the user's, and the ones the variables name).
std::string Sources() {
  std::string text;
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
                           "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    text += std::string(name) + "=" + Variable(name) + "\n";
  }
  const std::string home = Variable("HOME");
  const std::string configHome =
      Variable("XDG_CONFIG_HOME").empty() ? home + "/.config" : Variable("XDG_CONFIG_HOME");
  std::vector<std::string> places = {"/etc/fonts",          "/etc/fonts/fonts.conf",
                                     "/etc/fonts/conf.d",   "/etc/fonts/local.conf",
                                     configHome + "/fontconfig",
                                     configHome + "/fontconfig/fonts.conf",
                                     configHome + "/fontconfig/conf.d",
                                     home + "/.fonts.conf", home + "/.fonts.conf.d"};
  if (!Variable("FONTCONFIG_FILE").empty()) places.push_back(Variable("FONTCONFIG_FILE"));
  if (!Variable("FONTCONFIG_PATH").empty()) {
    places.push_back(Variable("FONTCONFIG_PATH"));
    places.push_back(Variable("FONTCONFIG_PATH") + "/conf.d");
  }
  for (const std::string& place : places) text += Identity(place) + "\n";
  return text;
}

std::string CacheText(const std::string& sources, const std::vector<std::string>& folders) {
  std::string text = sources + "folders\n";
  for (const std::string& folder : folders) text += Identity(folder) + "\n";
  return text;
}

// The remembered folders when the cache file was made from the same sources and every folder
// is still as it was.
std::optional<std::vector<std::string>> ReadCache(const std::string& file,
                                                  const std::string& sources) {
  const std::optional<std::string> cached = ReadCacheFile(file);
  if (!cached) return std::nullopt;
  const std::string& text = *cached;
  const std::string head = sources + "folders\n";
  if (text.compare(0, head.size(), head) != 0) return std::nullopt;
  std::vector<std::string> folders;
  std::istringstream lines(text.substr(head.size()));
  for (std::string line; std::getline(lines, line);) {
    // The path is everything before the last four fields.
    std::size_t end = line.size();
    for (int field = 0; field < 4 && end != std::string::npos; ++field) {
      end = end == 0 ? std::string::npos : line.rfind(' ', end - 1);
    }
    if (end == std::string::npos || end == 0) return std::nullopt;
    folders.push_back(line.substr(0, end));
  }
  if (CacheText(sources, folders) != text) return std::nullopt;
  return folders;
}

}  // namespace

std::vector<std::string> CachedFontFolders(const std::string& cacheFolder,
                                           const std::function<std::vector<std::string>()>& ask) {
  if (cacheFolder.empty()) return ask();
  const std::string file = cacheFolder + "/" + kFontFolderCacheName;
  const std::string sources = Sources();
  if (std::optional<std::vector<std::string>> folders = ReadCache(file, sources)) return *folders;
  std::vector<std::string> folders = ask();
  WriteCacheFile(file, CacheText(sources, folders));
  return folders;
}

}  // namespace nimbra
