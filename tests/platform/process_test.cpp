/*
 * Runs RunCommand, ShellQuote and ShellOpen against a real shell and checks exit codes, working
 * folder, environment, quoting, launch errors, timeouts and reaping. ProcessState reads /proc to
 * tell whether a child still exists, and WaitUntilReaped polls it so the tests can see that a
 * child nobody waits for does not stay a zombie. The ShellOpen tests run xdg-open with no desktop
 * variables set and point BROWSER at a recorder script, so what xdg-open passes on can be read
 * back from a file.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/error.h"
#include "platform/files.h"
#include "tests/support/env_guard.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

using test_support::ReadFileBytes;
using test_support::ScopedEnv;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

// The state letter of /proc/<pid>/stat ('Z' for a zombie), or 0 when the process is gone.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  // Once the process has been reaped, the file cannot be opened and the failed read gives 0.
  if (!std::getline(stat, line)) return 0;
  // The command name in parentheses may itself hold ')' or blanks, so the last ')' is used; the
  // state letter sits one blank after it. For "42 (sh) S 1", close is 6 and line[8] is 'S'.
  auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

// Waits until the process has been reaped (no longer exists at all); false after 10 s.
bool WaitUntilReaped(pid_t pid) {
  // 1000 polls of 10 ms give the 10 s limit.
  for (int i = 0; i < 1000; ++i) {
    if (ProcessState(pid) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(RunCommand, CapturesTheExitCode) {
  ScratchFolder dir;
  // The codes cover both ends of the 0 to 255 range a process can report, plus the shell's own
  // code for a program it cannot find.
  const std::pair<const char*, int> cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"false", 1},
      {"kill -TERM $$", 128 + SIGTERM},  // ended by a signal, reported as the shell does
      {"no-such-program-here 2>/dev/null", 127},
  };
  for (const auto& [command, code] : cases) {
    // A timeout of 10 leaves room for each short command to finish, so stillRunning must be false.
    RunResult r = RunCommand(command, 10, dir.Path());
    EXPECT_FALSE(r.stillRunning) << command;
    EXPECT_EQ(r.exitCode, code) << command;
    EXPECT_GT(r.pid, 0);
    // By the time RunCommand returns a finished result, the child must already be reaped and have
    // no /proc entry left.
    EXPECT_EQ(ProcessState(r.pid), 0) << "reaped: " << command;
  }
}

TEST(RunCommand, RunsInTheWorkingFolderWithRedirection) {
  ScratchFolder dir;
  // The blank and single quotes in the folder name show that the path reaches the child without
  // being split or reinterpreted.
  const std::string folder = dir / "with blank 'and quote'";
  MkDirRecurse(folder);
  const std::string before = CurrentFolder();
  // The command text goes through a shell, so ';' and '>' work as they would on a command line.
  RunResult r = RunCommand("pwd > out.txt; echo discarded >/dev/null", 10, folder);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(folder + "/out.txt"), folder + "\n");
  EXPECT_EQ(CurrentFolder(), before);  // the caller's folder never changes
}

TEST(RunCommand, EmptyFolderMeansTheCurrentOne) {
  ScratchFolder dir;
  const std::string before = CurrentFolder();
  // The test changes folder itself, to show that an empty folder argument means the caller's
  // current folder, and changes back before any check can end the test.
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  RunResult r = RunCommand("pwd > here.txt", 10, "");
  ASSERT_EQ(::chdir(before.c_str()), 0);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(dir / "here.txt"), dir.Path() + "\n");
}

TEST(RunCommand, InheritsTheEnvironment) {
  ScratchFolder dir;
  // The value holds blanks and a '$', so the child must receive it unchanged and not expand it
  // again.
  ScopedEnv var("NIMBRA_PROCESS_TEST", "a b $c");
  RunCommand("printf %s \"$NIMBRA_PROCESS_TEST\" > env.txt", 10, dir.Path());
  EXPECT_EQ(ReadFileBytes(dir / "env.txt"), "a b $c");
}

// The shell must see each quoted text as exactly one word, unchanged.
TEST(ShellQuote, TheShellReadsBackTheSameWord) {
  ScratchFolder dir;
  // Covers the empty word, both kinds of quote, expansion characters, a backslash, a command
  // separator, a glob and a line break.
  const std::string texts[] = {"",     "plain", "two words", "it's",      "'", "$HOME",
                               "`id`", "a\\b",  "\"q\"",     "a; echo b", "*", "line\nbreak"};
  for (const std::string& text : texts) {
    RunResult r = RunCommand("printf %s " + ShellQuote(text) + " > word.txt", 10, dir.Path());
    EXPECT_EQ(r.exitCode, 0) << text;
    EXPECT_EQ(ReadFileBytes(dir / "word.txt"), text) << text;
  }
}

TEST(RunCommand, MissingWorkingFolderFailsTheStart) {
  ScratchFolder dir;
  try {
    RunCommand("touch created", 10, dir / "missing");
    FAIL() << "a missing working folder must fail the start";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 1000);
    EXPECT_EQ(e.Description(), "Error launching the command [touch created]");
  }
  // The command may have run neither in the missing folder nor in the caller's current one.
  EXPECT_FALSE(FileExists(dir / "created"));
  EXPECT_FALSE(FileExists("created"));
}

TEST(RunCommand, TimeoutZeroReturnsAtOnceAndTheChildIsReapedLater) {
  ScratchFolder dir;
  // exec makes sleep replace the shell, so r.pid is the sleeping process itself and killing it
  // ends the child.
  RunResult r = RunCommand("exec sleep 30", 0, dir.Path());
  EXPECT_TRUE(r.stillRunning);
  // While the child still runs, exitCode stays 0.
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_GT(r.pid, 0);
  EXPECT_NE(ProcessState(r.pid), 0);  // not killed
  ASSERT_EQ(::kill(r.pid, SIGKILL), 0);
  // Nobody here waits for it: without the background reaper it would stay a zombie.
  EXPECT_TRUE(WaitUntilReaped(r.pid)) << "state " << ProcessState(r.pid);
}

TEST(RunCommand, WaitEndsAfterTheTimeout) {
  ScratchFolder dir;
  // With a timeout of 1 against a 30 s sleep, RunCommand must stop waiting and report the child as
  // still running, leaving it alive.
  RunResult r = RunCommand("exec sleep 30", 1, dir.Path());
  EXPECT_TRUE(r.stillRunning);
  EXPECT_EQ(r.exitCode, 0);
  ::kill(r.pid, SIGKILL);
  EXPECT_TRUE(WaitUntilReaped(r.pid));
}

TEST(RunCommand, LongCommandLines) {
  ScratchFolder dir;
  // A 100000-byte payload fits in a single argument, so the whole command must run and its output
  // come back complete.
  const std::string payload(100000, 'x');
  const std::string command = "printf %s " + payload + " > o";
  ASSERT_GE(command.size(), 100000u);
  RunResult r = RunCommand(command, 10, dir.Path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(dir / "o"), payload);

  // Beyond what the kernel takes as one argument: a clean launch error, no crash.
  const std::string tooLong = "true " + std::string(1 << 20, 'y');
  try {
    RunCommand(tooLong, 10, dir.Path());
    FAIL() << "a 1 MB command line cannot be started";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 1000);
    // rfind at position 0 checks only that the description starts with the prefix, since the rest
    // repeats the whole long command.
    EXPECT_EQ(e.Description().rfind("Error launching the command [true yyy", 0), 0u);
  }
}

class ShellOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These tests need a real xdg-open; without one they are skipped, not failed.
    if (!FileExists("/usr/bin/xdg-open") && !FileExists("/bin/xdg-open")) {
      GTEST_SKIP() << "xdg-open is not installed";
    }
    // No desktop and no display: xdg-open uses its generic way, which ends with $BROWSER.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
      // Each guard is kept in env_, so the variable stays unset for the whole test.
      env_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    }
    recorder_ = dir_ / "recorder.sh";
    // The recorder writes its first argument, with no line break added, to a file named opened, so
    // the test can compare exactly what xdg-open passed on.
    WriteFileBytes(recorder_, "#!/bin/sh\nprintf '%s' \"$1\" > '" + dir_.Path() + "/opened'\n");
    ::chmod(recorder_.c_str(), 0755);
  }

  void UseBrowser(const std::string& browser) {
    // The guard joins env_, so BROWSER keeps this value until the fixture is destroyed.
    env_.push_back(std::make_unique<ScopedEnv>("BROWSER", browser));
  }

  ScratchFolder dir_;
  std::string recorder_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

TEST_F(ShellOpenTest, HandsTheTargetOverAsOneArgument) {
  UseBrowser(recorder_);
  // The name holds a quote, blanks and a $(...) substitution; if any shell along the way
  // reinterpreted it, a file named pwned would appear.
  const std::string target = dir_ / "it's a $(touch pwned) file.zzqq";
  WriteFileBytes(target, "x");
  EXPECT_EQ(ShellOpenWithStatus(target), ShellOpenStatus::kOpened);
  EXPECT_EQ(ReadFileBytes(dir_ / "opened"), target);
  EXPECT_FALSE(FileExists(dir_ / "pwned"));
  EXPECT_FALSE(FileExists("pwned"));
}

TEST_F(ShellOpenTest, ANameStartingWithADashIsNotAnOption) {
  UseBrowser(recorder_);
  WriteFileBytes(dir_ / "-x.zzqq", "x");
  const std::string before = CurrentFolder();
  ASSERT_EQ(::chdir(dir_.Path().c_str()), 0);
  bool opened = ShellOpen("-x.zzqq");
  ASSERT_EQ(::chdir(before.c_str()), 0);
  EXPECT_TRUE(opened);
  // The relative name reaches the application with './' in front, so its leading '-' cannot be
  // read as an option.
  EXPECT_EQ(ReadFileBytes(dir_ / "opened"), "./-x.zzqq");
}

TEST_F(ShellOpenTest, NoApplicationAndFailures) {
  UseBrowser("false");  // the only "application" fails: xdg-open has no way to open it
  WriteFileBytes(dir_ / "doc.zzqq", "x");
  EXPECT_EQ(ShellOpenWithStatus(dir_ / "doc.zzqq"), ShellOpenStatus::kNoAssociation);
  EXPECT_FALSE(ShellOpen(dir_ / "doc.zzqq"));
  // A missing file: xdg-open reports a failure of its own.
  EXPECT_EQ(ShellOpenWithStatus(dir_ / "missing.zzqq"), ShellOpenStatus::kFailed);
  // An empty target is a failure in both forms of the call.
  EXPECT_FALSE(ShellOpen(""));
  EXPECT_EQ(ShellOpenWithStatus(""), ShellOpenStatus::kFailed);
}

TEST_F(ShellOpenTest, MissingXdgOpenIsAFailure) {
  // With PATH holding only the scratch folder, xdg-open cannot be found, and that counts as a
  // failure rather than as a missing association.
  ScopedEnv path("PATH", dir_.Path());
  EXPECT_EQ(ShellOpenWithStatus("/"), ShellOpenStatus::kFailed);
}

}  // namespace
}  // namespace nimbra
