// A person at a desktop prints: a display of the test's own (Xvfb), a private session bus with a
// stand-in notification service, a test user printing with lp through a private cupsd, and the
// windows of gui (Save As, the per-job settings dialog, the options dialog) answered with real
// key presses (xdotool). Screenshots of every window and of every page of the two settings
// dialogs are kept in the test's output folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/monitor/cups_support.h"
#include "tests/monitor/monitor_support.h"

namespace nimbra {
namespace {

using namespace test;

const std::string kBackend = std::string(NIMBRA_BINARY_DIR) + "/monitor/backend/tvpdf29";
const std::string kGui = std::string(NIMBRA_BINARY_DIR) + "/gui/ui/gui";
const std::string kService = std::string(NIMBRA_BINARY_DIR) + "/tests/desktop/notification_service";
// Screenshots stay here after the test.
const std::string kShots = std::string(NIMBRA_BINARY_DIR) + "/tests/desktop/screenshots";
// A display number of this process's own (test cases run as parallel processes).
int FreeDisplay() {
  for (int n = 80 + ::getpid() % 400;; ++n) {
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (::access(lock.c_str(), F_OK) != 0 &&
        ::access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0) {
      return n;
    }
  }
}
const int kDisplay = FreeDisplay();

int ListenOn(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 16) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  ::chmod(path.c_str(), 0777);  // the test's user connects to it, as to any display
  return fd;
}

int ConnectTo(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    return fd;
  }
  if (fd >= 0) ::close(fd);
  return -1;
}

// A display of its own that passes every connection on to the test's Xvfb, except those that
// `drop` names (by their number, from 1): those it closes as soon as their set-up request has
// come, as a server that resets does with a connection still being set up.
class DisplayProxy {
 public:
  DisplayProxy(int target, std::function<bool(int)> drop)
      : target_("/tmp/.X11-unix/X" + std::to_string(target)), drop_(std::move(drop)) {
    for (number_ = kDisplay + 1;; ++number_) {
      path_ = "/tmp/.X11-unix/X" + std::to_string(number_);
      if (::access(path_.c_str(), F_OK) != 0 &&
          ::access(("/tmp/.X" + std::to_string(number_) + "-lock").c_str(), F_OK) != 0) {
        break;
      }
    }
    listener_ = ListenOn(path_);
    if (listener_ >= 0 && ::pipe2(stop_, O_CLOEXEC) == 0) thread_ = std::thread([this] { Run(); });
  }
  ~DisplayProxy() {
    if (thread_.joinable()) {
      ssize_t ignored = ::write(stop_[1], "x", 1);
      (void)ignored;
      thread_.join();
    }
    for (int fd : {listener_, stop_[0], stop_[1]}) {
      if (fd >= 0) ::close(fd);
    }
    ::unlink(path_.c_str());
  }
  bool Ok() const { return thread_.joinable(); }
  int Number() const { return number_; }
  int Connections() const { return connections_; }

 private:
  void Run() {
    std::map<int, int> peer;  // each end of a passed-on connection and its other end
    for (;;) {
      std::vector<pollfd> fds = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      for (const auto& [fd, other] : peer) fds.push_back({fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) break;
      if (fds[1].revents & POLLIN) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
          const int number = ++connections_;
          const int server = drop_(number) ? -1 : ConnectTo(target_);
          if (server < 0) {
            // The client's set-up request is read before the close, as a server that resets
            // does: closed before the client wrote it, the client would die of SIGPIPE instead
            // of learning that its connection failed, depending on which side came first.
            pollfd request = {client, POLLIN, 0};
            if (::poll(&request, 1, 5000) > 0) {
              char buffer[4096];
              ssize_t ignored = ::read(client, buffer, sizeof buffer);
              (void)ignored;
            }
            ::close(client);
          } else {
            peer[client] = server;
            peer[server] = client;
          }
        }
      }
      for (std::size_t i = 2; i < fds.size(); ++i) {
        if (fds[i].revents == 0 || !peer.count(fds[i].fd)) continue;
        const int from = fds[i].fd;
        const int to = peer[from];
        // Descriptors travel with the bytes (Qt hands the server its shared-memory images
        // that way).
        char buffer[65536];
        alignas(cmsghdr) char control[CMSG_SPACE(16 * sizeof(int))];
        iovec data{buffer, sizeof buffer};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(from, &message, MSG_CMSG_CLOEXEC);
        std::vector<int> passed;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
          if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
          const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
          const int* fds = reinterpret_cast<const int*>(CMSG_DATA(c));
          passed.insert(passed.end(), fds, fds + count);
        }
        bool ok = got > 0;
        for (ssize_t done = 0; ok && done < got;) {
          iovec rest{buffer + done, static_cast<std::size_t>(got - done)};
          msghdr out{};
          out.msg_iov = &rest;
          out.msg_iovlen = 1;
          alignas(cmsghdr) char outControl[CMSG_SPACE(16 * sizeof(int))];
          if (done == 0 && !passed.empty()) {
            out.msg_control = outControl;
            out.msg_controllen = CMSG_SPACE(passed.size() * sizeof(int));
            cmsghdr* c = CMSG_FIRSTHDR(&out);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(passed.size() * sizeof(int));
            std::memcpy(CMSG_DATA(c), passed.data(), passed.size() * sizeof(int));
          }
          const ssize_t put = ::sendmsg(to, &out, MSG_NOSIGNAL);
          ok = put > 0;
          done += put;
        }
        for (int fd : passed) ::close(fd);
        if (!ok) {
          peer.erase(from);
          peer.erase(to);
          ::close(from);
          ::close(to);
        }
      }
    }
    for (const auto& [fd, other] : peer) ::close(fd);
  }

  std::string target_, path_;
  std::function<bool(int)> drop_;
  int number_ = 0;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

std::string Q(const std::string& text) { return "'" + text + "'"; }

// A program started in the background; ended (SIGTERM, then reaped) with the object.
class Background {
 public:
  explicit Background(const std::string& command) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), nullptr);
      ::_exit(127);
    }
  }
  ~Background() {
    // A program that ended and was reaped has given its id back: it may belong to another
    // process by now.
    if (pid_ <= 0 || reaped_) return;
    ::kill(-pid_, SIGTERM);
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  bool Running() const {
    if (pid_ <= 0 || reaped_) return false;
    if (::waitpid(pid_, nullptr, WNOHANG) == 0) return true;
    reaped_ = true;
    return false;
  }

 private:
  pid_t pid_ = -1;
  mutable bool reaped_ = false;
};

std::string AsUser(const UserAccount& user, const std::string& environment,
                   const std::string& command) {
  return "setpriv --reuid=" + std::to_string(user.uid) + " --regid=" + std::to_string(user.gid) +
         " --init-groups env -i HOME=" + Q(user.home) + " PATH=/usr/bin:/bin " + environment + " " +
         command;
}

std::string X(const std::string& command) {
  return "DISPLAY=:" + std::to_string(kDisplay) + " " + command;
}

// The id of the window titled `title` on the test's display, "" while there is none.
std::string WindowNamed(const std::string& title) {
  std::string id =
      ShellOutput(X("xdotool search --onlyvisible --name " + Q(title) + " 2>/dev/null"));
  return id.substr(0, id.find('\n'));
}

bool Screenshot(const std::string& window, const std::string& name) {
  std::filesystem::create_directories(kShots);
  return Shell(X("import -window " + window + " " + Q(kShots + "/" + name))) == 0;
}

class DesktopEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsRoot()) GTEST_SKIP() << "the backend runs as root under cupsd; the test needs root";
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/dbus-daemon",
                             "/usr/bin/import", "/usr/sbin/cupsd"}) {
      if (!Exists(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
    }
    ASSERT_TRUE(Exists(kGui) && Exists(kService));
    ASSERT_TRUE(InstallGui(scratch_ / "app"));
    registry_.SetPorts({"TVPDF29"});
    registry_.SetAppFolder(scratch_ / "app");
    ::chmod((scratch_ / "registry.reg").c_str(), 0644);
    ::chmod(scratch_.Path().c_str(), 0755);
    ASSERT_TRUE(MakePdf(scratch_ / "three.pdf", 3));

    // -noreset: without it the server resets when its last client leaves, and drops every
    // connection still being set up at that moment (xdotool's polls come and go all the time).
    display_.emplace("Xvfb :" + std::to_string(kDisplay) +
                     " -ac -noreset -nolisten tcp -screen 0 1024x768x24 2>/dev/null");
    ASSERT_TRUE(
        WaitUntil([] { return Exists("/tmp/.X11-unix/X" + std::to_string(kDisplay)); }, 20));

    user_ = std::make_unique<TestUser>("nimdesk");
    ASSERT_TRUE(user_->Ok());
    const UserAccount& u = user_->Account();
    WriteUserSettings(u.home, u.uid, u.gid);
    // The person's settings: ask where to save, every time.
    WriteAll(u.home + "/.config/Varnell inc./PDF Printer/settings@Nimbra_Creator.ini",
             "[PDF Printer]\r\noutput=" + u.home +
                 "/out/<title>.pdf\r\nshowsettings=never\r\n"
                 "showsaveas=always\r\nshowpdf=no\r\nstatusfile=" +
                 u.home + "/status.ini\r\n");
    Shell("chown -R " + std::to_string(u.uid) + " " + Q(u.home));

    // The person's session: a bus of its own with the stand-in notification service, whose
    // environment (DISPLAY, the bus) the backend finds for gui.
    runtime_ = u.home + "/runtime";
    Shell("install -d -m 0700 -o " + std::to_string(u.uid) + " " + Q(runtime_));
    session_ = "DISPLAY=:" + std::to_string(kDisplay) + " XDG_RUNTIME_DIR=" + Q(runtime_) +
               " DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime_ + "/bus" + SessionExtras();
    bus_.emplace(AsUser(u, session_,
                        "dbus-daemon --session --nofork --address=unix:path=" + runtime_ + "/bus"));
    ASSERT_TRUE(WaitUntil([&] { return Exists(runtime_ + "/bus"); }, 20));
    notifications_ = u.home + "/notifications.txt";
    // Run from a copy: the user may not be able to enter the build folder.
    const std::string service = scratch_ / "app/notification_service";
    ASSERT_EQ(Shell("install -m 0755 " + Q(kService) + " " + Q(service)), 0);
    service_.emplace(AsUser(u, session_,
                            Q(service) + " " + Q(notifications_) + " 1000 " + ServiceOptions()));
    ASSERT_TRUE(WaitUntil([&] { return service_->Running(); }, 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the name is taken

    cups_.emplace(scratch_, kBackend, scratch_ / "registry.reg");
    ASSERT_TRUE(cups_->Ok()) << cups_->ErrorLog();
  }
  // The person's default application for PDF documents and folders is a script that records
  // its argument.
  void InstallStandInViewer() {
    const UserAccount& u = user_->Account();
    const std::string viewer = scratch_ / "viewer.sh";
    WriteAll(viewer, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$HOME/viewer.txt\"\n");
    ::chmod(viewer.c_str(), 0755);
    Shell("mkdir -p " + Q(u.home + "/.local/share/applications") + " " + Q(u.home + "/.config"));
    WriteAll(u.home + "/.local/share/applications/standin-viewer.desktop",
             "[Desktop Entry]\nType=Application\nName=Stand-in viewer\nExec=" + viewer +
                 " %f\nMimeType=application/pdf;inode/directory;\n");
    WriteAll(u.home + "/.config/mimeapps.list",
             "[Default Applications]\napplication/pdf=standin-viewer.desktop\n"
             "inode/directory=standin-viewer.desktop\n");
    Shell("chown -R " + std::to_string(u.uid) + " " + Q(u.home));
  }
  // More of the person's session (" LANG=...", " XDG_CURRENT_DESKTOP=..."), which the backend
  // passes on to gui.
  virtual std::string SessionExtras() const { return ""; }
  // Options of the stand-in notification service (notification_service.cpp).
  virtual std::string ServiceOptions() const { return ""; }

  void TearDown() override {
    cups_.reset();
    service_.reset();
    bus_.reset();
    user_.reset();
    display_.reset();
  }

  // The person's stored settings of the printer, with `extra` lines added.
  void WriteSettings(const std::string& extra) {
    const UserAccount& u = user_->Account();
    WriteAll(SettingsFile(), "[PDF Printer]\r\noutput=" + u.home +
                                 "/out/<title>.pdf\r\nshowpdf=no\r\nstatusfile=" + u.home +
                                 "/status.ini\r\n" + extra);
    Shell("chown " + std::to_string(u.uid) + " " + Q(SettingsFile()));
  }
  std::string SettingsFile() const {
    return user_->Account().home + "/.config/Varnell inc./PDF Printer/settings@Nimbra_Creator.ini";
  }
  // Presses `keys` (xdotool key names) in `window` and gives it time to draw.
  void Keys(const std::string& window, const std::string& keys) {
    ASSERT_EQ(Shell(X("xdotool windowfocus --sync " + window + " key --delay 50 " + keys)), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  void Type(const std::string& window, const std::string& text) {
    ASSERT_EQ(Shell(X("xdotool windowfocus --sync " + window + " type --delay 20 " + Q(text))), 0);
  }
  // Pictures of every page of a settings dialog: Ctrl+Tab turns from page to page and back to the
  // first.
  void ShootEveryPage(const std::string& window, const std::string& prefix,
                      const std::vector<std::string>& pages) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      EXPECT_TRUE(Screenshot(window, prefix + "-" + std::to_string(i + 1) + "-" + pages[i] + ".png"));
      Keys(window, "ctrl+Tab");
    }
  }
  std::string WaitForWindow(const std::string& title, int seconds) {
    std::string window;
    if (!WaitUntil([&] { return !(window = WindowNamed(title)).empty(); }, seconds)) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // drawn
    return window;
  }

  // What the backend and gui wrote, for a failure message: every log in the user's work area
  // and CUPS's error log.
  std::string Diagnostics() const {
    std::string text;
    const std::string area = registry_.WorkArea(user_->Account().uid);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(area, error)) {
      const std::string name = entry.path().filename();
      text += "--- " + name + "\n";
      if (name.ends_with(".log") || name == "gui-errors.txt") text += ReadAll(entry.path());
    }
    text += "--- processes of the user\n" +
            ShellOutput("ps -o pid,stat,wchan:24,args -u " + std::to_string(user_->Account().uid));
    return text + "--- CUPS\n" + cups_->ErrorLog();
  }

  bool GuiRunning() const {
    return Shell("pgrep -u " + std::to_string(user_->Account().uid) + " -x gui >/dev/null") == 0;
  }

  ScratchFolder scratch_;
  TestRegistry registry_{scratch_};
  std::optional<Background> display_, bus_, service_;
  std::unique_ptr<TestUser> user_;
  std::string runtime_, session_, notifications_;
  std::optional<PrivateCups> cups_;
};

TEST_F(DesktopEndToEndTest, SaveAsOverwriteQuestionAndTheFinishedNotification) {
  const UserAccount& u = user_->Account();
  const std::string target = u.home + "/out/chosen.pdf";
  WriteAll(target, "an older file");
  Shell("chown " + std::to_string(u.uid) + " " + Q(target));

  ASSERT_GT(cups_->Print(u.name, "desk", scratch_ / "three.pdf"), 0);
  std::string window;
  ASSERT_TRUE(
      WaitUntil([&] { return !(window = WindowNamed("Save PDF Document As")).empty(); }, 120))
      << Diagnostics();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // drawn
  EXPECT_TRUE(Screenshot(window, "save-as.png"));

  // Type the name over the proposal and press Enter, as a person would.
  ASSERT_EQ(
      Shell(X("xdotool windowfocus --sync " + window + " key ctrl+a type --delay 10 " + Q(target))),
      0);
  ASSERT_EQ(Shell(X("xdotool key Return")), 0);

  // The file exists: the overwrite question; Enter answers its default, Yes.
  std::string question;
  ASSERT_TRUE(WaitUntil([&] { return !(question = WindowNamed("Nimbra Creator")).empty(); }, 30));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(Screenshot(question, "overwrite-question.png"));
  ASSERT_EQ(Shell(X("xdotool windowfocus --sync " + question + " key Return")), 0);

  ASSERT_TRUE(WaitUntil([&] { return PdfPages(target) == 3; }, 120));
  ASSERT_TRUE(WaitUntil(
      [&] { return ReadAll(notifications_).find(" was created|") != std::string::npos; }, 30));
  const auto notified = std::chrono::steady_clock::now();
  const std::string received = ReadAll(notifications_);
  EXPECT_NE(received.find("PDF Document Created (3 pages)|"), std::string::npos) << received;
  EXPECT_NE(received.find(target + " was created"), std::string::npos) << received;
  // The service closes the notification after 1 s; that ends gui's wait, well before 5 s.
  ASSERT_TRUE(WaitUntil([&] { return !GuiRunning(); }, 10));
  EXPECT_LT(std::chrono::steady_clock::now() - notified, std::chrono::seconds(4));
}

// The display connection is lost when gui checks the display, when Qt opens its own, or for
// good: the person still gets the Save As window (the run tried again), or with no display to
// be had the PDF under its default name and the reason in the run's log. gui runs as the
// backend starts it (its error output on /dev/null), on a display that drops connections.
TEST_F(DesktopEndToEndTest, ALostDisplayConnectionNeverLosesTheJob) {
  const UserAccount& u = user_->Account();
  WriteSettings("showsettings=never\r\nshowsaveas=always\r\n");
  const std::string area = registry_.WorkArea(u.uid);
  ASSERT_EQ(Shell("install -d -m 0700 -o " + std::to_string(u.uid) + " -g " +
                  std::to_string(u.gid) + " " + Q(area) + " " + Q(u.home + "/out")),
            0);
  struct Case {
    const char* what;
    std::function<bool(int)> drop;
    bool window;         // the Save As window appears
    const char* logged;  // in the run's log; nullptr: a job that went as usual leaves no log
    const char* errors;  // in gui's error output, kept in the work area ("" for nothing)
  };
  const Case cases[] = {
      // Tried again within the check: nothing to report.
      {"the check's connection", [](int n) { return n == 1; }, true, nullptr, ""},
      {"Qt's connection", [](int n) { return n == 2; }, true,
       "gui's run on the display was ended by signal 6 (Aborted); the run is started again.",
       "could not connect to display"},
      {"every connection", [](int) { return true; }, false,
       "The session's display :%d could not be opened (the connection failed or was closed by "
       "the server, ",
       "; running without a display"},
  };
  int job = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "lost" + std::to_string(++job);
    const std::string spool = area + name + ".ps";
    ASSERT_EQ(Shell("install -m 0600 -o " + std::to_string(u.uid) + " " +
                    Q(std::string(NIMBRA_TEST_DATA) + "/plain.ps") + " " + Q(spool)),
              0);
    ::unlink((area + "gui-errors.txt").c_str());
    DisplayProxy proxy(kDisplay, c.drop);
    ASSERT_TRUE(proxy.Ok());
    const std::string session = "DISPLAY=:" + std::to_string(proxy.Number()) +
                                " XDG_RUNTIME_DIR=" + Q(runtime_) +
                                " DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime_ + "/bus";
    Background gui(AsUser(
        u,
        session + " CUPS_SERVER=" + Q(cups_->Socket()) + " NIMBRA_REGISTRY=" +
            Q(scratch_ / "registry.reg") + " NIMBRA_SPOOL_FOLDER=" + Q(registry_.SpoolFolder()),
        Q(scratch_ / "app/gui") + " " +
            Q("ps=\"" + spool + "\", sessionid=\"" + name + "\", doc=\"" + name +
              "\", printer=\"Nimbra_Creator\"") +
            " 2>/dev/null"));
    const std::string chosen = u.home + "/out/chosen-" + name + ".pdf";
    // Without a window the PDF gets the name the settings give it.
    const std::string before = ShellOutput("ls " + Q(u.home + "/out"));
    std::string pdf = chosen;
    if (c.window) {
      const std::string window = WaitForWindow("Save PDF Document As", 60);
      ASSERT_FALSE(window.empty()) << Diagnostics();
      EXPECT_TRUE(Screenshot(window, "lost-display-" + std::string(name) + ".png"));
      ASSERT_EQ(Shell(X("xdotool windowfocus --sync " + window + " key ctrl+a type --delay 10 " +
                        Q(chosen))),
                0);
      ASSERT_EQ(Shell(X("xdotool key Return")), 0);
    }
    if (!c.window) {
      ASSERT_TRUE(WaitUntil([&] { return ShellOutput("ls " + Q(u.home + "/out")) != before; }, 60))
          << Diagnostics();
      for (const auto& entry : std::filesystem::directory_iterator(u.home + "/out")) {
        if (before.find(entry.path().filename().string()) == std::string::npos) pdf = entry.path();
      }
    }
    ASSERT_TRUE(WaitUntil([&] { return PdfPages(pdf) > 0; }, 60)) << Diagnostics();
    ASSERT_TRUE(WaitUntil([&] { return !gui.Running(); }, 30));
    const std::string log = area + name + "_printer.log";
    if (c.logged) {
      std::string logged = c.logged;
      if (const auto at = logged.find("%d"); at != std::string::npos) {
        logged.replace(at, 2, std::to_string(proxy.Number()));
      }
      EXPECT_NE(ReadAll(log).find("Command Line: "), std::string::npos) << ReadAll(log);
      EXPECT_NE(ReadAll(log).find(logged), std::string::npos) << ReadAll(log);
      // The job is done: its spool file is gone, the log stays as the trace.
      EXPECT_FALSE(Exists(spool));
    } else {
      EXPECT_FALSE(Exists(log)) << ReadAll(log);
    }
    const std::string errors = ReadAll(area + "gui-errors.txt");
    if (*c.errors) {
      EXPECT_NE(errors.find(c.errors), std::string::npos) << errors;
    }
    // The connections the proxy saw: one more than dropped at the least (the check's), and with
    // a window also Qt's.
    EXPECT_GE(proxy.Connections(), c.window ? 2 + (c.drop(1) || c.drop(2) ? 1 : 0) : 2);
  }
}

// A person whose session sets XDG_CONFIG_HOME keeps the settings there (the settings tool and the
// options dialog write them there); the job gui runs for the printer reads them there too. (The
// other cases here have it unset: their settings are in ~/.config.)
TEST_F(DesktopEndToEndTest, TheJobReadsTheSettingsWhereTheSessionsConfigFolderIs) {
  const UserAccount& u = user_->Account();
  WriteSettings("showsettings=never\r\nshowsaveas=never\r\n");
  const std::string config = u.home + "/elsewhere";
  ASSERT_EQ(Shell("mkdir -p " + Q(config + "/Varnell inc./PDF Printer") + " " + Q(u.home + "/chosen")),
            0);
  WriteAll(config + "/Varnell inc./PDF Printer/settings@Nimbra_Creator.ini",
           "[PDF Printer]\r\noutput=" + u.home +
               "/chosen/<title>.pdf\r\nshowsettings=never\r\nshowsaveas=never\r\nshowpdf=no\r\n");
  Shell("chown -R " + std::to_string(u.uid) + " " + Q(config) + " " + Q(u.home + "/chosen"));
  // The session's only process: the desktop's bus and its services go, one with the variable
  // stands in for them.
  service_.reset();
  bus_.reset();
  Background session(AsUser(u, session_ + " XDG_CONFIG_HOME=" + Q(config), "sleep 600"));
  ASSERT_GT(cups_->Print(u.name, "elsewhere", scratch_ / "three.pdf"), 0);
  ASSERT_TRUE(WaitUntil([&] { return PdfPages(u.home + "/chosen/elsewhere.pdf") == 3; }, 120))
      << Diagnostics();
  EXPECT_FALSE(Exists(u.home + "/out/elsewhere.pdf"));
}

TEST_F(DesktopEndToEndTest, AFailedJobShowsItsMessageBox) {
  const UserAccount& u = user_->Account();
  // A background file that does not exist fails the job (error 1011).
  WriteAll(u.home + "/.config/Varnell inc./PDF Printer/settings@Nimbra_Creator.ini",
           "[PDF Printer]\r\noutput=" + u.home +
               "/out/<title>.pdf\r\nshowsettings=never\r\n"
               "showsaveas=never\r\nshowpdf=no\r\nsuperimpose=" +
               u.home + "/missing.pdf\r\n");
  ASSERT_GT(cups_->Print(u.name, "failing", scratch_ / "three.pdf"), 0);
  std::string box;
  ASSERT_TRUE(WaitUntil([&] { return !(box = WindowNamed("Nimbra Creator")).empty(); }, 120))
      << Diagnostics();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(Screenshot(box, "failed-job.png"));
  ASSERT_EQ(Shell(X("xdotool windowfocus --sync " + box + " key Return")), 0);
  EXPECT_TRUE(WaitUntil([&] { return !GuiRunning(); }, 20));
}

const std::vector<std::string> kJobPages = {"general", "document", "watermark", "merge",
                                            "security", "other",    "about"};

TEST_F(DesktopEndToEndTest, SettingsDialogChangesTitleAndWatermarkOfTheJob) {
  const UserAccount& u = user_->Account();
  // Filled, level letters, so the watermark's text can be read back from the PDF.
  WriteSettings(
      "showsettings=always\r\nshowsaveas=never\r\nwatermarkoutlinewidth=0\r\n"
      "watermarkrotation=0\r\nwatermarkfontsize=48\r\nwatermarkcolor=#C00000\r\n");
  ASSERT_GT(cups_->Print(u.name, "desk", scratch_ / "three.pdf"), 0);
  const std::string window = WaitForWindow("Nimbra_Creator - Create PDF", 120);
  ASSERT_FALSE(window.empty()) << Diagnostics();
  ShootEveryPage(window, "job-settings", kJobPages);

  // Document page: the first control is the author, the title comes next.
  Keys(window, "ctrl+Tab Tab");
  Type(window, "Typed in the dialog");
  // Watermark page: its first control is the text.
  Keys(window, "ctrl+Tab");
  Type(window, "SECRET MARK");
  EXPECT_TRUE(Screenshot(window, "job-settings-edited-watermark.png"));
  Keys(window, "Return");  // Save, the default button

  const std::string pdf = u.home + "/out/desk.pdf";
  ASSERT_TRUE(WaitUntil([&] { return PdfPages(pdf) == 3; }, 120)) << Diagnostics();
  EXPECT_EQ(PdfTitle(pdf), "Typed in the dialog");
  const std::string text = ShellOutput("pdftotext " + Q(pdf) + " - 2>/dev/null");
  EXPECT_NE(text.find("SECRET MARK"), std::string::npos) << text;
  EXPECT_TRUE(WaitUntil([&] { return Exists(u.home + "/status.ini"); }, 30));
}

TEST_F(DesktopEndToEndTest, CancelledSettingsDialogMakesNoPdfAndNoStatusFile) {
  const UserAccount& u = user_->Account();
  WriteSettings("showsettings=always\r\nshowsaveas=never\r\n");
  ASSERT_GT(cups_->Print(u.name, "desk", scratch_ / "three.pdf"), 0);
  const std::string window = WaitForWindow("Nimbra_Creator - Create PDF", 120);
  ASSERT_FALSE(window.empty()) << Diagnostics();
  Keys(window, "Escape");
  ASSERT_TRUE(WaitUntil([&] { return !GuiRunning(); }, 30));
  EXPECT_FALSE(Exists(u.home + "/out/desk.pdf"));
  EXPECT_EQ(ShellOutput("ls -A " + Q(u.home + "/out")), "");
  EXPECT_FALSE(Exists(u.home + "/status.ini"));
}

TEST_F(DesktopEndToEndTest, WithoutAJobTheOptionsDialogWritesThePrintersSettings) {
  const UserAccount& u = user_->Account();
  // The quick help reads the language files beside the program.
  ASSERT_EQ(
      Shell("cp " + std::string(NIMBRA_BINARY_DIR) + "/data/labels-*.txt " + Q(scratch_ / "app/")),
      0);
  ::unlink(SettingsFile().c_str());
  // The person starts gui from the desktop's menu: no arguments. The one printer on the port
  // is taken without asking.
  Background gui(AsUser(u, session_ + " CUPS_SERVER=" + Q(cups_->Socket()) + " NIMBRA_REGISTRY=" +
                               Q(scratch_ / "registry.reg") + " NIMBRA_SPOOL_FOLDER=" +
                               Q(registry_.SpoolFolder()),
                        Q(scratch_ / "app/gui") + " 2>" + Q(scratch_ / "gui.err")));
  const std::string window = WaitForWindow("Nimbra_Creator - Options", 60);
  ASSERT_FALSE(window.empty()) << "windows: "
                               << ShellOutput(X("xdotool search --name . getwindowname %@"))
                               << "\ngui: " << ReadAll(scratch_ / "gui.err");
  EXPECT_TRUE(WindowNamed("Select Instance").empty());
  ShootEveryPage(window, "options", {"general", "dialogs", "document", "watermark", "merge",
                                     "security", "other", "about"});
  Keys(window, "Return");  // OK, the default button
  ASSERT_TRUE(WaitUntil([&] { return Exists(SettingsFile()); }, 30));
  ASSERT_TRUE(WaitUntil([&] { return !gui.Running(); }, 30));
  const std::string written = ReadAll(SettingsFile());
  EXPECT_NE(written.find("[PDF Printer]"), std::string::npos) << written;
  EXPECT_NE(written.find("showsettings=always"), std::string::npos) << written;
  EXPECT_NE(written.find("output=<desktop>/<title>.pdf"), std::string::npos) << written;
}

// The actions of the finished-job notification as a service with actions sees them.
const std::string kAllActions = "default,Open,open,Open,open-folder,Open Folder";

// The finished-job notification's actions, carried out by gui after the stand-in service
// "clicks" them: a stand-in viewer (the person's default application for PDF documents and
// folders, through xdg-open) records what it is asked to open, the stand-in file manager what
// it is asked to show.
struct ActionCase {
  const char* name;
  std::string options;     // of the notification service
  std::string actions;     // the notification's actions as the service saw them
  std::string viewerGets;  // relative to the home folder; "" when the viewer must not start
  bool fileManagerGets;    // the file manager is asked to show the PDF
};

class DesktopActionsTest : public DesktopEndToEndTest,
                           public ::testing::WithParamInterface<ActionCase> {
 protected:
  std::string ServiceOptions() const override {
    return GetParam().options + " " + (GetParam().fileManagerGets ? FileManagerOption() : "");
  }
  std::string FileManagerOption() const {
    return "--file-manager=" + Q(user_->Account().home + "/file-manager.txt");
  }
};

TEST_P(DesktopActionsTest, FinishedNotificationOffersAndCarriesOutItsActions) {
  const ActionCase& c = GetParam();
  const UserAccount& u = user_->Account();
  InstallStandInViewer();
  WriteSettings("showsettings=never\r\nshowsaveas=never\r\n");
  ASSERT_GT(cups_->Print(u.name, "desk", scratch_ / "three.pdf"), 0);
  const std::string pdf = u.home + "/out/desk.pdf";
  ASSERT_TRUE(WaitUntil([&] { return PdfPages(pdf) == 3; }, 120)) << Diagnostics();
  ASSERT_TRUE(WaitUntil([&] { return !GuiRunning(); }, 30));

  // First the progress notification, then the finished one in its place, both as this program's.
  std::vector<std::string> lines;
  std::istringstream in(ReadAll(notifications_));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u) << ReadAll(notifications_);
  EXPECT_EQ(lines[0],
            "Creating PDF Document...||id=1|replaces=0|actions=|icon=nimbra-creator|"
            "entry=nimbra-creator-options|transient=1");
  EXPECT_EQ(lines[1], "PDF Document Created (3 pages)|" + pdf +
                          " was created|id=1|replaces=1|actions=" + c.actions +
                          "|icon=nimbra-creator|entry=nimbra-creator-options|transient=0");

  const std::string viewer = u.home + "/viewer.txt";
  if (c.viewerGets.empty()) {
    std::this_thread::sleep_for(std::chrono::seconds(2));  // what gui started has had its time
    EXPECT_FALSE(Exists(viewer)) << ReadAll(viewer);
  } else {
    ASSERT_TRUE(WaitUntil([&] { return Exists(viewer); }, 20)) << Diagnostics();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // written to the end
    EXPECT_EQ(ReadAll(viewer), u.home + c.viewerGets + "\n");
  }
  if (c.fileManagerGets) {
    EXPECT_EQ(ReadAll(u.home + "/file-manager.txt"), "file://" + pdf + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Actions, DesktopActionsTest,
    ::testing::Values(ActionCase{"OpenStartsTheViewerOnThePdf", "--invoke=open", kAllActions,
                                 "/out/desk.pdf", false},
                      ActionCase{"ClickOnTheNotificationOpensThePdf", "--invoke=default",
                                 kAllActions, "/out/desk.pdf", false},
                      ActionCase{"OpenFolderAsksTheFileManager", "--invoke=open-folder",
                                 kAllActions, "", true},
                      ActionCase{"OpenFolderWithoutAFileManagerOpensTheFolder",
                                 "--invoke=open-folder", kAllActions, "/out", false},
                      ActionCase{"AServiceWithoutActionsIsOfferedNone",
                                 "--no-actions --invoke=open", "", "", false}),
    [](const ::testing::TestParamInfo<ActionCase>& info) { return info.param.name; });

// A desktop with a tray (a stand-in StatusNotifierWatcher with a host): the progress shows in
// the tray's icon, no notification comes while the job runs, the balloon is a notification with
// its actions, and a click on it opens the PDF in the stand-in viewer.
class DesktopTrayTest : public DesktopEndToEndTest {
 protected:
  std::string ServiceOptions() const override { return "--tray --invoke=default"; }
};

TEST_F(DesktopTrayTest, AClickOnTheTraysBalloonOpensThePdf) {
  const UserAccount& u = user_->Account();
  InstallStandInViewer();
  WriteSettings("showsettings=never\r\nshowsaveas=never\r\n");
  ASSERT_GT(cups_->Print(u.name, "desk", scratch_ / "three.pdf"), 0);
  const std::string pdf = u.home + "/out/desk.pdf";
  ASSERT_TRUE(WaitUntil([&] { return PdfPages(pdf) == 3; }, 120)) << Diagnostics();
  ASSERT_TRUE(WaitUntil([&] { return !GuiRunning(); }, 30));
  const std::string received = ReadAll(notifications_);
  EXPECT_NE(received.find("tray|"), std::string::npos) << received;
  EXPECT_EQ(received.find("Creating PDF Document..."), std::string::npos) << received;
  EXPECT_NE(received.find("PDF Document Created (3 pages)|" + pdf +
                          " was created|id=1|replaces=0|actions=" + kAllActions +
                          "|icon=nimbra-creator|entry=nimbra-creator-options|transient=0"),
            std::string::npos)
      << received;
  const std::string viewer = u.home + "/viewer.txt";
  ASSERT_TRUE(WaitUntil([&] { return Exists(viewer); }, 20)) << received << Diagnostics();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(ReadAll(viewer), pdf + "\n");
}

// A session with neither a tray nor a notification service: nothing is shown at the end of the
// job, nothing fails, and gui does not wait for a balloon nobody sees.
class DesktopWithoutNotificationsTest : public DesktopEndToEndTest {
 protected:
  std::string ServiceOptions() const override { return "--absent"; }
};

TEST_F(DesktopWithoutNotificationsTest, TheJobEndsWithoutABalloon) {
  const UserAccount& u = user_->Account();
  WriteSettings("showsettings=never\r\nshowsaveas=never\r\n");
  ASSERT_GT(cups_->Print(u.name, "desk", scratch_ / "three.pdf"), 0);
  ASSERT_TRUE(WaitUntil([&] { return PdfPages(u.home + "/out/desk.pdf") == 3; }, 120))
      << Diagnostics();
  ASSERT_TRUE(WaitUntil([&] { return !GuiRunning(); }, 30));
  EXPECT_TRUE(WaitUntil([&] { return Exists(u.home + "/status.ini"); }, 30));
  EXPECT_FALSE(Exists(notifications_));
}

// A GNOME session where Qt's GTK integration is installed: the job's Save As is GTK's own file
// dialog (with the title, the name typed over the proposal and Enter as with Qt's), and the
// overwrite question is still ours, asked once.
class DesktopGtkTest : public DesktopEndToEndTest {
 protected:
  std::string SessionExtras() const override { return " XDG_CURRENT_DESKTOP=GNOME"; }
};

TEST_F(DesktopGtkTest, SaveAsIsTheDesktopsOwnFileDialog) {
  if (!Exists("/usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/libqgtk3.so")) {
    GTEST_SKIP() << "Qt's GTK integration is not installed (scripts/install-deps.sh)";
  }
  const UserAccount& u = user_->Account();
  const std::string target = u.home + "/out/chosen.pdf";
  WriteAll(target, "an older file");
  Shell("chown " + std::to_string(u.uid) + " " + Q(target));
  ASSERT_GT(cups_->Print(u.name, "desk", scratch_ / "three.pdf"), 0);
  const std::string window = WaitForWindow("Save PDF Document As", 120);
  ASSERT_FALSE(window.empty()) << Diagnostics();
  EXPECT_TRUE(Screenshot(window, "gtk-save-as.png"));
  // GTK marks its windows with properties of its own; Qt's file dialog has none.
  const std::string properties = ShellOutput(X("xprop -id " + window));
  EXPECT_NE(properties.find("_GTK_"), std::string::npos) << properties;
  ASSERT_EQ(
      Shell(X("xdotool windowfocus --sync " + window + " key ctrl+a type --delay 10 " + Q(target))),
      0);
  ASSERT_EQ(Shell(X("xdotool key Return")), 0);
  std::string question;
  ASSERT_TRUE(WaitUntil([&] { return !(question = WindowNamed("Nimbra Creator")).empty(); }, 30));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(Screenshot(question, "gtk-overwrite-question.png"));
  ASSERT_EQ(Shell(X("xdotool windowfocus --sync " + question + " key Return")), 0);
  ASSERT_TRUE(WaitUntil([&] { return PdfPages(target) == 3; }, 120)) << Diagnostics();
}

// The person's session speaks another language: the backend passes the locale on, and gui's
// windows, the job's settings dialog and the options dialog, come in that language. A picture of
// every page of both is kept in the test's output folder.
struct LanguageCase {
  const char* language;
  const char* locale;
  const char* createPdf;  // the window titles' words
  const char* options;
};

class DesktopLanguageTest : public DesktopEndToEndTest,
                            public ::testing::WithParamInterface<LanguageCase> {
 protected:
  std::string SessionExtras() const override { return std::string(" LANG=") + GetParam().locale; }
  // The window titled `title`. xdotool matches names byte by byte in the C locale: letters
  // outside ASCII are matched by ".*", and the whole name is compared afterwards.
  std::string WindowTitled(const std::string& title, int seconds) {
    std::string pattern;
    for (char c : title) {
      if (static_cast<unsigned char>(c) < 0x80) {
        pattern += c;
      } else if (!pattern.ends_with(".*")) {
        pattern += ".*";
      }
    }
    const std::string window = WaitForWindow(pattern, seconds);
    if (window.empty()) return "";
    std::string name = ShellOutput(X("xdotool getwindowname " + window));
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name == title ? window : "";
  }
};

TEST_P(DesktopLanguageTest, BothDialogsComeInThePersonsLanguage) {
  const LanguageCase& c = GetParam();
  const UserAccount& u = user_->Account();
  ASSERT_EQ(
      Shell("cp " + std::string(NIMBRA_BINARY_DIR) + "/data/labels-*.txt " + Q(scratch_ / "app/")),
      0);
  WriteSettings("showsettings=always\r\nshowsaveas=never\r\n");
  ASSERT_GT(cups_->Print(u.name, "desk", scratch_ / "three.pdf"), 0);
  const std::string job = WindowTitled(std::string("Nimbra_Creator - ") + c.createPdf, 120);
  ASSERT_FALSE(job.empty()) << "windows: "
                            << ShellOutput(X("xdotool search --name . getwindowname %@"))
                            << Diagnostics();
  ShootEveryPage(job, std::string(c.language) + "-job-settings", kJobPages);
  Keys(job, "Escape");
  ASSERT_TRUE(WaitUntil([&] { return !GuiRunning(); }, 30));

  Background gui(AsUser(u,
                        session_ + " CUPS_SERVER=" + Q(cups_->Socket()) +
                            " NIMBRA_REGISTRY=" + Q(scratch_ / "registry.reg") +
                            " NIMBRA_SPOOL_FOLDER=" + Q(registry_.SpoolFolder()),
                        Q(scratch_ / "app/gui") + " 2>" + Q(scratch_ / "gui.err")));
  const std::string options = WindowTitled(std::string("Nimbra_Creator - ") + c.options, 60);
  ASSERT_FALSE(options.empty()) << "gui: " << ReadAll(scratch_ / "gui.err");
  ShootEveryPage(
      options, std::string(c.language) + "-options",
      {"general", "dialogs", "document", "watermark", "merge", "security", "other", "about"});
  Keys(options, "Escape");
  EXPECT_TRUE(WaitUntil([&] { return !gui.Running(); }, 30));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, DesktopLanguageTest,
    ::testing::Values(LanguageCase{"de", "de_AT.UTF-8", "PDF erstellen", "Optionen"},
                      LanguageCase{"fr", "fr_FR.UTF-8", "Créer un PDF", "Options"},
                      LanguageCase{"es", "es_ES.UTF-8", "Crear PDF", "Opciones"}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return info.param.language; });

}  // namespace
}  // namespace nimbra
