/*
 * Exercises CopyToDestination, CopyFileReplacing and WriteStatusFile against real files in a
 * scratch folder: full replacement of a longer file, the mode a new or replaced file gets, links
 * at the destination, entries of another user in a shared sticky folder, and the failure paths.
 * The fixture empties the run's log and writes a fresh source and an empty "out" folder before
 * each test. Tests then judge the result by the files on disk, by counting log lines and by the
 * questions recorded by the scripted user interface. Cases that must exhaust the retry window pass
 * kShortRetries. Cases that need root, a mount or a chmod skip with the reason their helper gives.
 */
#include "gui/driver/copy_to_destination.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "gui/driver/status_file.h"
#include "platform/dictionary.h"
#include "platform/error.h"
#include "settings/folders.h"
#include "settings/log.h"
#include "tests/driver/delivery_support.h"
#include "tests/support/other_user.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;
using delivery_test::CountLogLines;
using delivery_test::DeliveryEnvironment;
using delivery_test::EmptyLog;
using delivery_test::FolderEntries;
using delivery_test::PathExists;
using delivery_test::ScopedTmpfs;
using delivery_test::TestLabels;
using delivery_test::TestLog;
using delivery_test::UnwritableFolder;
using delivery_test::WaitingUserInterface;
using test_support::ReadFileBytes;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

// Registered during static initialisation, so gtest runs DeliveryEnvironment::SetUp before any
// test and TestLog() and TestLabels() are usable in every fixture; the pointer is kept only to
// make the call.
[[maybe_unused]] auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new DeliveryEnvironment);

// Logged once for each attempt that met the access error, so counting it tells a retried failure
// from one that failed at once.
constexpr char kLockLine[] = "Error copying PDF to destination. Possible file lock.";
// Prefix of the final failure line, which continues as "(source -> destination). Error N: text".
constexpr char kFailureLine[] = "Error copying PDF to destination (";
// Short retries for the cases that must run out of them.
constexpr CopyRetryTiming kShortRetries{300ms, 20ms};

// The result of stat is ignored, so a missing path yields 0 from the zeroed struct. The 07777 mask
// drops the file-type bits: a regular file with st_mode 0100640 gives 0640.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class CopyToDestinationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared first so that the counts in each test see only its own lines.
    EmptyLog();
    source = dir / "job_printer.pdf";
    WriteFileBytes(source, "%PDF-1.4 new document");
    ::mkdir((dir / "out").c_str(), 0755);
    destination = dir / "out/Report.pdf";
  }

  ScratchFolder dir;
  std::string source;
  std::string destination;
  WaitingUserInterface ui;
};

// The old content is 50000 bytes against 21 new ones, so an exact match proves no tail of the old
// file survives, and the folder listing proves no temporary file is left.
TEST_F(CopyToDestinationTest, CopiesAndReplacesALongerFileCompletelyLeavingNothingElse) {
  WriteFileBytes(destination, std::string(50000, 'o'));
  ::chmod(destination.c_str(), 0640);

  EXPECT_TRUE(CopyToDestination(source, destination, false, ui, TestLog(), TestLabels()));

  EXPECT_EQ(ReadFileBytes(destination), "%PDF-1.4 new document");
  // The replaced document keeps its permissions, and no temporary name is left behind.
  EXPECT_EQ(ModeOf(destination), 0640u);
  EXPECT_EQ(FolderEntries(dir / "out"), std::vector<std::string>{"Report.pdf"});
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(CountLogLines("Error copying"), 0);
}

// The umask is restored before any ASSERT can return early, so a failure cannot leave 027 in force
// for later tests; 0640 is what survives the mask 027, which removes group write and all bits for
// others.
TEST_F(CopyToDestinationTest, NewFileGetsTheModeTheUmaskAllows) {
  mode_t old = ::umask(027);
  bool copied = CopyToDestination(source, destination, false, ui, TestLog(), TestLabels());
  ::umask(old);
  ASSERT_TRUE(copied);
  EXPECT_EQ(ModeOf(destination), 0640u);
}

TEST_F(CopyToDestinationTest, ALinkAtTheDestinationStaysALinkAndItsFileIsReplaced) {
  const std::string real = dir / "real.pdf";
  WriteFileBytes(real, "old");
  // The destination is a link to real.pdf. Afterwards lstat must still see a link, and the new
  // bytes must have reached the link's target.
  ASSERT_EQ(::symlink(real.c_str(), destination.c_str()), 0);

  EXPECT_TRUE(CopyToDestination(source, destination, false, ui, TestLog(), TestLabels()));

  struct stat st {};
  ASSERT_EQ(::lstat(destination.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFileBytes(real), "%PDF-1.4 new document");
}

// In a folder shared like /tmp (sticky, open to all) another user has planted, under the names
// the victim's job delivers to, a link to the victim's own file, a status file open to everybody,
// and a link standing for a folder. The victim's job replaces none of them and writes nothing
// through them: the document, the status file (with the job's passwords) and the victim's file
// stay where they belong, and each failure says why.
TEST_F(CopyToDestinationTest, AnotherUsersLinkOrFileIsNeverWrittenThrough) {
  // chown and lchown to other uids need root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant files of two other users";
  const auto [nobody, nogroup] = test_support::NobodyIds();
  // A third uid, owning neither the victim's folders nor anything else here, given to the planted
  // entries.
  const uid_t attacker = 4242461;
  ::chmod(dir.Path().c_str(), 0755);
  ::chmod(source.c_str(), 0644);
  // mkdir's mode passes through the umask, so the chmod after it is what sets the sticky,
  // world-writable 01777 exactly.
  const std::string shared = dir / "shared";
  const std::string home = dir / "home";
  const std::string victimFile = home + "/.bashrc";
  const std::string logFolder = dir / "victim-spool";
  ::mkdir(shared.c_str(), 01777);
  ::chmod(shared.c_str(), 01777);
  for (const std::string& folder : {home, logFolder}) {
    ::mkdir(folder.c_str(), 0755);
    ASSERT_EQ(::chown(folder.c_str(), nobody, nogroup), 0);
  }
  WriteFileBytes(victimFile, "export PATH");
  ASSERT_EQ(::chown(victimFile.c_str(), nobody, nogroup), 0);
  const std::string planted = shared + "/x.pdf";
  const std::string status = shared + "/status.txt";
  const std::string folderLink = shared + "/out";
  ASSERT_EQ(::symlink(victimFile.c_str(), planted.c_str()), 0);
  ASSERT_EQ(::symlink(home.c_str(), folderLink.c_str()), 0);
  WriteFileBytes(status, "");
  ::chmod(status.c_str(), 0666);
  // lchown changes the links themselves, not their targets, so .bashrc and home keep nobody's ids.
  for (const std::string& path : {planted, folderLink, status}) {
    ASSERT_EQ(::lchown(path.c_str(), attacker, attacker), 0);
  }

  // Odd codes mean a call wrongly succeeded and even codes mean it threw the wrong error, so a
  // nonzero result names the check that failed.
  const int code = test_support::RunUnprivileged([&] {
    // The victim's own log, so that the status file's log line can be written.
    ::setenv("NIMBRA_SPOOL_FOLDER", logFolder.c_str(), 1);
    Folders folders;  // the victim's, found with the variable just set
    RunLog log(folders);
    log.SetSessionId("victim");
    const std::string owner = " belongs to another user (uid " + std::to_string(attacker) +
                              ") in a shared folder; it is not replaced.";
    try {
      CopyFileReplacing(source, planted);
      return 1;
    } catch (const Error& e) {
      // A planted file or link is reported as kGeneral. A linked folder (below) is reported as
      // kPathFileAccess with its own wording.
      if (e.Number() != err::kGeneral || e.Description() != "The destination " + planted + owner) {
        return 2;
      }
    }
    try {
      CopyFileReplacing(source, folderLink + "/.bashrc");
      return 3;
    } catch (const Error& e) {
      if (e.Number() != err::kPathFileAccess ||
          e.Description() != "The folder " + folderLink + " is a symbolic link of another user (uid " +
                                 std::to_string(attacker) + "); it is not followed.") {
        return 4;
      }
    }
    Dictionary settings;
    settings.Set("statusfile", status);
    settings.Set("ownerpassword", "s3cret");
    try {
      // The status file would carry ownerpassword. Only a substring is matched because the error
      // wraps the refusal in more text.
      WriteStatusFile(log, true, settings, 1, 1, "  File1=" + planted);
      return 5;
    } catch (const Error& e) {
      if (e.Description().find("The destination " + status + owner) == std::string::npos) return 6;
    }
    return 0;
  });
  EXPECT_EQ(code, 0);
  // After the child has run, the victim's file is unchanged and the status file is still empty, so
  // the password was never written.
  EXPECT_EQ(ReadFileBytes(victimFile), "export PATH");
  EXPECT_EQ(ReadFileBytes(status), "");
  struct stat st {};
  ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // Only .bashrc is in home, so nothing was created through the folder link.
  EXPECT_EQ(FolderEntries(home), std::vector<std::string>{".bashrc"});
}

// Copying a file onto itself must not truncate it.
TEST_F(CopyToDestinationTest, CopyOntoItselfKeepsTheContent) {
  EXPECT_TRUE(CopyToDestination(source, source, false, ui, TestLog(), TestLabels()));
  EXPECT_EQ(ReadFileBytes(source), "%PDF-1.4 new document");
}

// Errors other than an access error fail at once: no retry, one failure line, then the
// question unless silent or headless.
struct ImmediateFailure {
  // Used for the instantiated test names and by PrintTo.
  const char* name;
  bool silent;
  // Copied into ui.dialogsAvailable to simulate a run without dialogs.
  bool dialogs;
  // Number of questions expected: 1 only when neither silent nor headless.
  int questions;
};

// Makes gtest print a failing case by its name instead of raw bytes.
void PrintTo(const ImmediateFailure& c, std::ostream* os) { *os << c.name; }

class ImmediateFailureTest : public CopyToDestinationTest,
                             public ::testing::WithParamInterface<ImmediateFailure> {};

TEST_P(ImmediateFailureTest, MissingDestinationFolderFailsAtOnce) {
  const ImmediateFailure& c = GetParam();
  ui.dialogsAvailable = c.dialogs;
  const std::string nowhere = dir / "no-such-folder/Report.pdf";

  // The missing folder is not an access error, so no lock line is logged and there is no retry.
  EXPECT_FALSE(CopyToDestination(source, nowhere, c.silent, ui, TestLog(), TestLabels()));

  EXPECT_EQ(CountLogLines(kLockLine), 0);
  EXPECT_EQ(CountLogLines(std::string(kFailureLine) + source + " -> " + nowhere + "). Error 53: "),
            1);
  ASSERT_EQ(static_cast<int>(ui.messages.size()), c.questions);
  if (c.questions > 0) {
    EXPECT_EQ(ui.messages[0].text,
              "Error copying PDF document to destination file.\n\nPlease close the file '" +
                  nowhere + "' if it is open and try again.");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::kExclamation);
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::kRetryCancel);
  }
}

// Three cases: "asks" expects one Retry/Cancel question, while "silent" and "headless" each expect
// none.
INSTANTIATE_TEST_SUITE_P(Modes, ImmediateFailureTest,
                         ::testing::Values(ImmediateFailure{"asks", false, true, 1},
                                           ImmediateFailure{"silent", true, true, 0},
                                           ImmediateFailure{"headless", false, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyToDestinationTest, MissingSourceFailsAtOnce) {
  // Silent, so no question is asked; the destination must not be created from a missing source.
  EXPECT_FALSE(CopyToDestination(dir / "gone.pdf", destination, true, ui, TestLog(), TestLabels()));
  EXPECT_EQ(CountLogLines(kLockLine), 0);
  EXPECT_EQ(CountLogLines("Error 53: "), 1);
  EXPECT_FALSE(PathExists(destination));
}

TEST_F(CopyToDestinationTest, UnwritableDestinationFailsAfterItsRetries) {
  UnwritableFolder locked(dir / "out");
  if (!locked.Available()) GTEST_SKIP() << locked.SkipReason();

  auto start = std::chrono::steady_clock::now();
  // Silent, with the short window, so the call returns after it runs out and without asking.
  EXPECT_FALSE(
      CopyToDestination(source, destination, true, ui, TestLog(), TestLabels(), kShortRetries));
  auto elapsed = std::chrono::steady_clock::now() - start;

  // At least three attempt lines are required rather than an exact number, because the number of
  // attempts in the window depends on timing.
  EXPECT_GE(elapsed, kShortRetries.window);
  // Every attempt that met the access error is logged, then the failure once.
  EXPECT_GE(CountLogLines(std::string(kLockLine) + " (" + source + " -> " + destination +
                          "). Error 75: "),
            3);
  EXPECT_EQ(CountLogLines(kFailureLine), 1);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(PathExists(destination));
}

TEST_F(CopyToDestinationTest, DestinationThatBecomesWritableDuringTheRetriesIsCopied) {
  UnwritableFolder locked(dir / "out");
  if (!locked.Available()) GTEST_SKIP() << locked.SkipReason();
  // The lock goes away while the copy waits (the viewer is closed), well inside the real
  // 10-second window.
  std::thread viewer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    locked.MakeWritable();
  });
  // Uses the real timing: the thread makes the folder writable after 400 ms, while the copy is
  // still retrying.
  const bool copied = CopyToDestination(source, destination, false, ui, TestLog(), TestLabels());
  // Joined before any check so the thread never outlives `locked`.
  viewer.join();
  EXPECT_TRUE(copied);

  EXPECT_EQ(ReadFileBytes(destination), "%PDF-1.4 new document");
  EXPECT_GE(CountLogLines(kLockLine), 1);
  EXPECT_EQ(CountLogLines(kFailureLine), 0);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(CopyToDestinationTest, RetryWhileStillLockedStartsOverAndCancelGivesUp) {
  UnwritableFolder locked(dir / "out");
  if (!locked.Available()) GTEST_SKIP() << locked.SkipReason();
  // Two answers are scripted: the first round ends in Retry, and the second in Cancel.
  ui.messageAnswers = {MessageResult::kRetry, MessageResult::kCancel};

  EXPECT_FALSE(
      CopyToDestination(source, destination, false, ui, TestLog(), TestLabels(), kShortRetries));

  // Retry gave a second round of retries and a second question, answered Cancel.
  EXPECT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(CountLogLines(kFailureLine), 2);
  // Two rounds give at least two lock lines each.
  EXPECT_GE(CountLogLines(kLockLine), 4);
}

TEST_F(CopyToDestinationTest, RetryAfterTheLockIsGoneCopies) {
  UnwritableFolder locked(dir / "out");
  if (!locked.Available()) GTEST_SKIP() << locked.SkipReason();
  // The person closes the viewer, then presses Retry.
  ui.onShowMessage = [&] { locked.MakeWritable(); };
  ui.messageAnswers = {MessageResult::kRetry};

  EXPECT_TRUE(
      CopyToDestination(source, destination, false, ui, TestLog(), TestLabels(), kShortRetries));

  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ReadFileBytes(destination), "%PDF-1.4 new document");
}

TEST_F(CopyToDestinationTest, FullDiskFailsAtOnceAndKeepsTheExistingDestination) {
  // 64 KiB tmpfs, writable, receiving a 256 KiB source, so the write must run out of space.
  ScopedTmpfs small(dir / "out", 64 * 1024, false);
  if (!small.Available()) GTEST_SKIP() << small.SkipReason();
  WriteFileBytes(destination, "previous document");
  WriteFileBytes(source, std::string(256 * 1024, 'p'));
  ui.messageAnswers = {MessageResult::kCancel};

  EXPECT_FALSE(CopyToDestination(source, destination, false, ui, TestLog(), TestLabels()));

  // The old content and a lone entry show the copy wrote elsewhere and removed its partial file;
  // no lock line shows a full disk is not retried.
  EXPECT_EQ(ReadFileBytes(destination), "previous document");
  EXPECT_EQ(FolderEntries(dir / "out"), std::vector<std::string>{"Report.pdf"});
  EXPECT_EQ(CountLogLines(kLockLine), 0);
  EXPECT_EQ(CountLogLines("Error 28: No space left on device"), 1);
  EXPECT_EQ(ui.messages.size(), 1u);
}

}  // namespace
}  // namespace nimbra
