#include "monitor/user_account.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "monitor/login_sessions.h"

namespace nimbra {
namespace {

thread_local std::optional<UserAccount> clientUser;
thread_local std::optional<RemoteDelivery> clientRemote;

std::optional<UserAccount> FromPasswd(const struct passwd& pw) {
  UserAccount user;
  user.name = pw.pw_name ? pw.pw_name : "";
  user.uid = pw.pw_uid;
  user.gid = pw.pw_gid;
  user.home = pw.pw_dir ? pw.pw_dir : "";
  user.shell = pw.pw_shell && *pw.pw_shell ? pw.pw_shell : "/bin/sh";
  return user;
}

// The thread's own credentials: the raw system calls change the calling thread only (the C
// library's wrappers would change every thread of the process).
long ThreadSetFsUid(uid_t uid) { return ::syscall(SYS_setfsuid, uid); }
long ThreadSetFsGid(gid_t gid) { return ::syscall(SYS_setfsgid, gid); }
long ThreadSetGroups(const std::vector<gid_t>& groups) {
  return ::syscall(SYS_setgroups, groups.size(), groups.data());
}

std::vector<gid_t> GroupsOf(const UserAccount& user) {
  int count = 32;
  std::vector<gid_t> groups(count);
  while (::getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) < 0) {
    groups.resize(count);
  }
  groups.resize(count);
  if (groups.empty()) groups.push_back(user.gid);
  return groups;
}

std::vector<std::string> ReadEnviron(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    if (end > start) entries.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

// True when the process runs with `uid` as its real, effective, saved and file-system user.
// The owner of /proc/<pid> is only the effective user: a set-user-id program that another user
// started (passwd waiting on its input) is root's there, while its environment is the other
// user's choice; such a process never speaks for `uid`.
bool RunsOnlyAs(const std::string& procFolder, uid_t uid) {
  std::ifstream in(procFolder + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Uid:", 0) != 0) continue;
    std::istringstream ids(line.substr(4));
    unsigned long id = 0;
    int count = 0;
    while (ids >> id) {
      if (id != uid) return false;
      ++count;
    }
    return count == 4;
  }
  return false;
}

bool OwnedFolder(const std::string& path, uid_t uid) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
}

bool OwnedSocket(const std::string& path, uid_t uid) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == uid;
}

}  // namespace

std::optional<UserAccount> LookupUserAccount(std::string_view name) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  std::string text(name);
  if (text.empty() || ::getpwnam_r(text.c_str(), &pw, buffer.data(), buffer.size(), &found) != 0 ||
      !found) {
    return std::nullopt;
  }
  return FromPasswd(pw);
}

UserAccount ProcessUserAccount() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found) {
    return *FromPasswd(pw);
  }
  UserAccount user;
  user.uid = ::getuid();
  user.gid = ::getgid();
  user.shell = "/bin/sh";
  if (const char* home = std::getenv("HOME")) user.home = home;
  return user;
}

UserAccount ClientUser() { return clientUser ? *clientUser : ProcessUserAccount(); }

std::optional<RemoteDelivery> ClientRemoteDelivery() { return clientRemote; }

ClientScope::ClientScope(UserAccount user, std::optional<RemoteDelivery> remote)
    : previous_(clientUser), previousRemote_(clientRemote) {
  clientUser = std::move(user);
  clientRemote = std::move(remote);
}
ClientScope::~ClientScope() {
  clientUser = previous_;
  clientRemote = previousRemote_;
}

ImpersonationScope::ImpersonationScope() {
  if (::geteuid() != 0) return;
  const UserAccount user = ClientUser();
  if (user.uid == 0) return;
  savedFsUid_ = static_cast<uid_t>(ThreadSetFsUid(static_cast<uid_t>(-1)));
  savedFsGid_ = static_cast<gid_t>(ThreadSetFsGid(static_cast<gid_t>(-1)));
  int count = ::getgroups(0, nullptr);
  if (count > 0) {
    savedGroups_.resize(count);
    count = ::getgroups(count, savedGroups_.data());
    savedGroups_.resize(count < 0 ? 0 : count);
  }
  switched_ = true;
  // Groups first, then gid, then uid: once the uid is the user's, the thread has lost the
  // file-system privileges it needs to change the others.
  ThreadSetGroups(GroupsOf(user));
  ThreadSetFsGid(user.gid);
  ThreadSetFsUid(user.uid);
  active_ = static_cast<uid_t>(ThreadSetFsUid(static_cast<uid_t>(-1))) == user.uid &&
            static_cast<gid_t>(ThreadSetFsGid(static_cast<gid_t>(-1))) == user.gid;
}

ImpersonationScope::~ImpersonationScope() {
  if (!switched_) return;
  ThreadSetFsUid(savedFsUid_);
  ThreadSetFsGid(savedFsGid_);
  ThreadSetGroups(savedGroups_);
}

std::vector<std::string> SessionEnvironment(uid_t uid, const std::string& procRoot,
                                            const std::string& loginState, std::string* source) {
  std::string found;  // how the session was found, for the log
  // The display and bus gui shows itself on, the person's language and formats (gui picks its
  // texts and shows dates and numbers by them), which desktop it is (Qt picks the desktop's own
  // file dialog by it), and XDG_CONFIG_HOME, which decides where the user's settings are: gui
  // must read them where the user's own programs (the settings tool, the options dialog) write
  // them.
  static const char* const kSessionNames[] = {
      "DISPLAY",     "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS",
      "XAUTHORITY",  "LANG",            "LANGUAGE",        "LC_ALL",
      "LC_MESSAGES", "LC_TIME",         "LC_NUMERIC",      "XDG_CURRENT_DESKTOP",
      "TMPDIR",      "XDG_CONFIG_HOME"};
  std::vector<long> pids;
  if (DIR* dir = ::opendir(procRoot.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      char* end = nullptr;
      long pid = std::strtol(entry->d_name, &end, 10);
      if (pid > 0 && end && *end == '\0') pids.push_back(pid);
    }
    ::closedir(dir);
  }
  std::sort(pids.begin(), pids.end());
  // Where logind records the user's sessions, the session is chosen there (the active graphical
  // one), and only processes that can belong to it speak for it: those in its own control group,
  // else those of the user's service manager, which belong to no session. Without logind's
  // record, the first of the user's processes that has a display.
  const std::optional<std::vector<LoginSession>> sessions = LoginSessionsOf(uid, loginState);
  std::optional<LoginSession> chosen;
  if (sessions) chosen = ChooseGraphicalSession(*sessions, uid, loginState);
  // Logged in, but not graphically (a text console, a remote shell): no display to offer.
  if (sessions && !chosen) found = "logind: no graphical session of the user";
  std::vector<std::string> result;
  auto take = [&](const std::vector<std::string>& environ) {
    for (const char* name : kSessionNames) {
      if (auto value = EnvironmentValue(environ, name)) {
        result.push_back(std::string(name) + "=" + *value);
      }
    }
  };
  if (!sessions || chosen) {
    std::optional<std::vector<std::string>> outside;  // a process of no session
    long outsidePid = 0;
    const std::string prefix =
        chosen ? "logind session " + chosen->id + (chosen->active ? " (active)" : " (inactive)")
               : std::string("process scan (no logind session of the user)");
    for (long pid : pids) {
      const std::string folder = procRoot + "/" + std::to_string(pid);
      if (!RunsOnlyAs(folder, uid)) continue;
      std::vector<std::string> environ = ReadEnviron(folder + "/environ");
      const auto display = EnvironmentValue(environ, "DISPLAY");
      if (!display && !EnvironmentValue(environ, "WAYLAND_DISPLAY")) continue;
      if (!chosen) {
        take(environ);
        found = prefix + ", environment of process " + std::to_string(pid);
        break;
      }
      const std::string session = SessionOfProcess(folder);
      if (session == chosen->id) {
        take(environ);
        found = prefix + ", environment of its process " + std::to_string(pid);
        break;
      }
      // An X11 session names its display: a process of no session on another display is not
      // this session's.
      if (session.empty() && !outside &&
          (chosen->display.empty() || (display && *display == chosen->display))) {
        outside = std::move(environ);
        outsidePid = pid;
      }
    }
    if (found.empty() && outside) {
      take(*outside);
      found = prefix + ", environment of the user's process " + std::to_string(outsidePid) +
              " outside any session";
    }
    if (chosen && !chosen->display.empty() && !EnvironmentValue(result, "DISPLAY") &&
        !EnvironmentValue(result, "WAYLAND_DISPLAY")) {
      result.push_back("DISPLAY=" + chosen->display);
      found = prefix + ", its display";
    }
    if (found.empty()) found = prefix + ", no process with a display";
  }
  if (source) *source = found;
  const std::string runtime = "/run/user/" + std::to_string(uid);
  if (!EnvironmentValue(result, "XDG_RUNTIME_DIR") && OwnedFolder(runtime, uid)) {
    result.push_back("XDG_RUNTIME_DIR=" + runtime);
  }
  if (!EnvironmentValue(result, "DBUS_SESSION_BUS_ADDRESS") &&
      OwnedSocket(runtime + "/bus", uid)) {
    result.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus");
  }
  return result;
}

std::vector<std::string> UserEnvironmentBlock(const UserAccount& user, bool withSession,
                                              std::string* sessionSource) {
  std::vector<std::string> block;
  block.push_back("HOME=" + user.home);
  block.push_back("USER=" + user.name);
  block.push_back("LOGNAME=" + user.name);
  block.push_back("SHELL=" + (user.shell.empty() ? std::string("/bin/sh") : user.shell));
  block.push_back(user.uid == 0 ? "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
                                : "PATH=/usr/local/bin:/usr/bin:/bin");
  std::vector<std::string> session;
  if (withSession) session = SessionEnvironment(user.uid, "/proc", "/run/systemd", sessionSource);
  if (!EnvironmentValue(session, "LANG")) block.push_back("LANG=C.UTF-8");
  block.insert(block.end(), session.begin(), session.end());
  return block;
}

std::optional<std::string> EnvironmentValue(const std::vector<std::string>& block,
                                            std::string_view name) {
  for (const std::string& entry : block) {
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

}  // namespace nimbra

namespace nimbra {

std::optional<std::string> LoginDefsValue(std::string_view key, const std::string& loginDefs) {
  std::ifstream file(loginDefs);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line);
    std::string name, value, rest;
    if (!(words >> name) || name != key) continue;
    if (!(words >> value)) return std::string();
    // A comment may follow; anything else makes the value one that is not guessed at.
    if (words >> rest && rest[0] != '#') return std::string();
    return value;
  }
  return std::nullopt;
}

mode_t LoginUmask(const std::string& loginDefs) {
  constexpr mode_t kUsual = 022;
  const std::optional<std::string> value = LoginDefsValue("UMASK", loginDefs);
  // A value that is not a plain octal mask is not guessed at.
  if (!value || value->empty() || value->size() > 4 ||
      value->find_first_not_of("01234567") != std::string::npos) {
    return kUsual;
  }
  return static_cast<mode_t>(std::stoul(*value, nullptr, 8)) & 0777;
}

}  // namespace nimbra
