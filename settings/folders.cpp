#include "settings/folders.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/private_folder.h"
#include "platform/registry.h"
#include "platform/system_info.h"
#include "platform/text.h"

namespace nimbra {
namespace {

constexpr std::string_view kCompanyName = "Varnell inc.";
constexpr std::string_view kProductFolderName = "PDF Printer";

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string WithoutOneTrailingSlash(std::string_view path) {
  if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

// The nine characters a file name cannot hold become "_". Unlike the file-name encoder, a
// trailing "." is kept: the company name ends with one, and the monitor's work area names the
// folder "Varnell inc." literally; both must be the same folder.
std::string CleanFolderName(std::string_view name) {
  static constexpr std::string_view kForbidden = "\\/:*?\"<>|";
  std::string cleaned(name);
  for (char& c : cleaned) {
    if (kForbidden.find(c) != std::string_view::npos) c = '_';
  }
  return cleaned;
}

std::string HomeOf(uid_t uid) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found && pw.pw_dir) {
    return pw.pw_dir;
  }
  return {};
}

// --- XDG user dirs -----------------------------------------------------------------------

// The value of XDG_<name>_DIR in user-dirs.dirs, as the shell would read the line
// XDG_<name>_DIR="$HOME/Folder": only "$HOME/..." and absolute paths are valid there.
std::optional<std::string> UserDirsValue(const std::string& configHome, const std::string& home,
                                         std::string_view name) {
  std::string text;
  try {
    std::string path = configHome + "/user-dirs.dirs";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    text = ReadTextFile(path);
  } catch (const Error&) {
    return std::nullopt;
  }
  const std::string wanted = "XDG_" + std::string(name) + "_DIR=";
  std::optional<std::string> result;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    // Only the leading blanks and tabs go: at the end a blank may be an escaped part of the value.
    line.remove_prefix(static_cast<std::size_t>(TrimSpacesAndTabs(line).data() - line.data()));
    if (line.substr(0, wanted.size()) != wanted) continue;
    std::string_view raw = line.substr(wanted.size());
    std::string value;
    bool quoted = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      char c = raw[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (c == '\\' && i + 1 < raw.size()) {
        value += raw[++i];
      } else if (!quoted && (c == ' ' || c == '\t' || c == '#')) {
        break;
      } else {
        value += c;
      }
    }
    if (value.rfind("$HOME", 0) == 0) {
      value = home + value.substr(5);
    } else if (value.empty() || value.front() != '/') {
      continue;
    }
    result = WithoutOneTrailingSlash(value);  // the last assignment wins, as in the shell
  }
  return result;
}

std::string XdgConfigHome(const std::string& home) {
  std::string config = Env("XDG_CONFIG_HOME");
  if (!config.empty() && config.front() == '/') return WithoutOneTrailingSlash(config);
  return home.empty() ? std::string() : home + "/.config";
}

// The environment's HOME only: a process without one (a service) has no per-user folders here,
// and its lookups go on to the registry and the application folder.
std::string CurrentHome() { return Env("HOME"); }

std::string XdgUserDir(std::string_view name, std::string_view fallbackBelowHome) {
  const std::string home = CurrentHome();
  if (auto value = UserDirsValue(XdgConfigHome(home), home, name)) return *value;
  if (home.empty()) return {};
  return WithoutOneTrailingSlash(home) + std::string(fallbackBelowHome);
}

}  // namespace

std::string CompanyName() { return std::string(kCompanyName); }
std::string ProductFolderName() { return std::string(kProductFolderName); }

std::string WithFolderSuffix(std::string_view base) {
  if (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base) + "/" + CleanFolderName(kCompanyName) + "/" +
         CleanFolderName(kProductFolderName);
}

std::string SettingsRegistryValue(std::string_view name) {
  std::string path = std::string(kSettingsRegistryKey) + "\\" + std::string(name);
  return RegistryRead(path, true).value_or(std::string());
}

bool EnsureFolder(const std::string& path, bool create) {
  if (path.empty()) return false;
  if (IsFolder(path)) return true;
  if (create) MkDirRecurse(path);
  return IsFolder(path);
}

std::string Folders::DataFolder() {
  std::lock_guard lock(mutex_);
  // An empty result is not kept: a later call tries again (a folder may have become available).
  if (!dataFolder_.empty()) return dataFolder_;

  const std::string home = CurrentHome();
  std::vector<std::string> candidates;
  if (std::string config = XdgConfigHome(home); !config.empty()) {
    candidates.push_back(WithFolderSuffix(config));
  }
  if (!home.empty()) candidates.push_back(WithFolderSuffix(home));
  if (std::string fixed = SettingsRegistryValue(reg::kUserData); !fixed.empty()) {
    candidates.push_back(WithoutOneTrailingSlash(fixed));
  }
  candidates.push_back(ProgramFolder() + "/data");

  for (const auto& candidate : candidates) {
    if (EnsureFolder(candidate, true)) {
      dataFolder_ = candidate;
      break;
    }
  }
  return dataFolder_;
}

UserIdentity CurrentUserIdentity() {
  UserIdentity user;
  user.uid = ::getuid();
  user.gid = ::getgid();
  user.home = CurrentHome();
  if (user.home.empty()) user.home = HomeOf(user.uid);
  return user;
}

std::optional<UserIdentity> UserIdentityForName(std::string_view userName) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  std::string name(userName);
  if (name.empty() || ::getpwnam_r(name.c_str(), &pw, buffer.data(), buffer.size(), &found) != 0 ||
      !found) {
    return std::nullopt;
  }
  UserIdentity user;
  user.uid = pw.pw_uid;
  user.gid = pw.pw_gid;
  user.home = pw.pw_dir ? pw.pw_dir : "";
  return user;
}

std::string SpoolFolder() {
  std::string folder = Env("NIMBRA_SPOOL_FOLDER");
  if (folder.empty() || folder.front() != '/') folder = std::string(kDefaultSpoolFolder);
  return WithoutOneTrailingSlash(folder);
}

std::string UserTempFolderFor(const UserIdentity& user) {
  try {
    FolderHandle spool = OpenTrustedFolder(SpoolFolder(), user.uid);
    return OpenPrivateFolderAt(spool, std::to_string(user.uid), user.uid, user.gid, true).Path();
  } catch (const Error& e) {
    throw Error(e.Number(),
                "The work area of user " + std::to_string(user.uid) + " is not available. " +
                    e.Description(),
                e.Source() + "::UserTempFolder");
  }
}

std::string Folders::UserTempFolder() {
  std::lock_guard lock(mutex_);
  if (tempFolder_.empty()) {
    try {
      tempFolder_ = UserTempFolderFor(CurrentUserIdentity());
      tempFolderProblem_.clear();
    } catch (const Error& e) {
      tempFolderProblem_ = e.Description();
    }
  }
  return tempFolder_;
}

std::string Folders::UserTempFolderProblem() {
  std::lock_guard lock(mutex_);
  return tempFolderProblem_;
}

#if defined(__SANITIZE_ADDRESS__)
// fontconfig (2.14) loses a few bytes while it parses its configuration files, once per process;
// the leak checker of sanitizer builds must not blame every program that asks for font folders.
// Weak, so a program's own list of suppressions takes precedence.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif

std::vector<std::string> FontFolders() {
  std::vector<std::string> folders;
  FcStrList* list = ::FcConfigGetFontDirs(nullptr);
  if (!list) return folders;
  while (FcChar8* dir = ::FcStrListNext(list)) {
    std::string folder = WithoutOneTrailingSlash(reinterpret_cast<const char*>(dir));
    if (IsFolder(folder)) folders.push_back(folder);
  }
  ::FcStrListDone(list);
  return folders;
}

std::string FontsFolder() {
  std::vector<std::string> folders = FontFolders();
  return folders.empty() ? std::string() : folders.front();
}

std::optional<RemoteJobUser> RemoteJobUserFromEnvironment() {
  RemoteJobUser remote;
  remote.name = Env(std::string(kRemoteUserVariable).c_str());
  remote.folder = WithoutOneTrailingSlash(Env(std::string(kRemoteFolderVariable).c_str()));
  if (remote.name.empty() || remote.folder.size() < 2 || remote.folder.front() != '/') {
    return std::nullopt;
  }
  remote.folderName = FileNameOf(remote.folder);
  return remote;
}

std::string SpecialFolder(int id) {
  if (id == kDesktop || id == kDocuments) {
    if (std::optional<RemoteJobUser> remote = RemoteJobUserFromEnvironment()) return remote->folder;
  }
  switch (id) {
    case kDesktop: {
      // A user without a desktop folder (a fresh account, a server) still gets the default
      // output "<desktop>/<title>.pdf" delivered: into the home folder.
      std::string desktop = XdgUserDir("DESKTOP", "/Desktop");
      if (desktop.empty() || IsFolder(desktop)) return desktop;
      const std::string home = CurrentHome();
      return home.empty() ? desktop : WithoutOneTrailingSlash(home);
    }
    case kDocuments:
      return XdgUserDir("DOCUMENTS", "");
    case kFonts:
      return FontsFolder();
    default:
      return {};
  }
}

}  // namespace nimbra
