#include "monitor/launch.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "monitor/conversion_places.h"
#include "monitor/job_capture.h"
#include "monitor/message_box.h"
#include "monitor/monitor_log.h"
#include "monitor/user_account.h"
#include "settings/folders.h"
#include "settings/machine_limits.h"

namespace nimbra {
namespace {

constexpr const char* kRunCategory = "RunProcessAsUser";

void Progress(MonitorLog& log, const char* step) { log.Write(kRunCategory, "Impersonate", step); }

std::vector<char*> CStrings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child between fork and exec only system calls are made: the parent may have other
// threads, whose locks the child must not wait for.
[[noreturn]] void ChildFail(int errorPipe, int error) {
  ssize_t ignored = ::write(errorPipe, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

[[noreturn]] void StartChild(const char* program, char* const argv[], char* const envp[],
                             const char* folder, bool switchUser, const UserAccount& user,
                             const std::vector<gid_t>& groups, mode_t fileMask, int errorPipe) {
  // Signals as a fresh program expects them (CUPS blocks or ignores some in its backends).
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
  // No standard handles reach the new process, and no other descriptor of the backend does.
  int devNull = ::open("/dev/null", O_RDWR);
  if (devNull < 0) ChildFail(errorPipe, errno);
  for (int fd = 0; fd < 3; ++fd) {
    if (devNull != fd && ::dup2(devNull, fd) < 0) ChildFail(errorPipe, errno);
  }
  if (devNull > 2) ::close(devNull);
  if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < 4096; ++fd) {
      if (fd != errorPipe) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  if (switchUser) {
    if (::setgroups(groups.size(), groups.data()) != 0) ChildFail(errorPipe, errno);
    if (::setgid(user.gid) != 0) ChildFail(errorPipe, errno);
    if (::setuid(user.uid) != 0) ChildFail(errorPipe, errno);
    // There must be no way back to root.
    if (user.uid != 0 && (::setuid(0) == 0 || ::geteuid() == 0)) ChildFail(errorPipe, EPERM);
  }
  if (::chdir(folder) != 0 && ::chdir("/") != 0) ChildFail(errorPipe, errno);
  // The user's documents get the mode the user's own programs give them, not cupsd's 077.
  ::umask(fileMask);
  ::execve(program, argv, envp);
  ChildFail(errorPipe, errno);
}

// The root process that holds a conversion's place while gui runs, not waited for by anybody:
// it keeps nothing of the backend (no standard handle of CUPS's, no other descriptor) but the
// places and the error pipe, starts gui in a process group of its own, ends that group after
// `seconds` (while gui is not yet reaped, so the group's id cannot belong to anybody else), and
// ends itself when gui has ended, which frees the places.
[[noreturn]] void WatchChild(const char* program, char* const argv[], char* const envp[],
                             const char* folder, const UserAccount& user,
                             const std::vector<gid_t>& groups, mode_t fileMask, int errorPipe,
                             const std::vector<int>& keep, unsigned seconds) {
  int devNull = ::open("/dev/null", O_RDWR);
  if (devNull < 0) ChildFail(errorPipe, errno);
  for (int fd = 0; fd < 3; ++fd) {
    if (devNull != fd && ::dup2(devNull, fd) < 0) ChildFail(errorPipe, errno);
  }
  if (devNull > 2) ::close(devNull);
  for (int fd = 3; fd < 4096; ++fd) {
    bool kept = fd == errorPipe;
    for (int k : keep) kept = kept || fd == k;
    if (!kept) ::close(fd);
  }
  const pid_t gui = ::fork();
  if (gui < 0) ChildFail(errorPipe, errno);
  if (gui == 0) {
    ::setpgid(0, 0);
    StartChild(program, argv, envp, folder, true, user, groups, fileMask, errorPipe);
  }
  ::setpgid(gui, gui);
  ::close(errorPipe);
  struct timespec start {
  }, now{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  const struct timespec step = {0, 200 * 1000 * 1000};
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(gui, &status, WNOHANG);
    if (done == gui || (done < 0 && errno != EINTR)) break;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec >= static_cast<time_t>(seconds)) {
      ::kill(-gui, SIGKILL);
      while (::waitpid(gui, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    ::nanosleep(&step, nullptr);
  }
  ::_exit(0);
}

// Waits for the child; waitMs < 0 without limit. False on time-out (the child still runs).
bool WaitForChild(pid_t pid, long waitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return true;
    if (waitMs >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Everything the child needs, prepared before fork (the child makes only system calls).
struct ChildSetup {
  UserAccount user;
  bool switchUser = false;
  std::vector<gid_t> groups;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  std::string folder;
  mode_t fileMask = 022;
};

std::vector<gid_t> GroupsOf(const UserAccount& user) {
  int count = 64;
  std::vector<gid_t> groups(count);
  while (::getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) < 0) {
    groups.resize(count);
  }
  groups.resize(count);
  return groups;
}

// The program's environment, built afresh for the user; the log says which session it came from
// and which display the program gets.
std::vector<std::string> ChildEnvironment(MonitorLog& log, const UserAccount& user, bool root) {
  // A remote user's job runs as the service account, which has no session of its own to show
  // anything in: gui runs headless and learns whom it delivers for and where.
  const std::optional<RemoteDelivery> remote = root ? ClientRemoteDelivery() : std::nullopt;
  std::string sessionSource = "none (a remote user's job)";
  std::vector<std::string> environment =
      UserEnvironmentBlock(user, /*withSession=*/!remote, &sessionSource);
  log.Write(kRunCategory, "Session", sessionSource);
  // Which display gui is given decides whether its windows can appear: worth a line when they
  // do not.
  const std::optional<std::string> display = EnvironmentValue(environment, "DISPLAY");
  const std::optional<std::string> wayland = EnvironmentValue(environment, "WAYLAND_DISPLAY");
  log.Write(kRunCategory, "Session display",
            display || wayland ? (display ? "DISPLAY=" + *display + " " : std::string()) +
                                     (wayland ? "WAYLAND_DISPLAY=" + *wayland : std::string())
                               : std::string("none"));
  if (remote) {
    environment.push_back(std::string(kRemoteUserVariable) + "=" + remote->userName);
    environment.push_back(std::string(kRemoteFolderVariable) + "=" + remote->folder);
  }
  // The installation's registry file, when the administrator moved it, is the one gui must
  // read too (the same AppFolder, USERTEMP, ghostscriptfolder); nothing else of the backend's
  // environment passes.
  // The same holds for a moved spool folder: gui must find the work area the job was put in.
  for (const char* name : {"NIMBRA_REGISTRY", "NIMBRA_SPOOL_FOLDER"}) {
    if (const char* value = std::getenv(name); value && *value) {
      environment.push_back(std::string(name) + "=" + value);
    }
  }
  return environment;
}

// A conversion's places of the user and of the machine, waiting while none is free. Printing
// goes on without a place rather than not at all; the log says why.
std::optional<ConversionPlaces> TakePlaces(MonitorLog& log, uid_t uid,
                                           const MachineLimits& limits) {
  std::string problem;
  std::optional<ConversionPlaces> places = TakeConversionPlaces(
      uid, limits.conversionsPerUser, limits.conversions,
      [&log](const std::string& notice) {
        log.Write(kRunCategory, "Conversion place", notice.c_str());
        MonitorMessageBox(notice, "Nimbra Creator", MonitorIcon::kInformation);
      },
      problem);
  if (!places) log.Write(kRunCategory, "No conversion place", problem.c_str());
  return places;
}

// The child of fork: it becomes the program, or (not waited for, holding conversion places) the
// root process that watches it.
[[noreturn]] void RunChild(const ChildSetup& child, char* const argv[], char* const envp[],
                           long waitMs, bool watched, const std::vector<int>& keep,
                           unsigned jobSeconds, int errorPipe) {
  const char* program = child.arguments.front().c_str();
  if (waitMs == 0) {
    // Not waited for: the program leaves the backend's session and process group, and a
    // second fork hands it to init, so it neither stays a zombie nor ends with the backend.
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild < 0) ChildFail(errorPipe, errno);
    if (grandchild > 0) ::_exit(0);
    if (watched) {
      WatchChild(program, argv, envp, child.folder.c_str(), child.user, child.groups,
                 child.fileMask, errorPipe, keep, jobSeconds);
    }
  } else {
    // Waited for: its own process group, so ending it at the time-out ends what it started.
    ::setpgid(0, 0);
  }
  StartChild(program, argv, envp, child.folder.c_str(), child.switchUser, child.user, child.groups,
             child.fileMask, errorPipe);
}

// How the start went: the child's pid (-1 when there is none) and the error that kept the
// program from starting (0 when it started).
struct Started {
  pid_t pid = -1;
  int error = 0;
};

// Forks the child. An exec failure comes back through a close-on-exec pipe, so "cannot start"
// is known before this returns.
Started ForkChild(MonitorLog& log, ChildSetup& child, long waitMs,
                  const std::optional<ConversionPlaces>& places, unsigned jobSeconds) {
  const bool watched = places && waitMs == 0;
  const std::vector<int> keep = places ? places->Descriptors() : std::vector<int>{};
  std::vector<char*> argv = CStrings(child.arguments);
  std::vector<char*> envp = CStrings(child.environment);
  Started started;
  int errorPipe[2];
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
    started.error = errno;
    return started;
  }
  Progress(log, "4");
  started.pid = ::fork();
  if (started.pid == 0) {
    ::close(errorPipe[0]);
    RunChild(child, argv.data(), envp.data(), waitMs, watched, keep, jobSeconds, errorPipe[1]);
  }
  if (started.pid < 0) started.error = errno;
  ::close(errorPipe[1]);
  if (started.pid > 0) {
    if (waitMs == 0) {
      int status = 0;
      while (::waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    // The pipe closes at the successful exec; otherwise it carries the reason.
    ssize_t got;
    while ((got = ::read(errorPipe[0], &started.error, sizeof started.error)) < 0 &&
           errno == EINTR) {
    }
    if (got != static_cast<ssize_t>(sizeof started.error)) started.error = 0;
  }
  ::close(errorPipe[0]);
  return started;
}

void LogStartFailure(MonitorLog& log, const CommandLine& commandLine, const Started& started,
                     long waitMs) {
  log.Write(kRunCategory, "CreateProcessAsUser failed");
  std::string detail = "Error=" + std::to_string(started.error) + ", ProcessId=0";
  log.Write(kRunCategory, "CreateProcessAsUser failed", detail.c_str());
  log.Write(kRunCategory, "Reason",
            (commandLine.program + ": " + std::strerror(started.error)).c_str());
  // A child that was to be waited for has ended at its failed exec.
  if (started.pid > 0 && waitMs != 0) WaitForChild(started.pid, -1);
}

// Waits for the program at most waitMs (< 0: without limit); at the time-out it is ended with
// everything it started (its process group). True when it ended in time.
bool AwaitProgram(MonitorLog& log, const CommandLine& commandLine, pid_t pid, long waitMs) {
  Progress(log, "8");
  if (WaitForChild(pid, waitMs)) return true;
  log.Write(kRunCategory, "Terminating process", commandLine.Text().c_str());
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  WaitForChild(pid, -1);
  return false;
}

}  // namespace

std::string IconParameter(int iconValue) {
  switch (iconValue) {
    case 16:
      return "error";
    case 48:
      return "exclamation";
    default:
      return "information";
  }
}

bool RunGUI(MonitorLog& log, std::string_view parameters, long waitMs, bool conversion) {
  std::optional<std::string> folder = ReadSettingValue(reg::kAppFolder);
  if (!folder) {
    log.Write("RunGUI", "Unable to read AppFolder setting from the registry");
    return false;
  }
  CommandLine commandLine;
  commandLine.program = *folder;
  if (commandLine.program.empty() || commandLine.program.back() != '/') commandLine.program += '/';
  commandLine.program += kGuiProgramName;
  commandLine.argument = std::string(parameters);
  log.Write("RunGUI", "Launch GUI");
  if (RunProcessAsUser(log, commandLine, waitMs, conversion)) return true;
  log.Write("RunGUI", "Launch of GUI failed", commandLine.Text().c_str());
  return false;
}

bool RunProcessAsUser(MonitorLog& log, const CommandLine& commandLine, long waitMs,
                      bool conversion) {
  Progress(log, "Start");
  const bool root = ::geteuid() == 0;
  ChildSetup child;
  child.user = root ? ClientUser() : ProcessUserAccount();
  // Run as root, the program always gets the user's own groups and ids (for root's own jobs
  // too: CUPS runs the backend with the group lp).
  child.switchUser = root;
  Progress(log, "1");
  if (child.switchUser) child.groups = GroupsOf(child.user);
  Progress(log, "2");
  child.environment = ChildEnvironment(log, child.user, root);
  child.arguments = {commandLine.program, commandLine.argument};
  child.folder = child.user.home.empty() ? "/" : child.user.home;
  child.fileMask = LoginUmask();
  // A conversion waits for its place before it starts; the place stays held (by this process,
  // or by the watcher of a gui not waited for) until gui ends.
  const MachineLimits limits = ReadMachineLimits();
  std::optional<ConversionPlaces> places;
  if (conversion && root) places = TakePlaces(log, child.user.uid, limits);
  Progress(log, "3");

  const Started started = ForkChild(log, child, waitMs, places, limits.jobSeconds);
  const bool created = started.pid > 0 && started.error == 0;
  if (!created) LogStartFailure(log, commandLine, started, waitMs);
  Progress(log, "5");
  Progress(log, "6");
  if (!created) {
    log.Write(kRunCategory, "Exit RunProcessAsUser", "Create process error");
    return false;
  }
  Progress(log, "7");
  if (waitMs != 0 && !AwaitProgram(log, commandLine, started.pid, waitMs)) return false;
  Progress(log, "9");
  Progress(log, "End");
  return true;
}

bool GUIMessage(MonitorLog& log, std::string_view text, MonitorIcon icon, long waitMs) {
  log.Write("GUIMessage", "GUIMessage", "Start");
  log.Write("GUIMessage", "GUIMessage", std::string(text).c_str());
  std::string parameters =
      "msg=\"" + EscapeQuotes(text) + "\", icon=\"" + IconParameter(static_cast<int>(icon)) + "\"";
  return RunGUI(log, parameters, waitMs);
}

std::optional<std::string> GetUserEnvironmentVariable(std::string_view name) {
  const UserAccount user = ::geteuid() == 0 ? ClientUser() : ProcessUserAccount();
  return EnvironmentValue(UserEnvironmentBlock(user), name);
}

}  // namespace nimbra
