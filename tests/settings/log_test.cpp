/*
 * Tests of RunLog, the per-session log file in the user's temporary folder. Its name is built from
 * the session id. Write appends CRLF lines that begin with a time stamp, the computer name and the
 * user name. Reset removes the file, and opening is retried until a timeout before an Error is
 * raised. The fixture sets TMPDIR and the other variables in SetUp, and log_ receives the session
 * id there. Folders finds its paths only on first use, so the fixture's log_, built from folders_
 * during construction, still ends up under the scratch folder.
 */
#include "settings/log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "file_bytes_support.h"
#include "platform/error.h"
#include "platform/system_info.h"
#include "settings/folders.h"
#include "tests/support/env_guard.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

using test_support::ReadFileBytes;
using test_support::ScratchFolder;

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TMPDIR decides the user's temporary folder, which the first test shows to be dir_/<uid>.
    env_.Set("TMPDIR", dir_.Path());
    env_.Set("NIMBRA_SPOOL_FOLDER", dir_.Path());
    env_.Set("NIMBRA_REGISTRY", dir_ / "registry.reg");
    log_.SetSessionId(kSession);
  }

  // A log of this test's session that gives up opening after `timeout`.
  std::unique_ptr<RunLog> SessionLog(std::chrono::milliseconds timeout) {
    // The timeout bounds how long Write and TryWrite keep retrying to open the file before they
    // give up.
    auto log = std::make_unique<RunLog>(folders_, timeout);
    log->SetSessionId(kSession);
    return log;
  }

  static constexpr const char* kSession = "0f8fad5b-d9cb-469f-a165-70867728950e";
  ScratchFolder dir_;
  test_support::ScopedEnv env_;
  // Found on first use, after SetUp pointed the environment at dir_.
  Folders folders_;
  RunLog log_{folders_};
};

// Splits on CRLF only. A trailing CRLF yields no empty last element: for "a\r\nb\r\n", start moves
// 0, 3, 6, and the loop stops at the size 6 with {"a", "b"}.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The name includes the session id set before the first FileName call. Changing the id later does
// not move the log. Without an id the name begins with the underscore.
TEST_F(LogTest, FileNameIsTheSessionsLogInTheTemporaryFolder) {
  const std::string expected =
      folders_.UserTempFolder() + "/0f8fad5b-d9cb-469f-a165-70867728950e_printer.log";
  EXPECT_EQ(log_.FileName(), dir_ / (std::to_string(::getuid()) +
                                     "/0f8fad5b-d9cb-469f-a165-70867728950e_printer.log"));
  EXPECT_EQ(log_.FileName(), expected);
  log_.SetSessionId("other");
  EXPECT_EQ(log_.FileName(), expected);  // kept for the run

  RunLog withoutSession(folders_);
  EXPECT_EQ(withoutSession.FileName(), folders_.UserTempFolder() + "/_printer.log");
}

// The 19-character stamp is compared as a string with stamps taken just before and after, so the
// check relies on FormatTimestamp ordering its text the way time orders. A CRLF inside the text
// starts a line that has no prefix.
TEST_F(LogTest, LinesCarryTimeComputerAndUser) {
  const std::string before = FormatTimestamp(std::chrono::system_clock::now());
  log_.Write("Ghostscript");
  log_.Write("first line\r\ncontinuation line");
  const std::string after = FormatTimestamp(std::chrono::system_clock::now());

  const std::vector<std::string> lines = SplitCrLf(ReadFileBytes(log_.FileName()));
  ASSERT_EQ(lines.size(), 3u);
  const std::string tail = ", " + ComputerName() + ", " + UserName() + ": ";
  for (int i : {0, 1}) {
    const std::string& line = lines[i];
    ASSERT_GT(line.size(), 19u);
    const std::string stamp = line.substr(0, 19);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(line.substr(19, tail.size()), tail);
  }
  EXPECT_EQ(lines[0].substr(19 + tail.size()), "Ghostscript");
  EXPECT_EQ(lines[1].substr(19 + tail.size()), "first line");
  EXPECT_EQ(lines[2], "continuation line");  // no time stamp of its own
  EXPECT_EQ(ReadFileBytes(log_.FileName()).substr(ReadFileBytes(log_.FileName()).size() - 2),
            "\r\n");

  // FormatLogLine builds the same prefix and adds the closing CRLF.
  EXPECT_EQ(FormatLogLine("x").substr(19), tail + "x\r\n");
}

TEST_F(LogTest, ResetLogRemovesTheOldLog) {
  log_.Reset();  // nothing there: no error
  log_.Write("old");
  log_.Reset();
  EXPECT_FALSE(scratch::Exists(log_.FileName()));
  log_.Write("new");
  EXPECT_EQ(SplitCrLf(ReadFileBytes(log_.FileName())).size(), 1u);
}

// In the user's private temporary folder any file can be deleted; what cannot is a folder
// standing under the log's name.
TEST_F(LogTest, ResetLogFailureCarriesTheSystemsNumber) {
  // A non-empty folder stands at the log's path, so removing it fails with EISDIR. The Error
  // carries the number mapped by ErrorNumberFromErrno, and its description repeats that number
  // next to the system's text.
  std::filesystem::create_directories(log_.FileName() + "/inside");
  try {
    log_.Reset();
    FAIL() << "expected an error";
  } catch (const Error& e) {
    const long number = ErrorNumberFromErrno(EISDIR);
    EXPECT_EQ(e.Number(), number);
    EXPECT_EQ(e.Description(), "Error removing old log file. Error " + std::to_string(number) +
                                   ": " + SystemErrorText(EISDIR));
  }
}

TEST_F(LogTest, UnwritableLogRaisesAfterRetrying) {
  const std::unique_ptr<RunLog> log = SessionLog(std::chrono::milliseconds(350));
  // The folder in the log's place makes every attempt to open the file fail, so Write keeps
  // retrying for at least the whole 350 ms before it throws.
  std::filesystem::create_directories(log->FileName());

  const auto start = std::chrono::steady_clock::now();
  try {
    log->Write("lost");
    FAIL() << "expected an error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), ErrorNumberFromErrno(EISDIR));
    EXPECT_EQ(e.Description(), "Unable to open and append to the log file '" + log->FileName() +
                                   "'. " + SystemErrorText(EISDIR));
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(350));

  // TryWrite reports the same kind of failure by returning false instead of throwing.
  EXPECT_FALSE(SessionLog(std::chrono::milliseconds(0))->TryWrite("the error handler's own line"));
}

TEST_F(LogTest, OpenRetrySucceedsOnceTheLogIsFree) {
  // The 5000 ms timeout is far longer than the 300 ms the other thread waits, so the retry loop is
  // still running when the folder goes away.
  const std::unique_ptr<RunLog> log = SessionLog(std::chrono::milliseconds(5000));
  std::filesystem::create_directories(log->FileName());
  const std::string blocker = log->FileName();
  // The folder in the log's place goes away while the writer retries: the line is written.
  std::thread editor([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::filesystem::remove(blocker);
  });
  const bool written = log->TryWrite("after the wait");
  editor.join();
  EXPECT_TRUE(written);
  EXPECT_NE(ReadFileBytes(log->FileName()).find(": after the wait\r\n"), std::string::npos);
}

// Two forked processes each write 200 lines to the log of their own session. Each log must then
// hold exactly its own lines, in order.
TEST_F(LogTest, ConcurrentJobsWriteTheirOwnLogs) {
  const std::vector<std::string> sessions = {"aaaaaaaa-0000-4000-8000-000000000001",
                                             "bbbbbbbb-0000-4000-8000-000000000002"};
  std::vector<pid_t> children;
  for (const auto& session : sessions) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      RunLog log(folders_);
      log.SetSessionId(session);
      bool ok = true;
      // ok is combined after the call, so every write is attempted even after one fails, and the
      // child exits with 1 if any failed.
      for (int i = 0; i < 200; ++i) ok = log.TryWrite(session + " line " + std::to_string(i)) && ok;
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (const auto& session : sessions) {
    const auto lines =
        SplitCrLf(ReadFileBytes(folders_.UserTempFolder() + "/" + session + "_printer.log"));
    ASSERT_EQ(lines.size(), 200u) << session;
    for (int i = 0; i < 200; ++i) {
      const std::string want = ": " + session + " line " + std::to_string(i);
      EXPECT_EQ(lines[i].substr(lines[i].size() - want.size()), want);
    }
  }
}

}  // namespace
}  // namespace nimbra
