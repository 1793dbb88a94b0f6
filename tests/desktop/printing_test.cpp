// A person at a desktop prints: a display of the test's own (Xvfb), a private session bus with a
// stand-in notification service, a test user printing with lp through a private cupsd, and the
// windows of gui (Save As, the per-job settings dialog, the options dialog) answered with real
// key presses (xdotool). Screenshots of every window and of every page of the two settings
// dialogs are kept in the test's output folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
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

    display_.emplace("Xvfb :" + std::to_string(kDisplay) +
                     " -ac -nolisten tcp -screen 0 1024x768x24 2>/dev/null");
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
               " DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime_ + "/bus";
    bus_.emplace(AsUser(u, session_,
                        "dbus-daemon --session --nofork --address=unix:path=" + runtime_ + "/bus"));
    ASSERT_TRUE(WaitUntil([&] { return Exists(runtime_ + "/bus"); }, 20));
    notifications_ = u.home + "/notifications.txt";
    // Run from a copy: the user may not be able to enter the build folder.
    const std::string service = scratch_ / "app/notification_service";
    ASSERT_EQ(Shell("install -m 0755 " + Q(kService) + " " + Q(service)), 0);
    service_.emplace(AsUser(u, session_, Q(service) + " " + Q(notifications_) + " 1000"));
    ASSERT_TRUE(WaitUntil([&] { return service_->Running(); }, 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the name is taken

    cups_.emplace(scratch_, kBackend, scratch_ / "registry.reg");
    ASSERT_TRUE(cups_->Ok()) << cups_->ErrorLog();
  }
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
      if (name.ends_with(".log")) text += ReadAll(entry.path());
    }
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
  ASSERT_TRUE(
      WaitUntil([&] { return ReadAll(notifications_).find('\n') != std::string::npos; }, 30));
  const auto notified = std::chrono::steady_clock::now();
  const std::string received = ReadAll(notifications_);
  EXPECT_NE(received.find("PDF Document Created (3 pages)|"), std::string::npos) << received;
  EXPECT_NE(received.find(target + " was created"), std::string::npos) << received;
  // The service closes the notification after 1 s; that ends gui's wait, well before 5 s.
  ASSERT_TRUE(WaitUntil([&] { return !GuiRunning(); }, 10));
  EXPECT_LT(std::chrono::steady_clock::now() - notified, std::chrono::seconds(4));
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
  // The quick help reads the language file beside the program.
  ASSERT_EQ(Shell("cp " + Q(std::string(NIMBRA_BINARY_DIR) + "/data/labels.txt") + " " +
                  Q(scratch_ / "app/labels.txt")),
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

}  // namespace
}  // namespace nimbra
