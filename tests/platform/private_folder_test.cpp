/*
 * Checks the private-folder helpers against objects planted under names the program writes.
 * OpenOwnedRegularFile must refuse anything but a regular file of the expected owner,
 * CreateNewFileAt must replace a symbolic link rather than write through it, and RemoveTreeAt must
 * delete a tree without descending into a linked folder. Each test builds its layout in a
 * ScratchFolder and checks that a file outside the target keeps its content.
 */
#include "platform/private_folder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

using test_support::ReadFileBytes;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

// What another user may have planted under a name the program writes: each is refused without
// blocking, and the thing behind it keeps its content.
TEST(OpenOwnedRegularFile, RefusesLinksFifosHardLinksAndForeignFiles) {
  ScratchFolder dir;
  WriteFileBytes(dir / "victim", "precious");
  const uid_t me = ::geteuid();
  // One planted object: how it is made at the tested path, and the owner the open is told to
  // expect.
  struct Case {
    const char* what;
    std::function<void(const std::string&)> plant;
    uid_t owner;
  };
  // For the file of another owner, the file itself belongs to this user and only the expected
  // owner, me + 1, differs, so the owner check alone must refuse it. The FIFO has no reader, so an
  // open that waited for one would hang the test.
  const std::vector<Case> cases = {
      {"symbolic link", [&](const std::string& p) { ::symlink((dir / "victim").c_str(), p.c_str()); }, me},
      {"FIFO nobody reads", [](const std::string& p) { ::mkfifo(p.c_str(), 0666); }, me},
      {"hard link", [&](const std::string& p) { ::link((dir / "victim").c_str(), p.c_str()); }, me},
      {"file of another owner", [](const std::string& p) { WriteFileBytes(p, ""); }, me + 1},
      {"folder", [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, me},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "log";
    // Each case starts with nothing at the name, whatever the previous case planted there.
    std::filesystem::remove_all(path);
    c.plant(path);
    errno = 0;
    int fd = OpenOwnedRegularFile(AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND, c.owner);
    EXPECT_LT(fd, 0) << c.what;
    // A descriptor is closed only if a case was wrongly accepted, so later cases do not inherit
    // it.
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(ReadFileBytes(dir / "victim"), "precious") << c.what;
  }
  // With the last planted folder gone, the same call on a fresh name must create and open the
  // file.
  std::filesystem::remove_all(dir / "log");
  int fd = OpenOwnedRegularFile(AT_FDCWD, dir / "log", O_WRONLY | O_CREAT | O_APPEND, me);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "x", 1), 1);  // a blocking descriptor again, for a plain file
  // The returned descriptor must not carry O_NONBLOCK, so writes to the file block as usual.
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  ::close(fd);
}

TEST(CreateNewFileAt, ReplacesAPlantedLinkInsteadOfFollowingIt) {
  ScratchFolder dir;
  WriteFileBytes(dir / "victim", "precious");
  ::symlink((dir / "victim").c_str(), (dir / "job.ps").c_str());
  // FolderHandle pairs an open descriptor of the folder with its path, and CreateNewFileAt works
  // relative to that descriptor.
  FolderHandle folder(::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY), dir.Path());
  int fd = CreateNewFileAt(folder, "job.ps", 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "%!", 2), 2);
  ::close(fd);
  // The name now holds a regular file with the written bytes, while the link's former target is
  // untouched.
  EXPECT_EQ(ReadFileBytes(dir / "job.ps"), "%!");
  EXPECT_EQ(ReadFileBytes(dir / "victim"), "precious");
}

TEST(RemoveTreeAt, RemovesTheTreeButNothingBehindALink) {
  ScratchFolder dir;
  std::filesystem::create_directories(dir / "outside");
  WriteFileBytes(dir / "outside/keep", "x");
  std::filesystem::create_directories(dir / "job/sub/deeper");
  WriteFileBytes(dir / "job/a", "1");
  WriteFileBytes(dir / "job/sub/deeper/b", "2");
  ::symlink((dir / "outside").c_str(), (dir / "job/sub/link").c_str());
  FolderHandle folder(::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY), dir.Path());
  RemoveTreeAt(folder.Fd(), "job");
  EXPECT_FALSE(std::filesystem::exists(dir / "job"));
  EXPECT_EQ(ReadFileBytes(dir / "outside/keep"), "x");
}

}  // namespace
}  // namespace nimbra
