// Capture of a job through the function table and its hand-off to gui, as the job's user.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "monitor/job_capture.h"
#include "monitor/monitor.h"
#include "monitor/port_list.h"
#include "monitor/port_monitor.h"
#include "monitor/spooler.h"
#include "monitor/user_account.h"
#include "monitor/work_area.h"
#include "tests/monitor/monitor_support.h"

namespace nimbra {
namespace {

using namespace test;

class RecordingSpooler : public Spooler {
 public:
  // Every call reports the same job owned by "someone" on "machine", whatever printer or job id is
  // asked for; the "User Name: someone" line expected in the job log comes from here.
  std::optional<JobInfo1> GetJob(std::string_view, uint32_t) override {
    return JobInfo1{"machine", "someone"};
  }
  // Commands are appended in call order and each call reports success, so tests compare the whole
  // sequence, e.g. {kDelete} after a hand-off or {kRestart, kPause} for a held job.
  bool SetJob(std::string_view printer, uint32_t jobId, JobControl command) override {
    commands.push_back(command);
    lastPrinter = std::string(printer);
    lastJob = jobId;
    return true;
  }
  std::vector<JobControl> commands;
  std::string lastPrinter;
  uint32_t lastJob = 0;
};

// Each test gets a registry that lists the port TVPDF29 and points the app folder at a recording
// gui, a port monitor over RecordingSpooler, a ClientScope for a created user, and that port
// already open.
class JobCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipped rather than failed, since capture for another account cannot run without root.
    if (!IsRoot()) GTEST_SKIP() << "capturing for another user needs root";
    if (!user_.Ok()) GTEST_SKIP() << "useradd is not available";
    registry_.SetPorts({"TVPDF29"});
    registry_.SetAppFolder(scratch_ / "app");
    WriteRecordingGui(scratch_ / "app", scratch_ / "record");
    ::mkdir((scratch_ / "program").c_str(), 0755);
    // The port list and app folder are written before the monitor starts, and the port is opened
    // only after that.
    monitor_ = portMonitor_.Start(kPortsRegistryRoot);
    // The client scope is entered after the monitor starts; TearDown leaves it before the
    // fixture's other members are destroyed.
    client_.emplace(user_.Account());
    ASSERT_TRUE(monitor_->Monitor.pfnOpenPort("TVPDF29", &port_));
  }
  void TearDown() override { client_.reset(); }

  // The document goes in as level-1 DocInfo1 with datatype RAW and no output file; job id 7 by
  // default is the id the SetJob checks expect.
  bool Start(const char* document, uint32_t jobId = 7) {
    DocInfo1 info{document, nullptr, "RAW"};
    return monitor_->Monitor.pfnStartDocPort(port_, "Nimbra_Creator", jobId, 1,
                                             reinterpret_cast<const uint8_t*>(&info));
  }
  // An ASSERT inside this void helper returns only from the helper; the EXPECT then checks that
  // every byte was reported written.
  void Write(const std::string& data) {
    uint32_t written = 0;
    ASSERT_TRUE(monitor_->Monitor.pfnWritePort(
        port_, reinterpret_cast<const uint8_t*>(data.data()), data.size(), &written));
    EXPECT_EQ(written, data.size());
  }
  // Treats the opaque handle as the monitor's PortEntry so tests can read spoolFile, spoolHandle
  // and flags.
  PortEntry& Port() { return *static_cast<PortEntry*>(port_); }

  ScratchFolder scratch_;
  // Members are built in declaration order: scratch_ must exist before registry_ and the
  // environment entries that use its paths.
  TestRegistry registry_{scratch_};
  // gui's fallback folders are looked for beside the program: a folder the user cannot write.
  ScopedEnv appFolderEnv_{"NIMBRA_APP_FOLDER", (scratch_ / "program").c_str()};
  // Something in the backend's own environment that must never reach gui.
  ScopedEnv leak_{"NIMBRA_SHOULD_NOT_LEAK", "cups"};
  TestUser user_{"cap"};
  RecordingSpooler spooler_;
  // Gets a pointer to spooler_, which is declared above and so outlives nothing it needs.
  PortMonitor portMonitor_{&spooler_};
  MonitorEx* monitor_ = nullptr;
  PortHandle port_ = nullptr;
  std::optional<ClientScope> client_;
};

TEST_F(JobCaptureTest, JobIsCapturedAsTheUserAndHandedToGuiRunningAsTheUser) {
  const std::string data = "%!PS-Adobe-3.0\n%%Title: (x)\nshowpage\n";
  // The document name carries quotes and non-ASCII bytes to show both reach gui, the quotes
  // doubled and the bytes unchanged.
  ASSERT_TRUE(Start("Say \"hi\" \xC3\xBC"));
  const std::string spoolFile = Port().spoolFile;
  // rfind(prefix, 0) == 0 is a starts-with test: the spool file lies inside the user's work area.
  EXPECT_EQ(spoolFile.rfind(registry_.WorkArea(user_.Account().uid), 0), 0u) << spoolFile;
  EXPECT_EQ(OwnerOf(spoolFile), user_.Account().uid);
  struct stat st {};
  ASSERT_EQ(::stat(spoolFile.c_str(), &st), 0);
  // Only the owner may read or write the captured data.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Two writes split at byte 10; the copy checked later must be their exact concatenation.
  Write(data.substr(0, 10));
  Write(data.substr(10));
  ASSERT_TRUE(monitor_->Monitor.pfnEndDocPort(port_));
  // A completed hand-off deletes the job from the queue exactly once, with no restart or pause.
  EXPECT_EQ(spooler_.commands, std::vector<JobControl>{JobControl::kDelete});
  EXPECT_EQ(spooler_.lastJob, 7u);
  // The capturing flag is cleared at the end, so the port can take another job.
  EXPECT_FALSE(Port().flags & kPortCapturing);

  ASSERT_EQ(WaitForOutput((scratch_ / "record/done").c_str(), 20000), 1);
  const std::string arg = ReadAll(scratch_ / "record/arg");
  std::smatch m;
  // gui receives one argument of key="value" pairs; the document name's quotes appear doubled and
  // the session id is hex digits and hyphens.
  ASSERT_TRUE(std::regex_match(arg, m, std::regex(
      "ps=\"([^\"]+)\", sessionid=\"([0-9a-f-]+)\", doc=\"Say \"\"hi\"\" \xC3\xBC\", "
      "printer=\"Nimbra_Creator\"")))
      << arg;
  EXPECT_EQ(m[1].str(), spoolFile);
  // The spool file name is the work area, the session id and "_printer.ps", so the same id links
  // the file, the gui call and the log.
  EXPECT_EQ(spoolFile, registry_.WorkArea(user_.Account().uid) + m[2].str() + "_printer.ps");
  EXPECT_EQ(ReadAll(scratch_ / "record/ps.copy"), data);
  EXPECT_EQ(ReadAll(scratch_ / "record/ps.owner"), std::to_string(user_.Account().uid) + "\n");
  EXPECT_EQ(ReadAll(scratch_ / "record/uid"), std::to_string(user_.Account().uid) + "\n");
  EXPECT_EQ(ReadAll(scratch_ / "record/cwd"), user_.Account().home + "\n");
  const std::string env = ReadAll(scratch_ / "record/env");
  EXPECT_NE(env.find("HOME=" + user_.Account().home + "\n"), std::string::npos) << env;
  EXPECT_NE(env.find("USER=" + user_.Account().name + "\n"), std::string::npos) << env;
  EXPECT_NE(env.find("LOGNAME=" + user_.Account().name + "\n"), std::string::npos) << env;
  EXPECT_NE(env.find("PATH=/usr/local/bin:/usr/bin:/bin\n"), std::string::npos) << env;
  EXPECT_EQ(env.find("NIMBRA_SHOULD_NOT_LEAK"), std::string::npos) << env;
  EXPECT_EQ(env.find("NIMBRA_EVENT_FOLDER"), std::string::npos) << env;

  // The log of the job lives in the user's work area, belongs to the user and starts afresh.
  const std::string log = ReadAll(registry_.WorkArea(user_.Account().uid) + "port.log");
  // The log's second line carries the same session id that gui was given.
  EXPECT_EQ(log.rfind("[MyStartDocPort] Start Doc\n[MyStartDocPort] Session Id: " + m[2].str(), 0),
            0u) << log;
  // Only the presence of each line is checked, not their order.
  for (const char* line : {"[MyStartDocPort] Printer Name: Nimbra_Creator\n",
                           "[MyStartDocPort] Printer Job - User Name: someone\n",
                           "[MakePDF] Document Name is : Say \"hi\" \xC3\xBC\n",
                           "[RunGUI] Launch GUI\n", "[RunProcessAsUser] Impersonate: End\n",
                           "[MakePDF] Status: Success\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  EXPECT_EQ(OwnerOf(registry_.WorkArea(user_.Account().uid) + "port.log"), user_.Account().uid);
}

// A second start while a job is capturing fails and leaves the first job's spool file in place;
// EndDocPort then closes the first job.
TEST_F(JobCaptureTest, SecondStartOnACapturingPortIsRefused) {
  ASSERT_TRUE(Start("first"));
  const std::string first = Port().spoolFile;
  EXPECT_FALSE(Start("second"));
  EXPECT_EQ(Port().spoolFile, first);
  ASSERT_TRUE(monitor_->Monitor.pfnEndDocPort(port_));
}

// Without a safe work area the job waits in the queue, and the message names the cause; no
// other place is tried.
TEST_F(JobCaptureTest, JobIsHeldWithTheCauseWhenThereIsNoSafeWorkArea) {
  // Work areas are per-uid folders below this spool folder, as the check on spool + "/" + uid
  // further down shows.
  const std::string spool = registry_.SpoolFolder();
  const std::string cause = "ERROR: PDF Printer - Unable to create working area: The work area of user " +
                            std::to_string(user_.Account().uid) + " is not available. The folder " +
                            spool;
  struct Case {
    const char* what;
    // With mode 0 the folder is removed and not made again.
    mode_t mode;  // 0: no spool folder
    std::string message;
  } cases[] = {
      {"no spool folder", 0, cause + " does not exist.\n"},
      {"spool folder open to everybody", 0777, cause + " cannot be used: other users can write to it.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::rmdir(spool.c_str());
    // mkdir's mode is reduced by the umask, so chmod afterwards sets 0777 exactly.
    if (c.mode != 0) {
      ::mkdir(spool.c_str(), c.mode);
      ::chmod(spool.c_str(), c.mode);
    }
    // Cleared so each case sees only the commands of its own start.
    spooler_.commands.clear();
    // The cause goes to standard error, where CUPS reads backend messages; gtest's CaptureStderr
    // collects it.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Start("doc"));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    // Restart then pause keeps the job in the queue instead of deleting it.
    EXPECT_EQ(spooler_.commands,
              (std::vector<JobControl>{JobControl::kRestart, JobControl::kPause}));
    // No file was opened for the job.
    EXPECT_EQ(Port().spoolHandle, -1);
    EXPECT_FALSE(Port().flags & kPortCapturing);
    // Nothing reaches the port and the end of the job deletes nothing.
    Write("");
    // Writing nothing and ending the job still succeed, and no delete is added: the list stays at
    // the two hold commands.
    EXPECT_TRUE(monitor_->Monitor.pfnEndDocPort(port_));
    EXPECT_EQ(spooler_.commands.size(), 2u);
    // No per-user folder is created inside a missing or world-writable spool folder.
    EXPECT_FALSE(Exists(spool + "/" + std::to_string(user_.Account().uid)));
  }
}

// A user starts a set-user-id program (standing in for passwd waiting on its input) with a
// TMPDIR and a display of their choice. Its /proc entry is root's, but it does not speak for
// root: root's work area stays root's folder in the spool folder, and nothing of that
// environment reaches a gui started for root.
TEST_F(JobCaptureTest, ASetUserIdProgramOfAnotherUserDoesNotChooseRootsWorkArea) {
  const std::string standIn = scratch_ / "passwd-stand-in";
  // A root-owned, set-user-id copy of sleep: it runs with effective uid 0 while its real uid is
  // the user's.
  ASSERT_EQ(Shell("cp /bin/sleep '" + standIn + "' && chown root:root '" + standIn +
                  "' && chmod 4755 '" + standIn + "'"),
            0);
  // A world-writable folder handed to the program as TMPDIR; it must stay empty.
  const std::string evil = scratch_ / "evil";
  ::mkdir(evil.c_str(), 0777);
  ::chmod(evil.c_str(), 0777);
  const std::string pidFile = scratch_ / "stand-in.pid";
  // setpriv sets the real ids to the user's, env -i leaves only TMPDIR and DISPLAY, and the
  // background pid is written from $!.
  ASSERT_EQ(Shell("setpriv --reuid=" + std::to_string(user_.Account().uid) + " --regid=" +
                  std::to_string(user_.Account().gid) + " --init-groups env -i TMPDIR='" + evil +
                  "' DISPLAY=:77 '" + standIn + "' 60 >/dev/null 2>&1 & echo $! > '" + pidFile +
                  "'"),
            0);
  const pid_t pid = std::stoi(ReadAll(pidFile));
  struct Stop {
    pid_t pid;
    ~Stop() { ::kill(pid, SIGKILL); }
  } stop{pid};
  std::string status;
  // Polls up to 100 × 20 ms = 2 s for a Uid line with the user's real uid followed by effective
  // uid 0, i.e. the set-user-id bit took effect.
  for (int i = 0; i < 100 && status.find("Uid:\t" + std::to_string(user_.Account().uid) + "\t0\t") ==
                                 std::string::npos;
       ++i) {
    ::usleep(20000);
    status = ReadAll("/proc/" + std::to_string(pid) + "/status");
  }
  // On a filesystem where set-user-id is ignored the effective uid never becomes 0, so the case
  // cannot be built.
  if (status.find("Uid:\t" + std::to_string(user_.Account().uid) + "\t0\t") == std::string::npos) {
    GTEST_SKIP() << "the set-user-id stand-in does not run as root here (nosuid?)\n" << status;
  }

  ClientScope asRoot(*LookupUserAccount("root"));
  EXPECT_EQ(GetWorkArea(), registry_.WorkArea(0));
  const std::vector<std::string> environment = UserEnvironmentBlock(*LookupUserAccount("root"));
  EXPECT_NE(EnvironmentValue(environment, "DISPLAY"), ":77");
  EXPECT_NE(EnvironmentValue(environment, "TMPDIR"), evil);
  EXPECT_TRUE(std::filesystem::is_empty(evil));
  EXPECT_EQ(OwnerOf(registry_.WorkArea(0)), 0u);
}

TEST_F(JobCaptureTest, GuiThatCannotStartRemovesTheSpoolFileAndEndsTheJob) {
  // An app folder with no gui program in it, so the launch fails.
  registry_.SetAppFolder(scratch_ / "nogui");
  ::mkdir((scratch_ / "nogui").c_str(), 0755);
  for (bool debugMarker : {false, true}) {
    SCOPED_TRACE(debugMarker ? "with debug marker" : "without debug marker");
    // The marker is written only in the second pass and then stays; false comes first so the first
    // pass runs without it.
    if (debugMarker) WriteAll(scratch_ / "nogui/debug.txt", "");
    spooler_.commands.clear();
    ASSERT_TRUE(Start("doc"));
    const std::string spoolFile = Port().spoolFile;
    Write("%!PS\n");
    ASSERT_TRUE(monitor_->Monitor.pfnEndDocPort(port_));
    // The spool file is kept only when debug.txt exists in the app folder.
    EXPECT_EQ(Exists(spoolFile), debugMarker);
    // A failed launch still deletes the job from the queue.
    EXPECT_EQ(spooler_.commands, std::vector<JobControl>{JobControl::kDelete});
    const std::string log = ReadAll(registry_.WorkArea(user_.Account().uid) + "port.log");
    EXPECT_NE(log.find("[RunProcessAsUser] CreateProcessAsUser failed: Error=2, ProcessId=0\n"),
              std::string::npos) << log;
    EXPECT_NE(log.find("[RunGUI] Launch of GUI failed: \"" + scratch_ / "nogui/gui" + "\" ps="),
              std::string::npos) << log;
    // The removal is logged only when the file was actually removed, that is without the marker.
    EXPECT_EQ(log.find("[MakePDF] Remove PS file: " + spoolFile) != std::string::npos,
              !debugMarker) << log;
    EXPECT_NE(log.find("[MakePDF] Status: Error\n"), std::string::npos) << log;
    ::unlink(spoolFile.c_str());
  }
}

TEST_F(JobCaptureTest, FailedWriteHoldsTheJobInsteadOfDeletingIt) {
  ASSERT_TRUE(Start("big"));
  // A real write failure: the file-size limit of the process (root is not exempt).
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // SIGXFSZ is ignored so that passing the size limit makes the write come up short instead of
  // ending the test process.
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Soft limit 4096 bytes against an 8192-byte block: exactly 4096 are written before the failure.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string block(8192, 'x');
  uint32_t written = 0;
  // The call still reports success; the failure shows only in the written count and the hold
  // commands.
  EXPECT_TRUE(monitor_->Monitor.pfnWritePort(
      port_, reinterpret_cast<const uint8_t*>(block.data()), block.size(), &written));
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(written, 4096u);
  EXPECT_EQ(spooler_.commands,
            (std::vector<JobControl>{JobControl::kRestart, JobControl::kPause}));
  // The partial spool file is still handed to gui, as the done marker shows, but no delete follows
  // the hold.
  ASSERT_TRUE(monitor_->Monitor.pfnEndDocPort(port_));
  // Handed off as it is, but never deleted from the queue.
  EXPECT_EQ(spooler_.commands.size(), 2u);
  EXPECT_EQ(WaitForOutput((scratch_ / "record/done").c_str(), 20000), 1);
}

// Parameter strings.
TEST(JobParameters, EscapeQuotesDoublesQuotesWithinTheLimit) {
  struct Case {
    std::string in;
    std::size_t limit;
    std::string out;
  } cases[] = {
      {"plain", 1500, "plain"},
      {"Say \"hi\"", 1500, "Say \"\"hi\"\""},
      {"abcdef", 6, "abc"},        // stops once limit - 3 positions are used
      {"ab\"cd", 6, "ab\"\""},     // a quote counts two and may end one past the stop
      {"\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC", 6, "\xC3\xBC\xC3\xBC\xC3\xBC"},  // never splits
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeQuotes(c.in, c.limit), c.out) << c.in;
  // Both lengths fit the rule in the cases above with a limit of 1500: plain characters stop at
  // 1497, and 748 doubled quotes make 1496, still under 1497, so one more quote ends at 1498.
  EXPECT_EQ(EscapeQuotes(std::string(3000, '"')).size(), 1498u);
  EXPECT_EQ(EscapeQuotes(std::string(3000, 'a')).size(), 1497u);
}

TEST(JobParameters, LongNamesShortenTheDocumentNameNeverThePath) {
  // The path is longer than any part that may be cut; it must pass whole.
  const std::string path = "/var/spool/nimbra-creator/1000/x_printer.ps";
  const std::string printer(600, 'p');
  struct Case {
    std::string doc;
    std::string prn;
  } cases[] = {{std::string(999, '"'), printer},
               {std::string(999, 'd'), std::string(999, 'p')},
               {std::string(999, '\xE2') , "P"}};
  for (const Case& c : cases) {
    std::string params = BuildJobParameters(path, "x", c.doc, c.prn);
    // The limit is on CharacterCount of the whole string.
    EXPECT_LE(CharacterCount(params), kParameterLimit);
    // The path and session id come first and unchanged.
    EXPECT_EQ(params.rfind("ps=\"" + path + "\", sessionid=\"x\", doc=\"", 0), 0u);
    // + 5 skips doc=" itself.
    std::size_t docStart = params.find("doc=\"") + 5;
    // The last separator is taken, so text inside the document name cannot be mistaken for it.
    std::size_t docEnd = params.rfind("\", printer=\"");
    std::string doc = params.substr(docStart, docEnd - docStart);
    // The kept part of the document name is whole: its quotes stay doubled.
    EXPECT_EQ(std::count(doc.begin(), doc.end(), '"') % 2, 0);
    // + 12 skips the 12 characters of `", printer="`, and the extra 1 in the length drops the
    // closing quote.
    std::string prn = params.substr(docEnd + 12, params.size() - docEnd - 13);
    // Printer names under 900 characters must pass whole; here that is the 600-character name,
    // while the 999-character one is not checked.
    if (c.prn.size() < 1000 - 100) {
      EXPECT_EQ(prn, c.prn);
    }
  }
  // Short names pass whole.
  EXPECT_EQ(BuildJobParameters("/w/a_printer.ps", "id", "Doc", "P"),
            "ps=\"/w/a_printer.ps\", sessionid=\"id\", doc=\"Doc\", printer=\"P\"");
}

TEST(JobParameters, SessionIdIsALowerCaseGuid) {
  const std::string id = MakeSessionId();
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
      << id;
  // Two calls give different ids.
  EXPECT_NE(id, MakeSessionId());
}

}  // namespace
}  // namespace nimbra
