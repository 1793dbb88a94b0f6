/*
 * Gives each end-to-end test a private cupsd that uses the real backend and a gui the job's user
 * can run. SetUp checks the preconditions, names the port in the test's registry and, for
 * AppFolder::kBuiltGui, installs gui. StartCups must come after any further registry changes,
 * because cupsd is handed the registry file when it starts. TearDown stops cupsd by destroying
 * cups_.
 */
#include "tests/monitor/cups_fixture_support.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbra::test {

// Binding to port 0 lets the kernel pick a free ephemeral port, which getsockname then reports.
// The socket is closed before returning, and 0 comes back if socket, bind or getsockname fails.
int FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

void PrivateCupsTest::SetUp() {
  if (!IsRoot()) GTEST_SKIP() << "the backend runs as root under cupsd; the test needs root";
  if (!Exists("/usr/sbin/cupsd")) GTEST_SKIP() << "cupsd is not installed";
  if (!Exists(kGui)) {
    if (missingGui_ == MissingGui::kFails) FAIL() << "gui has not been built: " << kGui;
    GTEST_SKIP() << "the converter gui has not been built (" << kGui << ")";
  }
  registry_.SetPorts({"TVPDF29"});
  if (appFolder_ == AppFolder::kBuiltGui) {
    // gui is copied into an application folder every test user can enter, wherever the build is.
    ASSERT_TRUE(InstallGui(scratch_ / "app"));
    registry_.SetAppFolder(scratch_ / "app");
  }
  // gui reads the registry as the job's user.
  ::chmod((scratch_ / "registry.reg").c_str(), 0644);
}

void PrivateCupsTest::StartCups(int port) {
  ::chmod((scratch_ / "registry.reg").c_str(), 0644);
  cups_ = std::make_unique<PrivateCups>(scratch_, kBackend, scratch_ / "registry.reg", port);
  ASSERT_TRUE(cups_->Ok()) << cups_->ErrorLog();
}

}  // namespace nimbra::test
