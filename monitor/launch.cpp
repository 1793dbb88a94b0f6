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

void Progress(const char* step) { DebugLog(kRunCategory, "Impersonate", step); }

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

bool RunGUI(std::string_view parameters, long waitMs, bool conversion) {
  std::optional<std::string> folder = ReadSettingValue(reg::kAppFolder);
  if (!folder) {
    DebugLog("RunGUI", "Unable to read AppFolder setting from the registry");
    return false;
  }
  CommandLine commandLine;
  commandLine.program = *folder;
  if (commandLine.program.empty() || commandLine.program.back() != '/') commandLine.program += '/';
  commandLine.program += kGuiProgramName;
  commandLine.argument = std::string(parameters);
  DebugLog("RunGUI", "Launch GUI");
  if (RunProcessAsUser(commandLine, waitMs, conversion)) return true;
  DebugLog("RunGUI", "Launch of GUI failed", commandLine.Text().c_str());
  return false;
}

bool RunProcessAsUser(const CommandLine& commandLine, long waitMs, bool conversion) {
  Progress("Start");
  // Everything the child needs is prepared before fork.
  const bool root = ::geteuid() == 0;
  const UserAccount user = root ? ClientUser() : ProcessUserAccount();
  // Run as root, the program always gets the user's own groups and ids (for root's own jobs
  // too: CUPS runs the backend with the group lp).
  const bool switchUser = root;
  Progress("1");
  std::vector<gid_t> groups;
  if (switchUser) {
    int count = 64;
    groups.resize(count);
    while (::getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) < 0) {
      groups.resize(count);
    }
    groups.resize(count);
  }
  Progress("2");
  // A remote user's job runs as the service account, which has no session of its own to show
  // anything in: gui runs headless and learns whom it delivers for and where.
  const std::optional<RemoteDelivery> remote = root ? ClientRemoteDelivery() : std::nullopt;
  std::vector<std::string> environment = UserEnvironmentBlock(user, /*withSession=*/!remote);
  // Which display gui is given decides whether its windows can appear: worth a line when they
  // do not.
  const std::optional<std::string> display = EnvironmentValue(environment, "DISPLAY");
  const std::optional<std::string> wayland = EnvironmentValue(environment, "WAYLAND_DISPLAY");
  DebugLog(kRunCategory, "Session display",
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
  std::vector<std::string> arguments = {commandLine.program, commandLine.argument};
  std::vector<char*> argv = CStrings(arguments);
  std::vector<char*> envp = CStrings(environment);
  const std::string folder = user.home.empty() ? "/" : user.home;
  const mode_t fileMask = LoginUmask();
  // A conversion waits for its place before it starts; the place stays held (by this process,
  // or by the watcher of a gui not waited for) until gui ends.
  std::optional<ConversionPlaces> places;
  const MachineLimits limits = ReadMachineLimits();
  if (conversion && root) {
    std::string problem;
    places = TakeConversionPlaces(
        user.uid, limits.conversionsPerUser, limits.conversions,
        [](const std::string& notice) {
          DebugLog(kRunCategory, "Conversion place", notice.c_str());
          MonitorMessageBox(notice, "Nimbra Creator", MonitorIcon::kInformation);
        },
        problem);
    // Printing goes on without a place rather than not at all; the log says why.
    if (!places) DebugLog(kRunCategory, "No conversion place", problem.c_str());
  }
  const bool watched = places && waitMs == 0;
  const std::vector<int> keep = places ? places->Descriptors() : std::vector<int>{};
  Progress("3");

  int errorPipe[2];
  int error = 0;
  pid_t pid = -1;
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
    error = errno;
  } else {
    Progress("4");
    pid = ::fork();
    if (pid == 0) {
      ::close(errorPipe[0]);
      if (waitMs == 0) {
        // Not waited for: the program leaves the backend's session and process group, and a
        // second fork hands it to init, so it neither stays a zombie nor ends with the backend.
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild < 0) ChildFail(errorPipe[1], errno);
        if (grandchild > 0) ::_exit(0);
        if (watched) {
          WatchChild(commandLine.program.c_str(), argv.data(), envp.data(), folder.c_str(), user,
                     groups, fileMask, errorPipe[1], keep, limits.jobSeconds);
        }
      } else {
        // Waited for: its own process group, so ending it at the time-out ends what it started.
        ::setpgid(0, 0);
      }
      StartChild(commandLine.program.c_str(), argv.data(), envp.data(), folder.c_str(), switchUser,
                 user, groups, fileMask, errorPipe[1]);
    }
    if (pid < 0) error = errno;
    ::close(errorPipe[1]);
    if (pid > 0) {
      if (waitMs == 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
      }
      // The pipe closes at the successful exec; otherwise it carries the reason.
      ssize_t got;
      while ((got = ::read(errorPipe[0], &error, sizeof error)) < 0 && errno == EINTR) {
      }
      if (got != static_cast<ssize_t>(sizeof error)) error = 0;
    }
    ::close(errorPipe[0]);
  }
  const bool created = pid > 0 && error == 0;
  if (!created) {
    DebugLog(kRunCategory, "CreateProcessAsUser failed");
    std::string detail = "Error=" + std::to_string(error) + ", ProcessId=0";
    DebugLog(kRunCategory, "CreateProcessAsUser failed", detail.c_str());
    DebugLog(kRunCategory, "Reason", (commandLine.program + ": " + std::strerror(error)).c_str());
    if (pid > 0 && waitMs != 0) WaitForChild(pid, -1);
  }
  Progress("5");
  Progress("6");
  if (!created) {
    DebugLog(kRunCategory, "Exit RunProcessAsUser", "Create process error");
    return false;
  }
  Progress("7");
  if (waitMs != 0) {
    Progress("8");
    if (!WaitForChild(pid, waitMs)) {
      DebugLog(kRunCategory, "Terminating process", commandLine.Text().c_str());
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      WaitForChild(pid, -1);
      return false;
    }
  }
  Progress("9");
  Progress("End");
  return true;
}

bool GUIMessage(std::string_view text, MonitorIcon icon, long waitMs) {
  DebugLog("GUIMessage", "GUIMessage", "Start");
  DebugLog("GUIMessage", "GUIMessage", std::string(text).c_str());
  std::string parameters =
      "msg=\"" + EscapeQuotes(text) + "\", icon=\"" + IconParameter(static_cast<int>(icon)) + "\"";
  return RunGUI(parameters, waitMs);
}

std::optional<std::string> GetUserEnvironmentVariable(std::string_view name) {
  const UserAccount user = ::geteuid() == 0 ? ClientUser() : ProcessUserAccount();
  return EnvironmentValue(UserEnvironmentBlock(user), name);
}

}  // namespace nimbra
