/*
 * Builds a private world for a settings test and the helpers that let a test run as an ordinary
 * user. The constructor lays out home, app and tmp folders under a scratch root and points HOME,
 * XDG_CONFIG_HOME, TMPDIR, the spool folder, the application folder and the registry at them.
 * Static helpers write, read and probe files, and Log returns what the run log holds so far. For a
 * test run as root, RunAsOrdinaryUser forks a child that drops to the nobody ids and pipes back
 * the text its body returns. OpenPathForOthers and GiveToOrdinaryUser make paths reachable by that
 * user first.
 */
#include "settings_test_env_support.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "settings/folders.h"
#include "settings/log.h"
#include "tests/support/other_user.h"

namespace nimbra::test {

namespace fs = std::filesystem;

SettingsTestEnvironment::SettingsTestEnvironment() {
  root_ = scratch_.Path();
  home_ = root_ + "/home";
  appFolder_ = root_ + "/app";
  fs::create_directories(home_);
  fs::create_directories(appFolder_);
  // TMPDIR and the spool folder both point here, so the folder must exist before anything writes a
  // log or spool file.
  fs::create_directories(root_ + "/tmp");
  env_.Set("HOME", home_);
  env_.Set("XDG_CONFIG_HOME", home_ + "/.config");
  env_.Set("TMPDIR", root_ + "/tmp");
  env_.Set("NIMBRA_SPOOL_FOLDER", root_ + "/tmp");
  env_.Set("NIMBRA_APP_FOLDER", appFolder_);
  env_.Set("NIMBRA_REGISTRY", root_ + "/registry.reg");
  log_.SetSessionId("test");
}

SettingsTestEnvironment::~SettingsTestEnvironment() = default;

std::string SettingsTestEnvironment::DataFolder() const { return folders_.DataFolder(); }

void SettingsTestEnvironment::Write(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // The parent folders were already made, so this catches a failure to open or to write the file
  // itself; both raise the same exception.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string SettingsTestEnvironment::Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened contributes no characters, so Read returns an empty string
  // instead of throwing; Log checks Exists first anyway.
  text << in.rdbuf();
  return text.str();
}

bool SettingsTestEnvironment::Exists(const std::string& path) {
  // The error_code overload turns an unreachable path, such as one below a folder without search
  // permission, into false instead of an exception.
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string SettingsTestEnvironment::Log() {
  const std::string file = log_.FileName();
  return Exists(file) ? Read(file) : std::string();
}

bool RunningAsRoot() { return ::geteuid() == 0; }

}  // namespace nimbra::test

namespace nimbra::test {
std::optional<std::string> RunAsOrdinaryUser(const std::function<std::string()>& body) {
  // Not root: the body runs here, so its side effects stay in this process and its exceptions
  // reach the caller.
  if (!RunningAsRoot()) return body();
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(pipeFds[0]);
    std::string out;
    // setgroups and setgid need root, so they run before setuid gives it up. Exit code 3 makes the
    // parent return nullopt.
    const auto [uid, gid] = test_support::NobodyIds();
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
      ::_exit(3);
    }
    // Catching everything makes sure the forked copy reaches _exit and never unwinds into the test
    // framework's state.
    try {
      out = body();
    } catch (...) {
      out = "unexpected exception";
    }
    const char* p = out.data();
    std::size_t left = out.size();
    // Loops over partial writes. A failed write stops early, and the parent then sees a shortened
    // text with exit status 0.
    while (left > 0) {
      const ssize_t n = ::write(pipeFds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  // The parent closed its write end above. Read therefore reaches end of file once the child
  // exits; with that end still open it would block for ever.
  std::string result;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) result.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A nonzero exit, including 3 from a failed user switch, or death by a signal, gives nullopt.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return result;
}

void OpenPathForOthers(const std::string& root, const std::string& path) {
  fs::path p = path;
  const fs::path top = root;
  while (true) {
    std::error_code ec;
    // Adds read and execute for group and others and keeps every other bit; errors are ignored so
    // that one folder that cannot be changed does not stop the climb.
    fs::permissions(p, fs::perms::others_read | fs::perms::others_exec | fs::perms::group_read |
                           fs::perms::group_exec,
                    fs::perm_options::add, ec);
    // With root /r and path /r/home/.config/d, the loop opens d, .config, home and /r, then stops.
    // A path outside root climbs until it reaches the filesystem root.
    if (p == top || !p.has_parent_path() || p == p.parent_path()) break;
    p = p.parent_path();
  }
}

void GiveToOrdinaryUser(const std::string& folder) {
  if (RunningAsRoot()) {
    const auto [uid, gid] = test_support::NobodyIds();
    // This only happens as root; otherwise the body runs as the current user and no change of
    // owner is possible or needed.
    if (::chown(folder.c_str(), uid, gid) != 0) throw std::runtime_error("chown failed");
  }
}

}  // namespace nimbra::test
