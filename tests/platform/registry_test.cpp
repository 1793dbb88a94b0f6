/*
 * Exercises a registry kept in text files in the .reg style. RegistryRead, RegistryEnumValues and
 * RegistryEnumKeys look up values and keys by backslash paths, and RegistryWriteValue,
 * RegistryDeleteValue and RegistryDeleteKey rewrite the installation's file. The RegistryTest
 * fixture points NIMBRA_REGISTRY at etc/registry.reg in a scratch folder, so each test starts with
 * no file until Write creates one. Tests cover root aliases and lookups that ignore case, escapes
 * and dword values, the administrator's overlay file, minimal edits that keep unknown lines,
 * malformed input, the file mode and lock file, and writers and readers running at once in threads
 * and forked processes.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/error.h"
#include "tests/support/env_guard.h"
#include "tests/support/file_bytes.h"
#include "tests/support/other_user.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

using test_support::ScopedEnv;
using test_support::ScratchFolder;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

// The key most tests read and write, spelled with its full root name.
constexpr const char* kSettingsKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings";

// The sample covers a comment line, blanks around '=', the default value '@', escaped backslash,
// quote and newline, a hexadecimal dword, a short root alias in a header, and a value at the root
// itself.
const char* const kSample =
    "; installation registry\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings]\n"
    "\"AppFolder\"=\"/usr/lib/nimbra-creator\"\n"
    "\"LogFolder\" = \"/var/log/nimbra\"\n"
    "@=\"the default\"\n"
    "\"Quoted\"=\"C:\\\\x \\\"q\\\"\"\n"
    "\"Lines\"=\"one\\ntwo\"\n"
    "\"Count\"=dword:0000000a\n"
    "\n"
    "[HKLM\\Software\\Alias]\n"
    "\"v\"=\"from alias header\"\n"
    "[HKEY_LOCAL_MACHINE]\n"
    "\"RootValue\"=\"at the root\"\n"
    "[HKEY_CLASSES_ROOT\\tvpdf29.PDFPrinterSettings\\CLSID]\n"
    "@=\"{1234}\"\n";

class RegistryTest : public ::testing::Test {
 protected:
  // The file sits under etc/ so that a test can also list the folder's other entries, such as the
  // lock file.
  std::string File() const { return dir_ / "etc/registry.reg"; }
  void Write(const std::string& text) {
    std::filesystem::create_directories(dir_ / "etc");
    WriteFileBytes(File(), text);
  }
  ScratchFolder dir_;
  // env_ is declared after dir_, so dir_ is built first and its path exists when the variable is
  // set.
  ScopedEnv env_{"NIMBRA_REGISTRY", dir_ / "etc/registry.reg"};
};

TEST_F(RegistryTest, ReadsValuesByFullPath) {
  Write(kSample);
  // Roots may be full names or aliases such as HKLM and HKCR, in any case. A trailing backslash
  // asks for the default value, and dword:0000000a reads back as decimal 10. An unknown or absent
  // root, a missing key or value, and a path with no value name all give nullopt.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings\\AppFolder",
       "/usr/lib/nimbra-creator"},
      {"hklm\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings\\AppFolder", "/usr/lib/nimbra-creator"},
      {"HKLM\\software\\VARNELL INC.\\pdf printer\\settings\\appfolder", "/usr/lib/nimbra-creator"},
      {"HKLM\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings\\LogFolder", "/var/log/nimbra"},
      {"HKLM\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings\\", "the default"},
      {"HKLM\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings\\Quoted", "C:\\x \"q\""},
      {"HKLM\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings\\Lines", "one\ntwo"},
      {"HKLM\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings\\Count", "10"},
      {"HKEY_LOCAL_MACHINE\\Software\\Alias\\v", "from alias header"},
      {"HKLM\\RootValue", "at the root"},
      {"HKCR\\tvpdf29.PDFPrinterSettings\\CLSID\\", "{1234}"},
      {"HKLM\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings\\Missing", std::nullopt},
      {"HKLM\\SOFTWARE\\Varnell inc.\\PDF Printer\\Other\\AppFolder", std::nullopt},
      {"HKCU\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings\\AppFolder", std::nullopt},
      {"HKXX\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings\\AppFolder", std::nullopt},
      {"AppFolder", std::nullopt},  // no backslash at all
      {"", std::nullopt},
      {"HKLM", std::nullopt},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(RegistryRead(path, true), expected) << path;
    EXPECT_EQ(RegistryRead(path, false), expected) << path;  // one file serves both views
  }
}

TEST_F(RegistryTest, MissingFileIsAnEmptyRegistry) {
  // With NIMBRA_REGISTRY naming a file that does not exist, reads give nothing, and a delete must
  // neither fail nor create the file.
  EXPECT_EQ(RegistryRead(std::string(kSettingsKey) + "\\AppFolder"), std::nullopt);
  EXPECT_TRUE(RegistryEnumValues(kSettingsKey).empty());
  EXPECT_TRUE(RegistryEnumKeys("HKLM").empty());
  RegistryDeleteValue(kSettingsKey, "AppFolder");  // nothing to delete: no error
  EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(RegistryTest, DefaultPathsWhenTheEnvironmentNamesNone) {
  // A ScopedEnv built with no variable lets the test unset and set variables one after another.
  ScopedEnv env;
  env.Unset("NIMBRA_REGISTRY");
  env.Unset("NIMBRA_REGISTRY_ADMIN");
  // Without these variables both default files share one folder: installed.reg for the
  // installation and registry.reg for the administrator.
  const std::filesystem::path installed = RegistryFilePath();
  const auto admin = RegistryAdminFilePath();
  ASSERT_TRUE(admin);
  EXPECT_EQ(installed.filename(), "installed.reg");
  EXPECT_EQ(std::filesystem::path(*admin).filename(), "registry.reg");
  EXPECT_EQ(installed.parent_path(), std::filesystem::path(*admin).parent_path());
  // A registry named by the environment stands alone unless an administrator's file is named.
  env.Set("NIMBRA_REGISTRY", "/x/y.reg");
  EXPECT_EQ(RegistryFilePath(), "/x/y.reg");
  EXPECT_EQ(RegistryAdminFilePath(), std::nullopt);
  env.Set("NIMBRA_REGISTRY_ADMIN", "/x/admin.reg");
  EXPECT_EQ(RegistryAdminFilePath(), "/x/admin.reg");
}

// The installation's file and the administrator's, read as one: the administrator's values
// win, writers change only the installation's file, and nothing a writer does removes or hides
// an administrator's value.
TEST_F(RegistryTest, AdministratorsFileIsReadOverTheInstallationsAndNeverWritten) {
  // RemoteJobs is also set in the administrator's file, so the override can be seen.
  Write("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings]\n"
        "\"AppFolder\"=\"/usr/lib/nimbra-creator\"\n"
        "\"RemoteJobs\"=\"deliver\"\n"
        "[HKEY_CLASSES_ROOT\\tvpdf29.PDFPrinterSettings\\CLSID]\n"
        "@=\"{1234}\"\n");
  const std::string admin = dir_ / "etc/admin.reg";
  // The administrator's header is in lower case yet still matches the key. The commented line, the
  // key with no values and the unknown root show what is skipped.
  const std::string adminText =
      "; the administrator's\n"
      "[hklm\\software\\varnell inc.\\pdf printer\\settings]\n"
      ";\"RemoteAccount\"=\"commented out\"\n"
      "\"remotejobs\"=\"hold\"\n"
      "\"RemoteFolder\"=\"/var/lib/x\"\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varnell inc.\\PDF Printer\\Empty]\n"
      "[HKXX\\Unknown]\n"
      "\"v\"=\"unknown root\"\n";
  WriteFileBytes(admin, adminText);
  ScopedEnv adminEnv("NIMBRA_REGISTRY_ADMIN", admin);

  const std::string settings = std::string(kSettingsKey) + "\\";
  const std::pair<std::string, std::optional<std::string>> reads[] = {
      {settings + "AppFolder", "/usr/lib/nimbra-creator"},  // only the installation's
      {settings + "RemoteJobs", "hold"},                    // both: the administrator's
      {settings + "RemoteFolder", "/var/lib/x"},            // only the administrator's
      {settings + "RemoteAccount", std::nullopt},           // a comment is no value
      {"HKCR\\tvpdf29.PDFPrinterSettings\\CLSID\\", "{1234}"},
      {"HKXX\\Unknown\\v", std::nullopt},
  };
  for (const auto& [path, expected] : reads) EXPECT_EQ(RegistryRead(path), expected) << path;
  using Values = std::vector<std::pair<std::string, std::string>>;
  // Values come in the installation's order and spelling, with the administrator's data replacing
  // a shared value in place and its own values appended after.
  EXPECT_EQ(RegistryEnumValues(kSettingsKey),
            (Values{{"AppFolder", "/usr/lib/nimbra-creator"},
                    {"RemoteJobs", "hold"},
                    {"RemoteFolder", "/var/lib/x"}}));
  // Empty is listed though it has no values, so a bare header is enough to make a key exist.
  EXPECT_EQ(RegistryEnumKeys("HKLM\\SOFTWARE\\Varnell inc.\\PDF Printer"),
            (std::vector<std::string>{"Settings", "Empty"}));

  // Each write goes only to the installation's file. The new RemoteJobs data stays hidden behind
  // the administrator's hold, the deleted RemoteFolder still reads through from the
  // administrator's file, and that file keeps every byte.
  RegistryWriteValue(kSettingsKey, "RemoteJobs", "deliver again");
  RegistryWriteValue(kSettingsKey, "Ports", "1");
  RegistryDeleteValue(kSettingsKey, "RemoteFolder");
  RegistryDeleteKey("HKLM\\SOFTWARE\\Varnell inc.\\PDF Printer\\Empty");
  EXPECT_EQ(RegistryRead(settings + "RemoteJobs"), "hold");
  EXPECT_EQ(RegistryRead(settings + "RemoteFolder"), "/var/lib/x");
  EXPECT_EQ(RegistryRead(settings + "Ports"), "1");
  EXPECT_EQ(ReadFileBytes(admin), adminText);
  const std::string installedText = ReadFileBytes(File());
  EXPECT_NE(installedText.find("\"RemoteJobs\"=\"deliver again\""), std::string::npos);
  EXPECT_EQ(installedText.find("/var/lib/x"), std::string::npos);

  // An administrator's file that cannot be read gives no values at all, never half a registry.
  std::filesystem::remove(admin);
  // A folder at the administrator's path makes it unreadable, and then even AppFolder, which is
  // only in the installation's file, reads as absent.
  std::filesystem::create_directory(admin);
  EXPECT_EQ(RegistryRead(settings + "AppFolder"), std::nullopt);
}

TEST_F(RegistryTest, WritesAndReadsBackEveryKindOfText) {
  // Names include the empty name, which is the default value, and a value actually named @, which
  // must stay a separate entry. Texts include backslashes, quotes, CR and LF, bytes beyond ASCII,
  // and brackets that must not be taken for a key header.
  const std::pair<const char*, std::string> values[] = {
      {"AppFolder", "/usr/lib/nimbra-creator"},
      {"Backslashes", "C:\\Program Files\\gs\\"},
      {"Quotes", "say \"hi\""},
      {"Breaks", "a\nb\r\nc"},
      {"Unicode", "Gr\xC3\xBC\xC3\x9F" "e"},
      {"Brackets", "[not a key]"},
      {"Empty", ""},
      {"", "default value"},
      {"@", "a value named @"},
  };
  for (const auto& [name, value] : values) RegistryWriteValue(kSettingsKey, name, value);
  for (const auto& [name, value] : values) {
    EXPECT_EQ(RegistryRead(std::string(kSettingsKey) + "\\" + name), value) << name;
  }
  auto listed = RegistryEnumValues(kSettingsKey);
  // Enumeration returns the values in the order they were first written.
  ASSERT_EQ(listed.size(), std::size(values));
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].first, values[i].first);
    EXPECT_EQ(listed[i].second, values[i].second);
  }
  const std::string text = ReadFileBytes(File());
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings]\n"),
            std::string::npos);
  EXPECT_NE(text.find("\"AppFolder\"=\"/usr/lib/nimbra-creator\"\n"), std::string::npos);
  // The empty name is stored as a bare @, yet the value named @ still lists separately, as the
  // count above shows.
  EXPECT_NE(text.find("@=\"default value\"\n"), std::string::npos);
}

TEST_F(RegistryTest, OverwriteKeepsOneValueUnderTheFirstSpelling) {
  RegistryWriteValue("HKLM\\Software\\X", "Name", "1");
  // This write names the same key and value in other case. The entry keeps the first write's
  // spelling and takes the new data, and the key is listed once, as Software.
  RegistryWriteValue("hkey_local_machine\\SOFTWARE\\x", "NAME", "2");
  auto values = RegistryEnumValues("HKLM\\Software\\X");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0], (std::pair<std::string, std::string>{"Name", "2"}));
  EXPECT_EQ(RegistryEnumKeys("HKLM"), std::vector<std::string>{"Software"});
}

TEST_F(RegistryTest, WritersChangeOnlyWhatTheyAreAskedTo) {
  Write(kSample);
  RegistryWriteValue("HKLM\\Software\\New", "n", "v");
  const std::string after = ReadFileBytes(File());
  EXPECT_EQ(after.substr(0, std::string(kSample).size()), kSample);  // comments, dword, spacing
  // A key not yet in the file is appended as a new section after one blank line, with its full
  // root name in the header even when written as HKLM.
  EXPECT_EQ(after.substr(std::string(kSample).size()), "\n[HKEY_LOCAL_MACHINE\\Software\\New]\n\"n\"=\"v\"\n");

  RegistryWriteValue(kSettingsKey, "Added", "x");
  // Overwriting AppFolder edits its line in place; the LogFolder line after it keeps its blanks
  // around '='.
  RegistryWriteValue(kSettingsKey, "AppFolder", "/opt/nimbra");
  const std::string changed = ReadFileBytes(File());
  EXPECT_NE(changed.find("\"AppFolder\"=\"/opt/nimbra\"\n\"LogFolder\" = \"/var/log/nimbra\"\n"),
            std::string::npos);
  // A new value comes after the last value of its key, before the blank line.
  EXPECT_NE(changed.find("\"Count\"=dword:0000000a\n\"Added\"=\"x\"\n\n"), std::string::npos);
  EXPECT_NE(changed.find("; installation registry\n"), std::string::npos);
}

TEST_F(RegistryTest, DeleteValueAndKey) {
  Write(kSample);
  // Sub and Sub\Deeper are subkeys that go with Settings. Settings2 only starts with the same text
  // and must survive.
  RegistryWriteValue(kSettingsKey + std::string("\\Sub"), "a", "1");
  RegistryWriteValue(kSettingsKey + std::string("\\Sub\\Deeper"), "b", "2");
  RegistryWriteValue(kSettingsKey + std::string("2"), "sibling", "3");  // shares a prefix only

  // A lower-case name still deletes LogFolder, since value names match without regard to case.
  RegistryDeleteValue(kSettingsKey, "logfolder");
  EXPECT_EQ(RegistryRead(std::string(kSettingsKey) + "\\LogFolder"), std::nullopt);
  EXPECT_TRUE(RegistryRead(std::string(kSettingsKey) + "\\AppFolder"));
  EXPECT_EQ(RegistryEnumKeys("HKLM\\SOFTWARE\\Varnell inc.\\PDF Printer"),
            (std::vector<std::string>{"Settings", "Settings2"}));
  // Only immediate subkeys are listed: Sub, not Sub\Deeper.
  EXPECT_EQ(RegistryEnumKeys(kSettingsKey), std::vector<std::string>{"Sub"});

  RegistryDeleteKey(kSettingsKey);
  EXPECT_EQ(RegistryRead(std::string(kSettingsKey) + "\\AppFolder"), std::nullopt);
  EXPECT_EQ(RegistryRead(std::string(kSettingsKey) + "\\Sub\\a"), std::nullopt);
  EXPECT_EQ(RegistryRead(std::string(kSettingsKey) + "\\Sub\\Deeper\\b"), std::nullopt);
  EXPECT_EQ(RegistryRead(std::string(kSettingsKey) + "2\\sibling"), "3");
  // Keys in other sections of the sample are left alone.
  EXPECT_EQ(RegistryRead("HKLM\\Software\\Alias\\v"), "from alias header");
  RegistryDeleteKey(kSettingsKey);  // already gone: no error
}

TEST_F(RegistryTest, WritersRejectBadKeyPaths) {
  // An empty path, a path with no root, an unknown root and a line break in the key are each
  // refused with error 1000, and none may create the file.
  for (const char* key : {"", "Software\\X", "HKXX\\Software", "HKLM\\Bad\nKey"}) {
    try {
      RegistryWriteValue(key, "n", "v");
      ADD_FAILURE() << "accepted [" << key << "]";
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), 1000);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(RegistryTest, KeepsTheFilesModeAndLeavesNoTemporaryFiles) {
  Write(kSample);
  ::chmod(File().c_str(), 0640);
  for (int i = 0; i < 5; ++i) RegistryWriteValue(kSettingsKey, "n" + std::to_string(i), "v");
  struct stat st {};
  ASSERT_EQ(::stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "etc")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // Only the registry and its lock file remain, so the rewrites leave no other file behind.
  EXPECT_EQ(names, (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

// Anybody who can open the writers' lock file can flock it. A lock file others could open (as
// earlier versions made it: 0644) held by another user does not stall the writer: the writer
// replaces it by its own, which nobody else can open.
TEST_F(RegistryTest, AnotherUserHoldingTheLockDoesNotStallTheWriter) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  Write(kSample);
  ::chmod(dir_.Path().c_str(), 0755);
  ::chmod((dir_ / "etc").c_str(), 0755);
  const std::string lock = File() + ".lock";
  WriteFileBytes(lock, "");
  ::chmod(lock.c_str(), 0644);
  const auto [uid, gid] = test_support::NobodyIds();
  // The holder child switches to the ids from NobodyIds, takes an exclusive flock on the 0644 lock
  // file, reports through the pipe that it holds the lock, then waits to be killed.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(1);
    const int fd = ::open(lock.c_str(), O_RDONLY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(2);
    if (::write(ready[1], "x", 1) != 1) ::_exit(3);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  // This read blocks until the holder has the lock, so the writer starts only after the old lock
  // is taken.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other user could not take the old lock";
  ::close(ready[0]);

  // The writer runs in a process of its own, so a stalled one can be ended and reported.
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    try {
      RegistryWriteValue(kSettingsKey, "AfterLock", "written");
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = -1;
  // The writer is polled up to 200 times at 50 ms, 10 s in all. A writer still running after that
  // counts as stalled and is killed so the test can finish.
  for (int i = 0; i < 200 && ::waitpid(writer, &status, WNOHANG) == 0; ++i) ::usleep(50000);
  const bool stalled = ::waitpid(writer, &status, WNOHANG) == 0;
  if (stalled) {
    ::kill(writer, SIGKILL);
    ::waitpid(writer, &status, 0);
  }
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ASSERT_FALSE(stalled) << "the writer waited for the other user's lock";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(RegistryRead(std::string(kSettingsKey) + "\\AfterLock"), "written");
  struct stat st {};
  ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
  // After the write, the lock file is a root-owned file of mode 0600 that an unprivileged process
  // cannot open.
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(
      test_support::RunUnprivileged([&] { return ::open(lock.c_str(), O_RDONLY) < 0 ? 0 : 1; }), 0);
}

TEST_F(RegistryTest, FailedWriteIsAnErrorAndChangesNothing) {
  // A folder where the registry file should be makes the write throw. The folder must survive, and
  // the value must not be readable afterwards.
  std::filesystem::create_directories(File());  // a folder where the file should be
  EXPECT_THROW(RegistryWriteValue(kSettingsKey, "n", "v"), Error);
  EXPECT_TRUE(std::filesystem::is_directory(File()));
  EXPECT_EQ(RegistryRead(std::string(kSettingsKey) + "\\n"), std::nullopt);
}

TEST_F(RegistryTest, MalformedFilesAreReadAsFarAsTheyMakeSense) {
  // The string is built with an explicit length of 9 so that its embedded zero byte is kept.
  const std::string garbage("\x00\xff\xfe[\x01]\"=\n", 9);
  // Each bad line breaks an entry in one way: no key yet, an unterminated name, no data, unquoted
  // data, a dword that is not hex or has nine digits, text after the closing quote, or an empty
  // name without @. A CR before the line end is still accepted.
  const std::string malformed =
      "\"Orphan\"=\"before any key\"\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings]\n"
      "\"Good\"=\"yes\"\n"
      "\"Unterminated=\"x\n"
      "\"NoValue\"=\n"
      "\"Unquoted\"=plain\n"
      "\"BadDword\"=dword:xyz\n"
      "\"TooLongDword\"=dword:123456789\n"
      "\"Trailing\"=\"a\" junk\n"
      "=\"no name\"\n"
      "[Unclosed key\n" +
      garbage + std::string(100000, 'z') + "\n" +
      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings]\n"
      "[NOROOT\\Key]\n"
      "\"Lost\"=\"under an unknown root\"\n"
      "[]\n"
      "[HKLM\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings]\n"
      "\"Later\"=\"second section of the same key\"\n"
      "\"Good\"=\"the later one wins\"\n"
      "\"Crlf\"=\"windows line end\"\r\n";
  Write(malformed);
  const std::string key = kSettingsKey;
  EXPECT_EQ(RegistryRead(key + "\\Good"), "the later one wins");
  EXPECT_EQ(RegistryRead(key + "\\Later"), "second section of the same key");
  EXPECT_EQ(RegistryRead(key + "\\Crlf"), "windows line end");
  for (const char* name : {"Orphan", "Unterminated", "NoValue", "Unquoted", "BadDword",
                           "TooLongDword", "Trailing", ""}) {
    EXPECT_EQ(RegistryRead(key + "\\" + name), std::nullopt) << name;
  }
  // Only Good, Later and Crlf count, and Good, set in two sections of the same key, counts once.
  EXPECT_EQ(RegistryEnumValues(key).size(), 3u);

  // A writer keeps every line it does not understand, byte for byte.
  RegistryWriteValue(key, "New", "n");
  const std::string after = ReadFileBytes(File());
  // The first 8 bytes of garbage, without its line break, are checked together with the
  // 100000-byte line.
  for (const std::string& line : {std::string("\"Orphan\"=\"before any key\""),
                                  std::string("\"Unterminated=\"x"), std::string("[Unclosed key"),
                                  garbage.substr(0, 8), std::string("\"Lost\"=\"under an unknown root\""),
                                  std::string(100000, 'z')}) {
    EXPECT_NE(after.find(line), std::string::npos) << line.substr(0, 40);
  }
  EXPECT_EQ(RegistryRead(key + "\\New"), "n");
  EXPECT_EQ(RegistryRead(key + "\\Good"), "the later one wins");
}

TEST_F(RegistryTest, ByteOrderMarkIsSkipped) {
  // The header follows the three leading bytes directly, so they must be dropped for the first
  // line to read as a header.
  Write("\xEF\xBB\xBF[HKLM\\A]\n\"v\"=\"1\"\n");
  EXPECT_EQ(RegistryRead("HKLM\\A\\v"), "1");
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  // 4 processes and 3 threads each write 15 distinct names, so 105 values must exist at the end; a
  // write lost to a race would lower the count.
  constexpr int kProcesses = 4;
  constexpr int kThreads = 3;
  constexpr int kValuesEach = 15;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A child exits with 1 if any of its writes threw, which the parent checks through waitpid.
      int failures = 0;
      for (int i = 0; i < kValuesEach; ++i) {
        try {
          RegistryWriteValue(kSettingsKey, "p" + std::to_string(p) + "_" + std::to_string(i), "v");
        } catch (...) {
          ++failures;
        }
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  std::atomic<int> threadFailures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &threadFailures] {
      for (int i = 0; i < kValuesEach; ++i) {
        try {
          RegistryWriteValue(kSettingsKey, "t" + std::to_string(t) + "_" + std::to_string(i), "v");
        } catch (...) {
          ++threadFailures;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(threadFailures.load(), 0);
  EXPECT_EQ(RegistryEnumValues(kSettingsKey).size(),
            static_cast<std::size_t>((kProcesses + kThreads) * kValuesEach));
}

TEST_F(RegistryTest, ReadersNeverSeeAHalfWrittenFile) {
  RegistryWriteValue(kSettingsKey, "AppFolder", "/usr/lib/nimbra-creator");
  std::atomic<bool> done{false};
  std::atomic<int> misses{0};
  // The reader loops until done; AppFolder must read correctly on every pass, even while the file
  // is being rewritten.
  std::thread reader([&] {
    while (!done) {
      if (RegistryRead(std::string(kSettingsKey) + "\\AppFolder") != "/usr/lib/nimbra-creator") {
        ++misses;
      }
    }
  });
  // 60 writes of growing length, up to 59 * 50 = 2950 bytes, keep the file changing while the
  // reader runs.
  for (int i = 0; i < 60; ++i) {
    RegistryWriteValue(kSettingsKey, "Counter", std::string(static_cast<std::size_t>(i) * 50, 'c'));
  }
  done = true;
  reader.join();
  EXPECT_EQ(misses.load(), 0);
}

}  // namespace
}  // namespace nimbra
