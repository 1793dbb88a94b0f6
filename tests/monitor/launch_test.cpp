// Starting gui: its place, its command line, waiting, messages and the user's environment.
#include "monitor/launch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "monitor/monitor.h"
#include "monitor/monitor_log.h"
#include "monitor/port_monitor.h"
#include "monitor/user_account.h"
#include "tests/monitor/monitor_support.h"

namespace nimbra {
namespace {

using namespace test;

// The scratch folder, a registry of test settings and a MonitorLog that RunGUI and GUIMessage
// write to.
class LaunchTest : public ::testing::Test {
 protected:
  // Reads a file the recording gui wrote under record/.
  std::string Record(const char* name) {
    return ReadAll(scratch_ / (std::string("record/") + name));
  }
  // Waits up to 20000 ms for the recording gui's done marker.
  bool WaitDone() { return WaitForOutput((scratch_ / "record/done").c_str(), 20000) == 1; }

  ScratchFolder scratch_;
  TestRegistry registry_{scratch_};
  MonitorLog log_;
};

TEST_F(LaunchTest, GuiPathHasOneSlashWhateverTheAppFolderEndsWith) {
  WriteRecordingGui(scratch_ / "app", scratch_ / "record");
  // With and without a trailing slash, the program must be found at .../app/gui.
  for (std::string folder : {scratch_ / "app", scratch_ / "app/"}) {
    ::unlink((scratch_ / "record/done").c_str());
    registry_.SetAppFolder(folder);
    // Waiting 0 does not wait for the program, so WaitDone is needed; the done marker was removed
    // first so an earlier run cannot satisfy it.
    ASSERT_TRUE(RunGUI(log_, "a=1", 0));
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(Record("prog"), scratch_ / "app/gui");
    EXPECT_EQ(Record("arg"), "a=1");
  }
}

TEST_F(LaunchTest, MissingAppFolderOrProgramFails) {
  // No app folder in the registry; after that, a folder that does not exist, with or without
  // waiting.
  EXPECT_FALSE(RunGUI(log_, "a=1", 0));
  registry_.SetAppFolder(scratch_ / "absent");
  EXPECT_FALSE(RunGUI(log_, "a=1", 0));
  EXPECT_FALSE(RunGUI(log_, "a=1", -1));
}

TEST_F(LaunchTest, WaitingEndsAProgramThatRunsTooLong) {
  // The gui sleeps 30 seconds, far longer than the wait of 300 given to RunGUI, so it is still
  // running when the wait ends.
  WriteRecordingGui(scratch_ / "app", scratch_ / "record", /*sleepSeconds=*/30);
  registry_.SetAppFolder(scratch_ / "app");
  EXPECT_FALSE(RunGUI(log_, "slow", 300));
  // The recording gui writes its pid before it sleeps, so the pid is there even though done never
  // comes.
  ASSERT_EQ(WaitForOutput((scratch_ / "record/pid").c_str(), 5000), 1);
  const pid_t pid = std::stoi(Record("pid"));
  // The program was ended and reaped: no such process remains.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_FALSE(Exists(scratch_ / "record/done"));
}

TEST_F(LaunchTest, WaitingWithoutLimitReturnsWhenTheProgramHasEnded) {
  WriteRecordingGui(scratch_ / "app", scratch_ / "record");
  registry_.SetAppFolder(scratch_ / "app");
  // Waiting -1 returns only after the program has ended, so the done marker exists without
  // polling.
  ASSERT_TRUE(RunGUI(log_, "x", -1));
  EXPECT_TRUE(Exists(scratch_ / "record/done"));
}

TEST_F(LaunchTest, MessagesPassQuotesDoubledAndLineBreaksAsTheyAre) {
  WriteRecordingGui(scratch_ / "app", scratch_ / "record");
  registry_.SetAppFolder(scratch_ / "app");
  ASSERT_TRUE(GUIMessage(log_, "Say \"hi\"\nnow", MonitorIcon::kError, -1));
  // Quotes are doubled and the line break stays a raw newline inside the msg value.
  EXPECT_EQ(Record("arg"), "msg=\"Say \"\"hi\"\"\nnow\", icon=\"error\"");
  struct {
    int icon;
    const char* word;
  } icons[] = {{16, "error"}, {48, "exclamation"}, {64, "information"}, {32, "information"}};
  for (auto& c : icons) EXPECT_EQ(IconParameter(c.icon), c.word) << c.icon;
}

TEST_F(LaunchTest, AddAndConfigurePortShowTheirMessagesThroughGui) {
  WriteRecordingGui(scratch_ / "app", scratch_ / "record");
  registry_.SetAppFolder(scratch_ / "app");
  // A port monitor with no spooler, enough for calls that only show a message.
  PortMonitor portMonitor;
  MonitorEx* monitor = portMonitor.Start(kPortsRegistryRoot);
  struct {
    std::function<bool()> call;
    const char* arg;
  } cases[] = {
      {[&] { return monitor->Monitor.pfnAddPort(nullptr, nullptr, nullptr); },
       "msg=\"You cannot add a new port of this type. Please use the existing one.\", "
       "icon=\"exclamation\""},
      {[&] { return monitor->Monitor.pfnConfigurePort(nullptr, nullptr, "TVPDF29"); },
       "msg=\"This port cannot be configured.\", icon=\"information\""},
      {[&] { return monitor->Monitor.pfnDeletePort(nullptr, nullptr, "NONE"); },
       "msg=\"An unknown error has occurred\n\nCouldn't remove the port.\", icon=\"error\""},
  };
  for (auto& c : cases) {
    ::unlink((scratch_ / "record/done").c_str());
    // Each call shows its message through gui and still returns true; done is removed first so
    // WaitDone sees this call's gui.
    EXPECT_TRUE(c.call());
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(Record("arg"), c.arg);
  }
}

TEST(UserEnvironment, VariablesAreFoundByTheirExactName) {
  // Names match exactly: TEMP must not match TEMPDIR, lookup is case-sensitive, and an empty value
  // is "" rather than absent.
  const std::vector<std::string> block = {"TEMPDIR=/a", "TEMP=/b", "tmp=/c", "EMPTY="};
  EXPECT_EQ(EnvironmentValue(block, "TEMP"), "/b");
  EXPECT_EQ(EnvironmentValue(block, "TEMPDIR"), "/a");
  EXPECT_EQ(EnvironmentValue(block, "TMP"), std::nullopt);
  EXPECT_EQ(EnvironmentValue(block, "EMPTY"), "");
  EXPECT_EQ(EnvironmentValue({"TEMPDIR=/a"}, "TEMP"), std::nullopt);
}

TEST(UserEnvironment, GraphicalSessionIsTakenFromTheUsersOwnProcesses) {
  ScratchFolder proc;
  const uid_t me = ::getuid();
  const std::string mine = std::to_string(me);
  // A fake /proc entry: its environment and its real, effective, saved and file-system users.
  auto process = [&](const std::string& pid, const std::string& environ, const std::string& uids) {
    ::mkdir((proc / pid).c_str(), 0755);
    WriteAll(proc / (pid + "/environ"), environ);
    WriteAll(proc / (pid + "/status"), "Name:\tx\nUid:\t" + uids + "\nGid:\t0\t0\t0\t0\n");
  };
  // Another user's set-user-id program running with the user's effective id (what passwd is
  // for root), another user's session, a process of the user without a display, and one with.
  process("3", std::string("DISPLAY=:7\0TMPDIR=/tmp/evil\0", 28),
          "65534\t" + mine + "\t" + mine + "\t" + mine);
  // Explicit lengths are needed because a std::string built from a literal alone stops at the
  // first NUL.
  process("5", std::string("DISPLAY=:9\0", 11), "65534\t65534\t65534\t65534");
  process("10", std::string("TMPDIR=/nope\0LANG=xx\0", 21),
          mine + "\t" + mine + "\t" + mine + "\t" + mine);
  std::string display;
  // Entries are NUL-separated, as in a real /proc/<pid>/environ.
  for (const char* entry : {"DISPLAY=:5", "XAUTHORITY=/home/u/.Xauthority", "SECRET=1",
                            "LANG=de_DE.UTF-8", "LANGUAGE=de_AT:fr", "LC_MESSAGES=es_ES.UTF-8",
                            "LC_TIME=fr_FR.UTF-8", "XDG_CURRENT_DESKTOP=KDE"}) {
    display += entry;
    display += '\0';
  }
  // Only pid 20 belongs wholly to the user and has a display, so the session values must come from
  // it alone.
  process("20", display, mine + "\t" + mine + "\t" + mine + "\t" + mine);
  // No record of logind here: the process scan.
  std::vector<std::string> session = SessionEnvironment(me, proc.Path(), proc / "no-logind");
  // Only the session variables checked below pass through; SECRET must be dropped.
  EXPECT_EQ(EnvironmentValue(session, "DISPLAY"), ":5");
  EXPECT_EQ(EnvironmentValue(session, "XAUTHORITY"), "/home/u/.Xauthority");
  EXPECT_EQ(EnvironmentValue(session, "LANG"), "de_DE.UTF-8");
  EXPECT_EQ(EnvironmentValue(session, "LANGUAGE"), "de_AT:fr");
  EXPECT_EQ(EnvironmentValue(session, "LC_MESSAGES"), "es_ES.UTF-8");
  EXPECT_EQ(EnvironmentValue(session, "LC_TIME"), "fr_FR.UTF-8");
  EXPECT_EQ(EnvironmentValue(session, "XDG_CURRENT_DESKTOP"), "KDE");
  EXPECT_EQ(EnvironmentValue(session, "SECRET"), std::nullopt);
  // Pid 3's TMPDIR is not taken because its real uid is not the user's, and pid 10's is not taken
  // because it has no display.
  EXPECT_EQ(EnvironmentValue(session, "TMPDIR"), std::nullopt);
}

// logind cannot be started for a test, so its record is made by hand: the files it keeps per
// user and per session, and the control groups of the user's processes.
TEST(UserEnvironment, WithLogindTheActiveGraphicalSessionOfTheUserIsChosen) {
  const uid_t me = ::getuid();
  const std::string mine = std::to_string(me);
  const std::string ids = mine + "\t" + mine + "\t" + mine + "\t" + mine;
  // uid "" means the session's record names the user's own uid.
  struct Session {
    const char* id;
    const char* uid;  // as the session's own record says
    const char* type;
    bool active;
    const char* display;
  };
  struct Process {
    const char* pid;
    // Without a session, the process's control group is placed under the user's service manager.
    const char* session;  // "" for none (the user's service manager)
    const char* display;
  };
  struct Case {
    const char* what;
    std::vector<Session> sessions;  // none: logind has no record of the user
    const char* primary;            // the user's display session in logind's record
    std::vector<Process> processes;
    std::optional<std::string> display;  // DISPLAY given to gui
    std::optional<std::string> config;   // XDG_CONFIG_HOME given to gui
  };
  // Pid 10 runs in session 3 on :3 and pid 20 in session 7 on :7; the /cfg/<pid> value shows which
  // process was chosen.
  const std::vector<Process> twoDesks = {{"10", "3", ":3"}, {"20", "7", ":7"}};
  // First case traced: session 7 is active, so its process, pid 20, supplies DISPLAY :7 and
  // /cfg/20, although logind's display session is 3.
  const Case cases[] = {
      {"two sessions, the later one active", {{"3", "", "x11", false, ":3"}, {"7", "", "x11", true, ":7"}},
       "3", twoDesks, ":7", "/cfg/20"},
      {"two sessions, the earlier one active", {{"3", "", "x11", true, ":3"}, {"7", "", "x11", false, ":7"}},
       "7", twoDesks, ":3", "/cfg/10"},
      {"none active: logind's display session", {{"3", "", "x11", false, ":3"}, {"7", "", "x11", false, ":7"}},
       "7", twoDesks, ":7", "/cfg/20"},
      {"the active one is a text console", {{"3", "", "x11", false, ":3"}, {"7", "", "tty", true, ""}},
       "", twoDesks, ":3", "/cfg/10"},
      {"logged in only on a text console", {{"7", "", "tty", true, ""}}, "", twoDesks, std::nullopt,
       std::nullopt},
      {"a session recorded for another user is not the user's",
       {{"3", "", "x11", false, ":3"}, {"7", "65534", "x11", true, ":7"}}, "", twoDesks, ":3", "/cfg/10"},
      {"the session's processes have no display: the user's service on its display",
       {{"7", "", "x11", true, ":7"}}, "", {{"10", "", ":3"}, {"20", "7", ""}, {"30", "", ":7"}}, ":7",
       "/cfg/30"},
      {"a Wayland session: the user's service manager's process", {{"7", "", "wayland", true, ""}}, "",
       {{"10", "3", ":3"}, {"30", "", ":1"}}, ":1", "/cfg/30"},
      {"nothing but logind's record", {{"7", "", "x11", true, ":7"}}, "", {}, ":7", std::nullopt},
      {"no record of logind: the first process with a display", {}, "", twoDesks, ":3", "/cfg/10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh folders for each case, so no record survives from the previous one.
    ScratchFolder proc, state;
    // No sessions means no logind files at all, not an empty record.
    if (!c.sessions.empty()) {
      ::mkdir((state / "users").c_str(), 0755);
      ::mkdir((state / "sessions").c_str(), 0755);
      std::string list;
      for (const Session& s : c.sessions) {
        list += std::string(list.empty() ? "" : " ") + s.id;
        // Each session file gives UID, ACTIVE, TYPE, STATE and DISPLAY in logind's key=value form.
        WriteAll(state / (std::string("sessions/") + s.id),
                 "# logind\nUID=" + std::string(*s.uid ? s.uid : mine.c_str()) + "\nACTIVE=" +
                     (s.active ? "1" : "0") + "\nTYPE=" + s.type + "\nSTATE=" +
                     (s.active ? "active" : "online") + "\nDISPLAY=" + s.display + "\n");
      }
      // The user's file lists the session ids separated by spaces and names the display session.
      WriteAll(state / ("users/" + mine), "SESSIONS=\"" + list + "\"\nDISPLAY=" + c.primary + "\n");
    }
    for (const Process& p : c.processes) {
      ::mkdir((proc / p.pid).c_str(), 0755);
      // Every process carries XDG_CONFIG_HOME=/cfg/<pid> to reveal which process was picked;
      // DISPLAY is added only when given.
      std::string environ = "XDG_CONFIG_HOME=/cfg/" + std::string(p.pid) + '\0';
      if (*p.display) environ += "DISPLAY=" + std::string(p.display) + '\0';
      WriteAll(proc / (std::string(p.pid) + "/environ"), environ);
      WriteAll(proc / (std::string(p.pid) + "/status"), "Uid:\t" + ids + "\n");
      // The control-group path ties the process either to session-<id>.scope or to
      // user@<uid>.service.
      WriteAll(proc / (std::string(p.pid) + "/cgroup"),
               *p.session ? "0::/user.slice/user-" + mine + ".slice/session-" + p.session + ".scope\n"
                          : "0::/user.slice/user-" + mine + ".slice/user@" + mine + ".service/app.slice\n");
    }
    std::string how;
    // how receives a description of the route taken; it is printed on each failure and must never
    // be empty.
    const std::vector<std::string> session = SessionEnvironment(me, proc.Path(), state.Path(), &how);
    EXPECT_EQ(EnvironmentValue(session, "DISPLAY"), c.display) << how;
    EXPECT_EQ(EnvironmentValue(session, "XDG_CONFIG_HOME"), c.config) << how;
    EXPECT_FALSE(how.empty());
  }
}

TEST(UserEnvironment, UmaskComesFromTheLoginDefinitionsElse022) {
  struct Case {
    const char* loginDefs;  // nullptr: no such file
    mode_t expected;
  };
  // A commented line, a missing value, a non-octal or non-digit value, a second field and a longer
  // key all fall back to 022; tabs, leading spaces, four digits and a trailing comment are
  // accepted.
  const Case cases[] = {
      {nullptr, 022},
      {"# UMASK 077\nMAIL_DIR /var/mail\n", 022},
      {"UMASK\t\t027\n", 027},
      {"  UMASK 0002   # group may write\n", 002},
      {"UMASK_SOMETHING 077\nUMASK 007\n", 007},
      {"UMASK\n", 022},
      {"UMASK 0o77\n", 022},
      {"UMASK 099\n", 022},
      {"UMASK 077 077\n", 022},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loginDefs ? c.loginDefs : "(no file)");
    const std::string file = folder / "login.defs";
    // Removed before each case so the no-file case really finds none.
    std::remove(file.c_str());
    if (c.loginDefs) WriteAll(file, c.loginDefs);
    EXPECT_EQ(LoginUmask(file), c.expected);
  }
}

TEST(UserEnvironment, BlockIsBuiltForTheUserNotInherited) {
  ScopedEnv leak("NIMBRA_SHOULD_NOT_LEAK", "1");
  UserAccount user;
  user.name = "someone";
  // uid 4242 has no processes or session, so no DISPLAY can be found.
  user.uid = 4242;  // no processes, no session
  user.home = "/home/someone";
  user.shell = "/bin/bash";
  // HOME, USER, LOGNAME and SHELL come from the account and PATH is fixed; the variable set in
  // this process must not appear.
  std::vector<std::string> block = UserEnvironmentBlock(user);
  EXPECT_EQ(EnvironmentValue(block, "HOME"), "/home/someone");
  EXPECT_EQ(EnvironmentValue(block, "USER"), "someone");
  EXPECT_EQ(EnvironmentValue(block, "LOGNAME"), "someone");
  EXPECT_EQ(EnvironmentValue(block, "SHELL"), "/bin/bash");
  EXPECT_EQ(EnvironmentValue(block, "PATH"), "/usr/local/bin:/usr/bin:/bin");
  EXPECT_EQ(EnvironmentValue(block, "NIMBRA_SHOULD_NOT_LEAK"), std::nullopt);
  EXPECT_EQ(EnvironmentValue(block, "DISPLAY"), std::nullopt);
}

TEST_F(LaunchTest, GuiRunsAsTheClientUserWithoutWayBackToRoot) {
  // Starting a program as another user needs root, so the test is skipped without it.
  if (!IsRoot()) GTEST_SKIP() << "starting gui as another user needs root";
  TestUser user("run");
  if (!user.Ok()) GTEST_SKIP() << "useradd is not available";
  WriteRecordingGui(scratch_ / "app", scratch_ / "record");
  registry_.SetAppFolder(scratch_ / "app");
  // RunGUI starts gui as this client; the recorded uid and working directory must be the user's.
  ClientScope client(user.Account());
  ASSERT_TRUE(RunGUI(log_, "x", -1));
  EXPECT_EQ(Record("uid"), std::to_string(user.Account().uid) + "\n");
  EXPECT_EQ(Record("cwd"), user.Account().home + "\n");
}

}  // namespace
}  // namespace nimbra
