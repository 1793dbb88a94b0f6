#include "gui/ui/display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace nimbra {
namespace {

constexpr auto kProbeTimeout = std::chrono::seconds(10);

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool DisplayReachable(int argc, char** argv) {
  if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) return false;
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Qt's complaint about a display it cannot open is not the job's business.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
    QGuiApplication probe(argc, argv);
    ::_exit(0);
  }
  // A pid descriptor becomes readable when the child ends, so the answer comes at once; short
  // sleeps serve where the kernel has no pid descriptors.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  bool reachable = false;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      reachable = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      break;
    }
    if (done < 0) break;
    if (std::chrono::steady_clock::now() - start > kProbeTimeout) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    if (pidfd >= 0) {
      struct pollfd ready {
        pidfd, POLLIN, 0
      };
      ::poll(&ready, 1, 200);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  return reachable;
}

}  // namespace nimbra
