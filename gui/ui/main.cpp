// gui: converts one captured print job, shows one message of the monitor, or (started by a
// person without a job) opens the options. Always ends with exit code 0: other programs learn a
// job's outcome from the status file, the follow-up programs and the log.
//
// When the environment names a display, the run happens in a child process that opens gui's
// desktop module (next to the program) and runs with Qt; this process, which never loads Qt,
// watches it. Without a display, or when the display cannot be opened or the module cannot be
// loaded, the job runs here, headless, with the reason in the run's log.
//
// A run that dies (Qt ends a program whose display connection fails or breaks) does not lose
// the job: while the job's spool file is still there, the run is started once more on the
// display, and should that die too, the job runs here headless; each time the run's log says
// why. A run that dies after the spool file is gone has nothing left to redo; that is noted in
// its log.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gui/driver/command_line.h"
#include "gui/driver/headless_user_interface.h"
#include "gui/driver/startup.h"
#include "gui/ui/desktop_module.h"
#include "platform/text.h"
#include "script/vbscript_engine.h"
#include "settings/folders.h"
#include "settings/localisation.h"
#include "settings/log.h"

namespace {

// The child's exit code when it found no usable display (it did nothing).
constexpr int kNoDisplayExit = 3;
// Runs on the display before the job runs headless.
constexpr int kDesktopAttempts = 2;
// The file in the user's work area that takes gui's error output when it has none.
constexpr const char* kErrorFileName = "gui-errors.txt";
constexpr off_t kErrorFileLimit = 1 << 20;

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The module next to this program, found through the kernel's link to the running file (never
// through the environment or the search path, which the user starting gui controls).
std::string DesktopModulePath() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string program(path, static_cast<size_t>(length));
  const size_t slash = program.rfind('/');
  if (slash == std::string::npos) return {};
  return program.substr(0, slash + 1) + nimbra::kDesktopModuleFile;
}

// The backend starts gui with its error output on /dev/null, where what Qt (or anything else)
// says before the run's log exists would be lost. Such output goes to a file in the user's
// work area instead, opened as the user without following a link, and only when it is the
// user's own regular file. A terminal or a file the caller chose is left alone.
void KeepErrorOutput(nimbra::Folders& folders) {
  struct stat err {};
  const bool discarded =
      ::fstat(STDERR_FILENO, &err) != 0 || (S_ISCHR(err.st_mode) && err.st_rdev == ::makedev(1, 3));
  if (!discarded) return;
  const std::string area = folders.UserTempFolder();
  if (area.empty()) return;
  const int fd = ::open((area + "/" + kErrorFileName).c_str(),
                        O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
    ::close(fd);
    return;
  }
  // It only grows while runs fail; a full one starts again.
  if (st.st_size > kErrorFileLimit) ::ftruncate(fd, 0);
  ::dup2(fd, STDERR_FILENO);  // the copy on 2 does not close on exec: programs gui starts share it
  ::close(fd);
  std::fprintf(stderr, "--- gui %ld\n", static_cast<long>(::getpid()));
}

// The job's spool file ("" for a message or the options), and its session id for the log.
struct RunInfo {
  std::string spoolFile;
  std::string sessionId;
};
RunInfo Describe(const std::vector<std::string>& arguments) {
  RunInfo info;
  try {
    const nimbra::DictionaryPtr params = nimbra::ParseArguments(arguments);
    info.spoolFile = params->Item("ps");
    info.sessionId = params->Item("sessionid");
  } catch (...) {
    // The run itself reports a command line it cannot read.
  }
  return info;
}

bool SpoolFileLeft(const RunInfo& info) {
  struct stat st {};
  return !info.spoolFile.empty() && ::stat(info.spoolFile.c_str(), &st) == 0;
}

std::string HowItEnded(int status) {
  if (WIFSIGNALED(status)) {
    return "was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
           ::strsignal(WTERMSIG(status)) + ")";
  }
  return "ended with exit code " + std::to_string(WEXITSTATUS(status));
}

void RunHeadless(nimbra::Folders& folders, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& notes) {
  nimbra::RunLog log(folders);
  nimbra::Labels labels;
  nimbra::HeadlessUserInterface ui(log);
  // Script macros ("<vbs:...>") run on the VBScript engine; settings/ only knows the interface.
  nimbra::RunGui(arguments, ui, folders, log, labels, notes,
                 [] { return nimbra::MakeVbScriptEngine(); });
}

// In the child: the run on the display. Exits kNoDisplayExit (having done nothing) with the
// reason on `reasonPipe` when there is no display to run on.
[[noreturn]] void DesktopChild(int argc, char** argv, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& notes, int reasonPipe) {
  std::string problem;
  const std::string module = DesktopModulePath();
  void* handle = module.empty() ? nullptr : ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  const auto run = handle == nullptr ? nullptr
                                     : reinterpret_cast<nimbra::DesktopRunFunction>(
                                           ::dlsym(handle, nimbra::kDesktopModuleEntry));
  if (run == nullptr) {
    problem = "the desktop module cannot be loaded (" +
              std::string(module.empty() ? "the program's folder is unknown" : ::dlerror()) + ")";
  } else if (run(argc, argv, &arguments, &notes, &problem)) {
    // The module stays loaded until the program ends: Qt's threads and handlers live in it.
    std::exit(0);
  }
  ssize_t ignored = ::write(reasonPipe, problem.data(), problem.size());
  (void)ignored;
  std::exit(kNoDisplayExit);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // This process's folders; the run on the display (in the desktop module) finds its own.
    nimbra::Folders folders;
    KeepErrorOutput(folders);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::vector<std::string> notes;
    if (Set("QT_QPA_PLATFORM") || Set("DISPLAY") || Set("WAYLAND_DISPLAY")) {
      const RunInfo info = Describe(arguments);
      for (int attempt = 1; attempt <= kDesktopAttempts; ++attempt) {
        int reasonPipe[2];
        if (::pipe2(reasonPipe, O_CLOEXEC | O_NONBLOCK) != 0) break;
        std::fflush(stderr);
        const pid_t child = ::fork();
        if (child == 0) {
          ::close(reasonPipe[0]);
          DesktopChild(argc, argv, arguments, notes, reasonPipe[1]);
        }
        ::close(reasonPipe[1]);
        int status = 0;
        while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        std::string reason;
        char buffer[512];
        ssize_t got;
        while ((got = ::read(reasonPipe[0], buffer, sizeof buffer)) > 0) reason.append(buffer, got);
        ::close(reasonPipe[0]);
        if (child < 0) break;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
        if (WIFEXITED(status) && WEXITSTATUS(status) == kNoDisplayExit) {
          if (!reason.empty()) {
            std::fprintf(stderr, "gui: %s; running without a display\n", reason.c_str());
            reason[0] = nimbra::AsciiUpper(reason[0]);
            notes.push_back(reason + ". The job runs without windows.");
          }
          break;
        }
        const std::string ended = "gui's run on the display " + HowItEnded(status);
        std::fprintf(stderr, "gui: %s\n", ended.c_str());
        if (!info.spoolFile.empty() && !SpoolFileLeft(info)) {
          // The job's file was used up: nothing to run again. Its log gets the last word.
          nimbra::RunLog log(folders);
          log.SetSessionId(info.sessionId);
          log.TryWrite(ended + " after the job's spool file was removed.");
          return 0;
        }
        notes.push_back(ended + (attempt < kDesktopAttempts ? "; the run is started again."
                                                            : "; the job runs without windows."));
      }
    }
    RunHeadless(folders, arguments, notes);
  } catch (...) {
    // Startup reports every failure itself; only running out of memory while doing so ends here.
  }
  return 0;
}
