/*
 * Exercises the path and file helpers: whole-file reads and writes, existence checks with and
 * without wildcards, recursive folder creation, splitting and joining paths, encoding text into
 * file names and fitting long names. Each test works in its own ScratchFolder, so paths are
 * absolute and removed afterwards. Errors are caught with ErrorOf and checked by number,
 * description and source. Some numbers are errno values passed through, such as EISDIR and
 * ENOTDIR. One death test runs ReadFile in a child process where opening a file fails.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/error.h"
#include "tests/support/error_of.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/env_guard.h"
#include "syscall_failure_support.h"

namespace nimbra {
namespace {

using test_support::ScopedEnv;
using test_support::ScratchFolder;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

using test_support::ErrorOf;

TEST(ReadFile, ReturnsAllBytes) {
  ScratchFolder dir;
  // The explicit length 12 keeps the embedded NUL. The NUL, 0xff, CR LF and 0x80 bytes must all
  // come back unchanged, including through ReadTextFile.
  const std::string bytes("%PDF\0\xff\r\n\x80tail", 12);
  WriteFileBytes(dir / "a.bin", bytes);
  EXPECT_EQ(ReadFile(dir / "a.bin"), bytes);
  WriteFileBytes(dir / "empty", "");
  EXPECT_EQ(ReadFile(dir / "empty"), "");
  EXPECT_EQ(ReadTextFile(dir / "a.bin"), bytes);
}

TEST(ReadFile, Errors) {
  ScratchFolder dir;
  // An empty name to ReadFile is its own error 1000 with a fixed text, while ReadTextFile("")
  // reports file-not-found instead.
  Error empty = ErrorOf([] { ReadFile(""); });
  EXPECT_EQ(empty.Number(), 1000);
  EXPECT_EQ(empty.Description(),
            "Function ReadFile does not accept an empty file name as parameter.");

  EXPECT_EQ(ErrorOf([&] { ReadFile(dir / "missing"); }).Number(), err::kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { ReadTextFile(dir / "missing"); }).Number(), err::kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { ReadTextFile(""); }).Number(), err::kFileNotFound);
  // A folder is not a file: an error, not an empty content.
  EXPECT_EQ(ErrorOf([&] { ReadFile(dir.Path()); }).Number(), EISDIR);
  // A FIFO nobody writes to is refused at once instead of hanging the reader.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // Opening a FIFO with no writer would block the reader, so ReadFile must fail with a path-access
  // error instead.
  EXPECT_EQ(ErrorOf([&] { ReadFile(dir / "fifo"); }).Number(), err::kPathFileAccess);
}

// Runs in the death-test child: with no descriptor allowed, ReadFile must say so.
[[noreturn]] void ReadWithoutDescriptors(const std::string& path) {
  // Exit codes tell the outcomes apart: 4 means the calls could not be made to fail, 2 means a
  // wrong error, 3 means no error and 0 means the expected one. _Exit leaves the child without
  // running destructors or atexit handlers.
  if (!test::FailSystemCalls({{SYS_openat, EMFILE}, {SYS_open, EMFILE}})) std::_Exit(4);
  try {
    ReadFile(path);
  } catch (const Error& e) {
    bool expected = e.Number() == 1000 &&
                    e.Description() == "Function ReadFile was not able to get a free file handle.";
    std::_Exit(expected ? 0 : 2);
  }
  std::_Exit(3);
}

TEST(ReadFileDeathTest, NoFreeDescriptorIsReportedAsSuch) {
  ScratchFolder dir;
  WriteFileBytes(dir / "a", "x");
  // EXPECT_EXIT runs the function in a child, and only exit code 0 passes. The empty pattern
  // accepts any stderr output.
  EXPECT_EXIT(ReadWithoutDescriptors(dir / "a"), ::testing::ExitedWithCode(0), "");
}

TEST(WriteBytes, ReplacesTheWholeContent) {
  ScratchFolder dir;
  const std::string path = dir / "f";
  WriteFileBytes(path, std::string(100, 'o'));
  WriteBytes(path, "0123456789");
  // Only 10 bytes remain after the old 100, so the file is truncated rather than overwritten in
  // place.
  EXPECT_EQ(ReadFileBytes(path), "0123456789");  // 10 bytes, nothing of the old 100 left

  WriteBytes(path, "");
  EXPECT_EQ(std::filesystem::file_size(path), 0u);

  // The explicit length 3 keeps the NUL in the middle.
  WriteBytes(dir / "new", std::string("a\0b", 3));
  EXPECT_EQ(ReadFileBytes(dir / "new"), std::string("a\0b", 3));

  WriteTextFile(dir / "text", "Gr\xC3\xBC\xC3\x9F" "e\r\n");
  EXPECT_EQ(ReadFileBytes(dir / "text"), "Gr\xC3\xBC\xC3\x9F" "e\r\n");  // UTF-8 bytes unchanged
}

TEST(WriteBytes, ErrorsCarryTheMappedNumber) {
  ScratchFolder dir;
  // Missing parent folders are not created, so the write fails with file-not-found.
  EXPECT_EQ(ErrorOf([&] { WriteBytes(dir / "no/such/folder/f", "x"); }).Number(),
            err::kFileNotFound);
  Error e = ErrorOf([&] { WriteTextFile(dir / "missing/f", "x"); });
  // An error from WriteTextFile carries a source naming both functions.
  EXPECT_EQ(e.Source(), "WriteBytes::WriteTextFile");
}

TEST(FileExists, MatchesFilesNotFolders) {
  ScratchFolder dir;
  WriteFileBytes(dir / "a.pdf", "x");
  WriteFileBytes(dir / ".hidden", "x");
  WriteFileBytes(dir / "[ab].txt", "x");
  std::filesystem::create_directory(dir / "sub.pdf.d");
  std::filesystem::create_directory(dir / "only-folders");
  std::filesystem::create_directory(dir / "only-folders/inner");
  std::filesystem::create_symlink(dir / "a.pdf", dir / "link.lnk");
  std::filesystem::create_symlink(dir / "gone", dir / "dangling.lnk");

  // The last part of the path is a pattern: "*" and "?" are wildcards, while brackets are literal.
  // Only entries that resolve to a file count, so folders, dangling links and a trailing slash
  // give false.
  const std::pair<std::string, bool> cases[] = {
      {dir / "a.pdf", true},
      {dir / "missing.pdf", false},
      {dir.Path(), false},                 // a folder
      {dir / "sub.pdf.d", false},
      {dir / "*.pdf", true},
      {dir / "?.pdf", true},
      {dir / "??.pdf", false},
      {dir / "*.doc", false},
      {dir / "only-folders/*", false},    // matches only a folder
      {dir / "only-folders/*.*", false},
      {dir / "*hidden", true},            // "*" also matches a leading "."
      {dir / "[ab].txt", true},           // brackets are literal characters
      {dir / "[ab]*", true},
      {dir / "link.lnk", true},           // a link to a file
      {dir / "dangling.lnk", false},
      {dir / "a.pdf/", false},
      {"", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(FileExists(path), expected) << path;
  WriteFileBytes(dir / "b", "x");
  // This shows "[ab]" is only the literal name: "b" now exists and is not matched.
  EXPECT_FALSE(FileExists(dir / "[ab]"));  // would match "b" if brackets were a wildcard
}

TEST(FolderExists, MatchesFolders) {
  ScratchFolder dir;
  std::filesystem::create_directory(dir / "sub");
  WriteFileBytes(dir / "file", "x");
  // Trailing slashes, wildcards and the root all count. A pattern matching only a file gives
  // false.
  const std::pair<std::string, bool> cases[] = {
      {dir / "sub", true},       {dir / "sub/", true},   {dir / "sub//", true},
      {dir / "s?b", true},       {dir / "su*", true},    {dir / "file", false},
      {dir / "fil*", false},     {dir / "missing", false}, {"/", true},
      {"///", true},             {"", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(FolderExists(path), expected) << path;
}

// The exact tests take every character literally: "*" and "?" never match another entry.
TEST(ExactExistenceTests, LiteralPathsLinksFollowed) {
  ScratchFolder dir;
  WriteFileBytes(dir / "a.pdf", "x");
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_symlink(dir / "a.pdf", dir / "file.lnk");
  std::filesystem::create_symlink(dir / "sub", dir / "folder.lnk");
  std::filesystem::create_symlink(dir / "gone", dir / "dangling.lnk");
  struct Case {
    std::string path;
    bool exists, file, folder;
  };
  // A link counts as what it points to, and a dangling link counts as nothing.
  const Case cases[] = {
      {dir / "a.pdf", true, true, false},
      {dir / "sub", true, false, true},
      {dir / "sub/", true, false, true},
      {dir / "*.pdf", false, false, false},   // would match "a.pdf" as a wildcard
      {dir / "?.pdf", false, false, false},
      {dir / "su?", false, false, false},
      {dir / "file.lnk", true, true, false},
      {dir / "folder.lnk", true, false, true},
      {dir / "dangling.lnk", false, false, false},
      {dir / "missing", false, false, false},
      {"", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathExists(c.path), c.exists) << c.path;
    EXPECT_EQ(IsFileNotFolder(c.path), c.file) << c.path;
    EXPECT_EQ(IsFolder(c.path), c.folder) << c.path;
  }
}

TEST(MkDirRecurse, CreatesEveryMissingFolder) {
  ScratchFolder dir;
  MkDirRecurse(dir / "x/y/z");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "x/y/z"));
  // Calling again on existing folders is a no-op. Doubled and trailing separators are skipped, and
  // an empty path does nothing without throwing.
  MkDirRecurse(dir / "x/y/z");  // existing: nothing to do
  MkDirRecurse(dir / "x//w/");  // doubled and trailing separators
  EXPECT_TRUE(std::filesystem::is_directory(dir / "x/w"));
  MkDirRecurse("");
}

TEST(MkDirRecurse, RelativePathsStartInTheCurrentFolder) {
  ScratchFolder dir;
  const std::string old = CurrentFolder();
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  // A relative path is created from the current folder, which is restored before the check.
  MkDirRecurse("r1/r2");
  ASSERT_EQ(::chdir(old.c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "r1/r2"));
}

TEST(MkDirRecurse, FailureNamesTargetAndThePathReached) {
  ScratchFolder dir;
  WriteFileBytes(dir / "file", "x");
  // The first component is a file, so creating "sub" under it fails with ENOTDIR.
  const std::string target = dir / "file/sub";
  Error e = ErrorOf([&] { MkDirRecurse(target); });
  EXPECT_EQ(e.Number(), ENOTDIR);
  // The description names the target, the path reached when it failed (here dir + "/file/"), and
  // strerror's text.
  EXPECT_EQ(e.Description(), "Error creating folder in function MkDirRecurse. Target=" + target +
                                 ", Current=" + dir.Path() + "/file/. " + std::strerror(ENOTDIR));
}

TEST(PathParts, FolderOfFileNameOfAndStrip) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* stripped;
  };
  // FolderOf keeps everything up to and including the last "/", and FileNameOf is what follows.
  // StripTrailingBackslashes removes every trailing "/", so "/" becomes empty. Backslashes count
  // as ordinary characters.
  const Case cases[] = {
      {"/home/u/x.pdf", "/home/u/", "x.pdf", "/home/u/x.pdf"},
      {"x.pdf", "", "x.pdf", "x.pdf"},
      {"/home/u/", "/home/u/", "", "/home/u"},
      {"/home/u///", "/home/u///", "", "/home/u"},
      {"/", "/", "", ""},
      {"", "", "", ""},
      {"a\\b", "", "a\\b", "a\\b"},  // a backslash is an ordinary character here
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(StripTrailingBackslashes(c.path), c.stripped) << c.path;
  }
}

TEST(ResolvePath, AbsoluteStaysRelativeJoinsTheBase) {
  ScopedEnv app("NIMBRA_APP_FOLDER", "/opt/nimbra");
  // An absolute path is returned unchanged. A relative one is joined to the base with exactly one
  // "/". An empty base uses NIMBRA_APP_FOLDER, and ".." is kept, not collapsed.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"/forms/x.pdf", "/app", "/forms/x.pdf"},
      {"x.pdf", "/app", "/app/x.pdf"},
      {"sub/x.pdf", "/app/", "/app/sub/x.pdf"},
      {"x.pdf", "/", "/x.pdf"},
      {"x.pdf", "", "/opt/nimbra/x.pdf"},  // empty base: the application folder
      {"../x.pdf", "/app", "/app/../x.pdf"},
  };
  for (const auto& [path, base, expected] : cases) {
    EXPECT_EQ(ResolvePath(path, base), expected) << path << " in " << base;
  }
}

TEST(FileNameEncode, BothFormsAndTrailingDots) {
  // true percent-encodes each of the nine reserved characters as %XX in upper-case hex, while
  // false puts "_" in their place. Trailing dots are dropped first, so "..." gives "". A literal
  // "%" and UTF-8 bytes pass through unchanged.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"a:b..", "a%3Ab", "a_b"},
      {"\\/:*?\"<>|", "%5C%2F%3A%2A%3F%22%3C%3E%7C", "_________"},
      {"100% sure", "100% sure", "100% sure"},
      {"...", "", ""},
      {"a.b", "a.b", "a.b"},
      {"x?.", "x%3F", "x_"},
      {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
      {"", "", ""},
  };
  for (const auto& [text, percent, underscore] : cases) {
    EXPECT_EQ(FileNameEncode(text, true), percent) << text;
    EXPECT_EQ(FileNameEncode(text, false), underscore) << text;
  }
}

TEST(ProgramFolder, EnvironmentFirstThenTheProgramsFolder) {
  {
    ScopedEnv app("NIMBRA_APP_FOLDER", "/opt/nimbra/");
    // The variable wins, with its trailing "/" removed.
    EXPECT_EQ(ProgramFolder(), "/opt/nimbra");
  }
  ScopedEnv app("NIMBRA_APP_FOLDER", std::nullopt);
  // With the variable unset, this is the folder of the running test binary, without a trailing
  // "/".
  std::string folder = ProgramFolder();
  EXPECT_TRUE(FileExists(folder + "/platform_files_test")) << folder;
  EXPECT_NE(folder.back(), '/');
}

TEST(FitFileName, ALongNameIsCutBeforeItsExtensionNeverInsideACharacter) {
  const std::string u = "\xC3\xBC";  // two bytes
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"/out/short.pdf", "/out/short.pdf"},
      {"/out/" + std::string(255, 'a'), "/out/" + std::string(255, 'a')},
      {"/out/" + std::string(300, 'a') + ".pdf", "/out/" + std::string(251, 'a') + ".pdf"},
      {std::string(300, 'a'), std::string(255, 'a')},  // no folder, no extension
      {"/o/" + std::string(250, 'a') + u + u + ".pdf", "/o/" + std::string(250, 'a') + ".pdf"},
      {"/o/" + std::string(249, 'a') + u + u + ".pdf", "/o/" + std::string(249, 'a') + u + ".pdf"},
      // What follows the last dot is too long to be an extension: the name is simply cut.
      {"/o/a." + std::string(300, 'b'), "/o/a." + std::string(253, 'b')},
      {"/o/." + std::string(300, 'b'), "/o/." + std::string(254, 'b')},
  };
  for (const auto& c : cases) EXPECT_EQ(FitFileName(c.in), c.out) << c.in.size();
}

}  // namespace
}  // namespace nimbra
