// The one writer that replaces whole files: the mode rules its callers choose, and that a
// failure anywhere leaves the old file and no stray file behind.
#include "platform/atomic_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_descriptor.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

using test_support::ReadFileBytes;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskScope() { ::umask(old_); }

 private:
  mode_t old_;
};

// Registry (0644 exactly, old mode kept), settings files (umask, old mode kept), private
// settings (0600 whatever was there), delivered documents (the old mode only of the user's
// own regular file; another's link is replaced, not followed).
TEST(ReplaceAtomically, GivesTheModeTheCallersRuleSays) {
  enum class Old { kNone, kFile, kLinkToFile };
  constexpr mode_t kOldMode = 0604;  // a mode no rule gives by itself
  struct Case {
    const char* name;
    mode_t mode;
    bool exact;
    ExistingMode existing;
    Old old;
    mode_t expected;
  };
  const std::vector<Case> cases = {
      {"new, through the umask", 0666, false, ExistingMode::kIgnore, Old::kNone, 0640},
      {"new, exactly", 0644, true, ExistingMode::kIgnore, Old::kNone, 0644},
      {"old mode ignored", 0666, false, ExistingMode::kIgnore, Old::kFile, 0640},
      {"private over a readable file", 0600, true, ExistingMode::kIgnore, Old::kFile, 0600},
      {"old mode kept", 0644, true, ExistingMode::kKeep, Old::kFile, kOldMode},
      {"old mode kept through a link", 0600, true, ExistingMode::kKeep, Old::kLinkToFile, kOldMode},
      {"own file's mode kept", 0666, false, ExistingMode::kKeepWhenOwnRegularFile, Old::kFile,
       kOldMode},
      {"a link's target is not looked at", 0666, false, ExistingMode::kKeepWhenOwnRegularFile,
       Old::kLinkToFile, 0640},
  };
  const UmaskScope umask(027);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir("nimbra-atomic");
    const std::string target = dir / "file";
    if (c.old != Old::kNone) {
      const std::string real = c.old == Old::kFile ? target : dir / "real";
      WriteFileBytes(real, "old");
      ::chmod(real.c_str(), kOldMode);
      if (c.old == Old::kLinkToFile) {
        ASSERT_EQ(::symlink("real", target.c_str()), 0);
      }
    }
    AtomicReplaceRules rules;
    rules.mode = c.mode;
    rules.modeIgnoresUmask = c.exact;
    rules.existingMode = c.existing;
    ReplaceAtomically(target, "new", rules);
    EXPECT_EQ(ReadFileBytes(target), "new");
    EXPECT_EQ(ModeOf(target), c.expected);
    if (c.old == Old::kLinkToFile) {
      EXPECT_EQ(ReadFileBytes(dir / "real"), "old");
    }
    EXPECT_EQ(Names(dir.Path()).size(), c.old == Old::kLinkToFile ? 2u : 1u);
  }
}

// Whatever fails (the caller's own writing, the system), the old content stays whole under
// its name, the new file is gone, and the caller hears of it.
TEST(ReplaceAtomically, AFailureLeavesTheOldFileAndNothingElse) {
  ScratchFolder dir("nimbra-atomic");
  WriteFileBytes(dir / "file", "old");
  const UniqueFd folder(::open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder.IsOpen());
  AtomicReplaceRules rules;
  EXPECT_THROW(ReplaceAtomically(
                   folder.Get(), "file",
                   [](int fd) {
                     ASSERT_EQ(WriteAll(fd, "half"), 0);
                     throw std::runtime_error("the caller's own failure");
                   },
                   rules),
               std::runtime_error);
  EXPECT_EQ(ReadFileBytes(dir / "file"), "old");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"file"});

  // A folder under the name cannot be replaced by a file: the rename fails.
  std::filesystem::create_directory(dir / "folder");
  WriteFileBytes(dir / "folder/inside", "");
  std::vector<std::pair<AtomicStep, int>> failures;
  rules.error = [&](AtomicStep step, int errnoValue) {
    failures.emplace_back(step, errnoValue);
    return Error(1, "failed");
  };
  EXPECT_THROW(ReplaceAtomically(dir / "folder", "new", rules), Error);
  EXPECT_THROW(ReplaceAtomically(dir / "missing/file", "new", rules), Error);
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].first, AtomicStep::kRename);
  EXPECT_EQ(failures[1], std::make_pair(AtomicStep::kCreate, ENOENT));
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"file", "folder"}));
}

TEST(ReplaceAtomically, RootKeepsTheOldOwnerWhenAsked) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  ScratchFolder dir("nimbra-atomic");
  const std::string target = dir / "file";
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    WriteFileBytes(target, "old");
    ASSERT_EQ(::chown(target.c_str(), 4242, 4343), 0);
    AtomicReplaceRules rules;
    rules.keepOwnerAsRoot = keep;
    ReplaceAtomically(target, "new", rules);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, keep ? 4242u : 0u);
    EXPECT_EQ(st.st_gid, keep ? 4343u : ::getegid());
  }
}

// A pipe takes only part of a large buffer at a time; every byte still arrives, in order.
// A full disk is reported, not waited on.
TEST(WriteAll, WritesEverythingAcrossPartialWritesAndReportsTheError) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd reader(ends[0]);
  UniqueFd writer(ends[1]);
  std::string big(1 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  std::string received;
  std::thread drain([&] {
    char buffer[4096];
    for (ssize_t got; (got = ::read(reader.Get(), buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<std::size_t>(got));
    }
  });
  std::size_t written = 0;
  EXPECT_EQ(WriteAll(writer.Get(), big, &written), 0);
  EXPECT_EQ(written, big.size());
  EXPECT_EQ(writer.Close(), 0);
  drain.join();
  EXPECT_TRUE(received == big);

  const UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  if (!full.IsOpen()) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(WriteAll(full.Get(), "x", &written), ENOSPC);
  EXPECT_EQ(written, 0u);
}

}  // namespace
}  // namespace nimbra
