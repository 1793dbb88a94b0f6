// The finished document is renamed into place where that gives the same result as the copy;
// everywhere else nothing changes and the copy does the delivery.
#include "gui/driver/move_to_destination.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

using test_support::ReadFileBytes;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

// Keeps the permission bits including set-user-ID, set-group-ID and sticky (07777). The stat
// result is not checked: a missing path yields 0 from the zeroed struct.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// lstat does not follow the link, so a link is reported even when its target is missing.
bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The first move creates the document: the source is gone and its 0644 stays. The second move
// replaces the document: its content is new, but the destination's earlier 0600 is kept instead of
// the source's 0644.
TEST(MoveToDestination, NewDocumentKeepsItsModeAndAReplacedOneKeepsTheOldMode) {
  ScratchFolder dir;
  const std::string source = dir / "job_printer.pdf";
  WriteFileBytes(source, "%PDF new");
  ::chmod(source.c_str(), 0644);
  ASSERT_TRUE(MoveToDestination(source, dir / "Report.pdf"));
  EXPECT_EQ(ReadFileBytes(dir / "Report.pdf"), "%PDF new");
  EXPECT_EQ(ModeOf(dir / "Report.pdf"), 0644u);
  EXPECT_NE(::access(source.c_str(), F_OK), 0);

  WriteFileBytes(source, "%PDF newer");
  ::chmod(source.c_str(), 0644);
  ::chmod((dir / "Report.pdf").c_str(), 0600);
  ASSERT_TRUE(MoveToDestination(source, dir / "Report.pdf"));
  EXPECT_EQ(ReadFileBytes(dir / "Report.pdf"), "%PDF newer");
  EXPECT_EQ(ModeOf(dir / "Report.pdf"), 0600u);
}

// Each case must return false and leave the source's content and mode as they were; where a link
// sits at the destination, its target keeps "old".
TEST(MoveToDestination, LeavesEverythingAsItWasWhereTheCopyMustDeliver) {
  struct Case {
    const char* what;
    std::function<void(const ScratchFolder&)> prepare;
  };
  const Case cases[] = {
      {"the destination is a link",
       [](const ScratchFolder& dir) {
         WriteFileBytes(dir / "target.pdf", "old");
         ::symlink((dir / "target.pdf").c_str(), (dir / "out/Report.pdf").c_str());
       }},
      {"the destination is a folder",
       [](const ScratchFolder& dir) { ::mkdir((dir / "out/Report.pdf").c_str(), 0755); }},
      {"the folder gives new files its group",
       [](const ScratchFolder& dir) { ::chmod((dir / "out").c_str(), 02775); }},
      {"the destination folder is missing",
       [](const ScratchFolder& dir) { ::rmdir((dir / "out").c_str()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    ::mkdir((dir / "out").c_str(), 0755);
    const std::string source = dir / "job_printer.pdf";
    WriteFileBytes(source, "%PDF new");
    ::chmod(source.c_str(), 0644);
    c.prepare(dir);
    EXPECT_FALSE(MoveToDestination(source, dir / "out/Report.pdf"));
    EXPECT_EQ(ReadFileBytes(source), "%PDF new");
    EXPECT_EQ(ModeOf(source), 0644u);
    // Only the link case puts a link at the destination.
    if (IsLink(dir / "out/Report.pdf")) {
      EXPECT_EQ(ReadFileBytes(dir / "target.pdf"), "old");
    }
  }
}

// Root is needed to hand the existing document to a user ID other than the test's own. The move
// must then refuse and leave both files untouched.
TEST(MoveToDestination, AnotherUsersDocumentIsLeftToTheCopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  ScratchFolder dir;
  const std::string source = dir / "job_printer.pdf";
  WriteFileBytes(source, "%PDF new");
  WriteFileBytes(dir / "Report.pdf", "theirs");
  ASSERT_EQ(::chown((dir / "Report.pdf").c_str(), 65534, 65534), 0);
  EXPECT_FALSE(MoveToDestination(source, dir / "Report.pdf"));
  EXPECT_EQ(ReadFileBytes(dir / "Report.pdf"), "theirs");
  EXPECT_EQ(ReadFileBytes(source), "%PDF new");
}

TEST(MoveToDestination, AnotherFileSystemIsLeftToTheCopy) {
  ScratchFolder dir;
  const std::string source = dir / "job_printer.pdf";
  WriteFileBytes(source, "%PDF new");
  struct stat here {}, shm {};
  // The test runs only when /dev/shm lies on a different device than the scratch folder and is
  // writable; otherwise it is skipped.
  if (::stat(dir.Path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
      here.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second writable file system (/dev/shm)";
  }
  // The process ID in the name keeps parallel runs from sharing one destination.
  const std::string destination = "/dev/shm/nimbra-move-test-" + std::to_string(::getpid()) + ".pdf";
  EXPECT_FALSE(MoveToDestination(source, destination));
  // The refused move creates nothing at the destination.
  EXPECT_NE(::access(destination.c_str(), F_OK), 0);
  EXPECT_EQ(ReadFileBytes(source), "%PDF new");
}

}  // namespace
}  // namespace nimbra
