/*
 * Implements the helpers declared for the monitor tests: a scratch folder under /tmp removed with
 * its content, environment variables set for a scope and put back afterwards, a test registry that
 * points the registry file, event folder and spool folder into the scratch folder, throwaway user
 * accounts, a recording gui script, and small file and shell helpers. TestRegistry is built from a
 * ScratchFolder and ScopedEnv members, so the scratch folder must outlive it. Its Set methods
 * write with RegistryWriteValue into whatever file NIMBRA_REGISTRY names at that moment. TestUser
 * works only as root and retries useradd and userdel, because parallel test programs compete for
 * the account files.
 */
#include "tests/monitor/monitor_support.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/registry.h"
#include "settings/folders.h"
#include "monitor/monitor.h"

namespace nimbra::test {

ScratchFolder::ScratchFolder() {
  char pattern[] = "/tmp/nimbra-monitor-test-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so pattern holds the created path afterwards; a failure
  // throws, so no test runs without its folder.
  if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  ::chmod(path_.c_str(), 0755);
}

ScratchFolder::~ScratchFolder() {
  // Errors are swallowed because a destructor must not throw; a folder that cannot be fully
  // removed does not change the test's result.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // The old value is copied before setenv can replace it, so the destructor can restore it; a
  // variable that was unset leaves old_ empty and is unset again on exit.
  if (const char* old = std::getenv(name)) old_ = old;
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

// Members are built in declaration order (registry_, eventFolder_, spoolFolder_, spool_), which
// lets spool_ take spoolFolder_'s string; the chmod sets 0755 even where the umask narrowed
// mkdir's mode.
TestRegistry::TestRegistry(const ScratchFolder& scratch)
    : registry_("NIMBRA_REGISTRY", (scratch / "registry.reg").c_str()),
      eventFolder_("NIMBRA_EVENT_FOLDER", (scratch / "event").c_str()),
      spoolFolder_(scratch / "spool"),
      spool_("NIMBRA_SPOOL_FOLDER", spoolFolder_.c_str()) {
  ::mkdir(spoolFolder_.c_str(), 0755);
  ::chmod(spoolFolder_.c_str(), 0755);
}

void TestRegistry::SetAppFolder(const std::string& folder) {
  RegistryWriteValue(kSettingsRegistryKey, "AppFolder", folder);
}

void TestRegistry::SetLogFolder(const std::string& folder) {
  RegistryWriteValue(kSettingsRegistryKey, "LogFolder", folder);
}

void TestRegistry::SetPorts(const std::vector<std::string>& numberedValues) {
  // Values are numbered from 1 under HKLM plus the ports root: {"A", "B"} writes "1" = A and "2" =
  // B, and leaves any value above the vector's size as it was.
  const std::string key = std::string("HKLM\\") + kPortsRegistryRoot;
  for (std::size_t i = 0; i < numberedValues.size(); ++i) {
    RegistryWriteValue(key, std::to_string(i + 1), numberedValues[i]);
  }
}

void TestRegistry::SetRemoteJobs(const std::string& jobs, const std::string& account,
                                 const std::string& folder) {
  RegistryWriteValue(kSettingsRegistryKey, "RemoteJobs", jobs);
  RegistryWriteValue(kSettingsRegistryKey, "RemoteAccount", account);
  RegistryWriteValue(kSettingsRegistryKey, "RemoteFolder", folder);
}

std::optional<std::string> TestRegistry::Port(int number) const {
  return RegistryRead(std::string("HKLM\\") + kPortsRegistryRoot + "\\" + std::to_string(number));
}

bool IsRoot() { return ::geteuid() == 0; }

TestUser::TestUser(const std::string& stem, bool system) {
  // Without root the name stays empty and account_ unset, so Ok() is false and the destructor does
  // nothing.
  if (!IsRoot()) return;
  // Unique per process: the test cases run as separate processes, possibly in parallel.
  name_ = "nimbra-" + stem + "-" + std::to_string(::getpid() % 100000);
  // Any account already under this name is removed first, so useradd starts from nothing; its
  // output and failure are ignored.
  Shell("userdel -r -f " + name_ + " >/dev/null 2>&1");
  // Test programs run in parallel: useradd and userdel fail while another one holds the lock
  // of the account files, so they are tried again for a while.
  for (int attempt = 0; attempt < 100 && !account_; ++attempt) {
    // A failed useradd waits 100 ms; the lookup runs on every attempt, so the loop ends as soon as
    // the account exists, whatever useradd reported.
    if (Shell(std::string("useradd -m ") + (system ? "-r " : "") + "-s /bin/sh " + name_ +
              " >/dev/null 2>&1") != 0) {
      ::usleep(100000);
    }
    account_ = LookupUserAccount(name_);
  }
}

namespace {

// Process ids of `uid`'s running processes.
std::vector<pid_t> ProcessesOf(uid_t uid) {
  std::vector<pid_t> pids;
  // A process counts as the user's when its /proc directory is owned by uid; an unreadable /proc
  // gives an empty list.
  if (DIR* dir = ::opendir("/proc")) {
    while (dirent* entry = ::readdir(dir)) {
      char* end = nullptr;
      long pid = std::strtol(entry->d_name, &end, 10);
      // strtol turns a name such as "self" into 0, rejected by pid <= 0, and a name such as "12x"
      // leaves end at 'x', rejected too.
      if (pid <= 0 || *end != '\0') continue;
      struct stat st {};
      if (::stat((std::string("/proc/") + entry->d_name).c_str(), &st) == 0 && st.st_uid == uid) {
        pids.push_back(static_cast<pid_t>(pid));
      }
    }
    ::closedir(dir);
  }
  return pids;
}

}  // namespace

TestUser::~TestUser() {
  if (account_) {
    // A gui the test started may still be finishing (clean-up after the PDF was delivered):
    // give it time, then end what is left of the test user's processes, one by one.
    for (int i = 0; i < 400 && !ProcessesOf(account_->uid).empty(); ++i) ::usleep(50000);
    // Reached after up to 400 × 50 ms = 20 s of waiting; the remaining processes are killed, then
    // up to 40 × 50 ms = 2 s more are allowed for them to vanish before userdel runs.
    for (pid_t pid : ProcessesOf(account_->uid)) ::kill(pid, SIGKILL);
    for (int i = 0; i < 40 && !ProcessesOf(account_->uid).empty(); ++i) ::usleep(50000);
  }
  // Repeats while the account still exists, up to 100 attempts 100 ms apart; an empty name (a test
  // not run as root) skips the loop.
  for (int attempt = 0; attempt < 100 && !name_.empty() && LookupUserAccount(name_); ++attempt) {
    if (Shell("userdel -r -f " + name_ + " >/dev/null 2>&1") != 0) ::usleep(100000);
  }
}

void WriteRecordingGui(const std::string& appFolder, const std::string& recordFolder,
                       int sleepSeconds) {
  ::mkdir(appFolder.c_str(), 0755);
  ::mkdir(recordFolder.c_str(), 0777);
  ::chmod(recordFolder.c_str(), 0777);
  std::ostringstream script;
  // The sed takes the path from an argument that begins with ps="...": for ps="/w/a_printer.ps"
  // followed by more text it copies /w/a_printer.ps and records that file's owner uid.
  script << "#!/bin/sh\n"
         << "r='" << recordFolder << "'\n"
         << "printf '%s' \"$1\" > \"$r/arg\"\n"
         << "printf '%s' \"$0\" > \"$r/prog\"\n"
         << "id -u > \"$r/uid\"\n"
         << "env > \"$r/env\"\n"
         << "pwd > \"$r/cwd\"\n"
         << "ps=$(printf '%s' \"$1\" | sed -n 's/^ps=\"\\([^\"]*\\)\".*/\\1/p')\n"
         << "if [ -n \"$ps\" ] && [ -f \"$ps\" ]; then cp \"$ps\" \"$r/ps.copy\";"
         << " stat -c %u \"$ps\" > \"$r/ps.owner\"; fi\n";
  // The pid is written before the sleep, so a test can find and signal the gui while it runs;
  // "done" is written last, so once it exists every other record is complete.
  if (sleepSeconds > 0) script << "echo $$ > \"$r/pid\"\nsleep " << sleepSeconds << "\n";
  script << ": > \"$r/done\"\n";
  const std::string path = appFolder + "/gui";
  WriteAll(path, script.str());
  ::chmod(path.c_str(), 0755);
}

// A file that cannot be opened yields an empty string, because nothing can be read from the
// stream.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteAll(const std::string& path, const std::string& content) {
  // An existing file is truncated first; a failure to open is silent.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link counts as existing, and OwnerOf
  // reports the link's own owner, or (uid_t)-1 when nothing is there.
  return ::lstat(path.c_str(), &st) == 0;
}

uid_t OwnerOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

std::vector<std::string> FilesEndingWith(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names;
  // Names come in readdir order, unsorted; an empty suffix matches every entry, "." and ".."
  // included; an unreadable folder gives an empty list.
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name.size() >= suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        names.push_back(name);
      }
    }
    ::closedir(dir);
  }
  return names;
}

int Shell(const std::string& command) {
  // std::system returns -1 when no shell can be started, and a command ended by a signal also maps
  // to -1; otherwise the exit code 0 to 255 is returned.
  int status = std::system(command.c_str());
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace nimbra::test
