/*
 * Checks the settings layer's folder lookups: the product names and registry key, reads from the
 * settings key, the order in which the data folder is chosen and how long it is kept, creating
 * folders on request, looking up users, each user's private work area under the spool folder,
 * desktop and documents from the user-dirs file, and font folders. The fixture points HOME,
 * TMPDIR, the spool folder, the registry file and the application folder at a fresh scratch
 * folder. Tests that run as root also act for another user or plant links and foreign owners, then
 * check the exact error number and text.
 */
#include "settings/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/registry.h"
#include "file_bytes_support.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/env_guard.h"
#include "tests/support/other_user.h"

namespace nimbra {
namespace {

using scratch::Exists;
using scratch::LStat;
using test_support::ScratchFolder;

// The path that WithFolderSuffix appends to a base folder; the expected paths below are built from
// it.
constexpr const char* kSuffix = "/Varnell inc./PDF Printer";

// Every test runs with its own HOME, TMPDIR, spool folder, registry file and application folder.
class FoldersTest : public ::testing::Test {
 protected:
  // Every run starts with empty home, tmp and app folders under the scratch root. The environment
  // is pointed at them, so no value from the machine running the tests can change the results.
  void SetUp() override {
    std::filesystem::create_directories(root_ / "home");
    std::filesystem::create_directories(root_ / "tmp");
    std::filesystem::create_directories(root_ / "app");
    env_.Set("HOME", root_ / "home");
    // Left unset so that HOME's .config is the first data folder candidate, as
    // DataFolderIsKeptForTheRun expects.
    env_.Unset("XDG_CONFIG_HOME");
    env_.Set("TMPDIR", root_ / "tmp");
    std::filesystem::create_directories(root_ / "spool");
    env_.Set("NIMBRA_SPOOL_FOLDER", root_ / "spool");
    // The registry file is only named here, not created, so the first read in
    // SettingsRegistryValueReadsTheSettingsKey finds no file.
    env_.Set("NIMBRA_REGISTRY", root_ / "registry.reg");
    env_.Set("NIMBRA_APP_FOLDER", root_ / "app");
  }

  // Writes under kSettingsRegistryKey, the same key that SettingsRegistryValue and the data folder
  // lookup read.
  void SetRegistryValue(std::string_view name, std::string_view value) {
    RegistryWriteValue(kSettingsRegistryKey, name, value);
  }
  // LStat does not follow a link, so a link to a directory fails the S_ISDIR test. The mask 07777
  // keeps the setuid, setgid and sticky bits, so a mode of 01700 does not count as 0700.
  static bool IsPrivateFolderOf(const std::string& path, uid_t uid) {
    struct stat st = LStat(path);
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 07777) == 0700;
  }

  // Declared before env_, so it is constructed first and destroyed after env_.
  ScratchFolder root_;
  test_support::ScopedEnv env_;
};

TEST_F(FoldersTest, NamesOfTheProductAndItsRegistryKey) {
  EXPECT_EQ(CompanyName(), "Varnell inc.");
  EXPECT_EQ(ProductFolderName(), "PDF Printer");
  EXPECT_EQ(kSettingsRegistryKey,
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\" + CompanyName() + "\\" + ProductFolderName() +
                "\\Settings");
  // Only one trailing slash is removed: "/base/" and "/base" give the same result, while "/base//"
  // keeps one slash before the suffix.
  EXPECT_EQ(WithFolderSuffix("/base"), std::string("/base") + kSuffix);
  EXPECT_EQ(WithFolderSuffix("/base/"), std::string("/base") + kSuffix);
  EXPECT_EQ(WithFolderSuffix("/base//"), std::string("/base/") + kSuffix);
}

TEST_F(FoldersTest, SettingsRegistryValueReadsTheSettingsKey) {
  // A registry file that does not exist reads as an empty value, not an error.
  EXPECT_EQ(SettingsRegistryValue("AppFolder"), "");  // no registry file yet
  SetRegistryValue("AppFolder", "/opt/nimbra");
  // The backslash is stored and read back as it stands, with no escaping added or removed.
  SetRegistryValue("ghostscriptfolder", "/opt/gs\\bin");
  EXPECT_EQ(SettingsRegistryValue(reg::kAppFolder), "/opt/nimbra");
  EXPECT_EQ(SettingsRegistryValue(reg::kGhostscriptFolder), "/opt/gs\\bin");
  // A value that was never written reads as empty.
  EXPECT_EQ(SettingsRegistryValue(reg::kLogFolder), "");
}

// Candidates in order: an absolute XDG_CONFIG_HOME plus the suffix, then HOME/.config plus the
// suffix, then the registry's user data value with one trailing slash removed and no suffix, then
// the application folder's "data". The first case shows XDG_CONFIG_HOME winning although the
// registry also names a folder. Every chosen folder must exist afterwards.
TEST_F(FoldersTest, DataFolderCandidates) {
  struct Case {
    const char* name;
    // "-" marks unset because an empty string would be a variable that is set but empty.
    std::string xdgConfigHome;  // "-" unset
    std::string home;           // "-" unset
    std::string userData;       // "" not in the registry
    std::string expected;
  };
  const std::string r = root_.Path();
  const std::vector<Case> cases = {
      {"XDG_CONFIG_HOME", r + "/xdg", r + "/home", r + "/fixed", r + "/xdg" + kSuffix},
      {"XDG_CONFIG_HOME with trailing slash", r + "/xdg2/", r + "/home", "", r + "/xdg2" + kSuffix},
      {"HOME's .config", "-", r + "/home", r + "/fixed", r + "/home/.config" + kSuffix},
      {"relative XDG_CONFIG_HOME is ignored", "rel", r + "/home", "", r + "/home/.config" + kSuffix},
      {"USERDATA as it stands, one slash removed", "-", "-", r + "/fixed//", r + "/fixed/"},
      {"application folder", "-", "-", "", r + "/app/data"},
  };
  for (const auto& c : cases) {
    if (c.xdgConfigHome == "-") env_.Unset("XDG_CONFIG_HOME");
    else env_.Set("XDG_CONFIG_HOME", c.xdgConfigHome);
    if (c.home == "-") env_.Unset("HOME");
    else env_.Set("HOME", c.home);
    // Removing the file keeps one case's registry value from deciding the next case.
    std::filesystem::remove(root_ / "registry.reg");
    if (!c.userData.empty()) SetRegistryValue(reg::kUserData, c.userData);
    // A new Folders object is needed for each case, because an object keeps the data folder it
    // found first.
    Folders folders;  // a fresh run
    EXPECT_EQ(folders.DataFolder(), c.expected) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(c.expected)) << c.name;
  }
}

// The data folder is found once per Folders object: changing XDG_CONFIG_HOME later reaches only a
// new object, and the old one keeps its first answer.
TEST_F(FoldersTest, DataFolderIsKeptForTheRun) {
  Folders run;
  const std::string first = run.DataFolder();
  EXPECT_EQ(first, root_ / "home/.config" + kSuffix);
  env_.Set("XDG_CONFIG_HOME", root_ / "other");
  EXPECT_EQ(run.DataFolder(), first);
  Folders nextRun;
  EXPECT_EQ(nextRun.DataFolder(), root_ / "other" + kSuffix);
  EXPECT_EQ(run.DataFolder(), first);
}

TEST_F(FoldersTest, DataFolderRaisesWhenCreatingACandidateFails) {
  // A regular file at home/.config makes the HOME candidate impossible to create; the test expects
  // an Error from the folder-making routine rather than a quiet result.
  test_support::WriteFileBytes(root_ / "home/.config", "a file where a folder belongs");
  try {
    Folders().DataFolder();
    FAIL() << "expected an error";
  } catch (const Error& e) {
    EXPECT_NE(e.Description().find("Error creating folder in function MkDirRecurse"),
              std::string::npos)
        << e.Description();
  }
}

// Without the create flag, a missing folder gives false and its parents are not made either. With
// the flag the whole chain is made. A trailing slash is accepted, an empty path is false even with
// the flag, and a file in the way gives false, or throws Error when creation is asked for.
TEST_F(FoldersTest, EnsureFolder) {
  const std::string missing = root_ / "a/b/c";
  EXPECT_FALSE(EnsureFolder(missing, false));
  EXPECT_FALSE(Exists(root_ / "a"));
  EXPECT_TRUE(EnsureFolder(missing, true));
  EXPECT_TRUE(std::filesystem::is_directory(missing));
  EXPECT_TRUE(EnsureFolder(missing + "/", false));
  EXPECT_FALSE(EnsureFolder("", true));
  test_support::WriteFileBytes(root_ / "file", "x");
  EXPECT_FALSE(EnsureFolder(root_ / "file", false));
  EXPECT_THROW(EnsureFolder(root_ / "file", true), Error);
}

TEST_F(FoldersTest, UserIdentities) {
  // Read from the system's user database, which has a root entry with uid and gid 0 and home
  // /root.
  std::optional<UserIdentity> root = UserIdentityForName("root");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->uid, 0u);
  EXPECT_EQ(root->gid, 0u);
  EXPECT_EQ(root->home, "/root");
  EXPECT_FALSE(UserIdentityForName("no-such-user-nimbra"));
  EXPECT_FALSE(UserIdentityForName(""));

  // The home folder comes from HOME while it is set; with HOME unset it falls back to the user's
  // entry in the user database.
  UserIdentity me = CurrentUserIdentity();
  EXPECT_EQ(me.uid, ::getuid());
  EXPECT_EQ(me.home, root_ / "home");
  env_.Unset("HOME");
  me = CurrentUserIdentity();
  EXPECT_FALSE(me.home.empty());  // from the passwd entry
}

// The work area is the spool folder plus the numeric uid, owned by the user with mode exactly
// 0700.
TEST_F(FoldersTest, WorkAreaIsThePrivateFolderOfTheUserInTheSpoolFolder) {
  const std::string expected = root_ / "spool/" + std::to_string(::getuid());
  Folders run;
  EXPECT_EQ(run.UserTempFolder(), expected);
  EXPECT_TRUE(IsPrivateFolderOf(expected, ::getuid()));
  // TMPDIR has no say, and the result is kept for the run.
  env_.Set("TMPDIR", root_ / "elsewhere");
  env_.Set("NIMBRA_SPOOL_FOLDER", root_ / "elsewhere");
  EXPECT_EQ(run.UserTempFolder(), expected);
  env_.Unset("NIMBRA_SPOOL_FOLDER");
  // An unset or relative NIMBRA_SPOOL_FOLDER falls back to kDefaultSpoolFolder.
  EXPECT_EQ(SpoolFolder(), kDefaultSpoolFolder);
  env_.Set("NIMBRA_SPOOL_FOLDER", "relative/spool");
  EXPECT_EQ(SpoolFolder(), kDefaultSpoolFolder);
}

// A run that found no work area (nor data folder) is not stuck with that: once the place exists,
// the next use finds it, and the cause of the failure is gone with it.
TEST_F(FoldersTest, FailuresAreNotKeptAndALaterUseTriesAgain) {
  // With the spool folder gone, the work area cannot be made; the object reports an empty path and
  // keeps the cause in UserTempFolderProblem.
  std::filesystem::remove_all(root_ / "spool");
  Folders run;
  EXPECT_EQ(run.UserTempFolder(), "");
  EXPECT_EQ(run.UserTempFolderProblem(), "The work area of user " + std::to_string(::getuid()) +
                                             " is not available. The folder " + root_ / "spool" +
                                             " does not exist.");
  std::filesystem::create_directories(root_ / "spool");
  // The same object tries again once the spool folder exists, and the old problem text is cleared.
  EXPECT_EQ(run.UserTempFolder(), root_ / "spool/" + std::to_string(::getuid()));
  EXPECT_EQ(run.UserTempFolderProblem(), "");

  // No candidate for the data folder can be created: HOME and XDG_CONFIG_HOME are unset, the
  // registry names nothing and the application folder lies below a file.
  env_.Unset("HOME");
  env_.Unset("XDG_CONFIG_HOME");
  test_support::WriteFileBytes(root_ / "app-file", "x");
  env_.Set("NIMBRA_APP_FOLDER", root_ / "app-file");
  // Here every candidate fails, so DataFolder throws. Restoring the application folder then lets
  // the same object succeed, so a failure is not kept for the run.
  EXPECT_THROW(run.DataFolder(), Error);
  env_.Set("NIMBRA_APP_FOLDER", root_ / "app");
  EXPECT_EQ(run.DataFolder(), root_ / "app/data");
}

// An existing work area open to others (0755) is accepted and its mode is set back to 0700.
TEST_F(FoldersTest, WorkAreaWithAModeThatLetsOthersInIsTightened) {
  const std::string area = root_ / "spool/" + std::to_string(::getuid());
  std::filesystem::create_directories(area);
  ::chmod(area.c_str(), 0755);
  EXPECT_EQ(Folders().UserTempFolder(), area);
  EXPECT_TRUE(IsPrivateFolderOf(area, ::getuid()));
}

TEST_F(FoldersTest, RootMakesTheWorkAreaOfAnotherUserAndTheUserFindsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act for another user";
  // Uses the ids of the system's unprivileged account, so the folder made as root must belong to
  // that uid.
  auto [nobody, nogroup] = test_support::NobodyIds();
  ::chmod(root_.Path().c_str(), 0755);
  UserIdentity user{nobody, nogroup, "/nonexistent"};
  // Run as root, this makes the folder for another uid and hands it to that user.
  const std::string folder = UserTempFolderFor(user);
  EXPECT_EQ(folder, root_ / "spool/" + std::to_string(nobody));
  EXPECT_TRUE(IsPrivateFolderOf(folder, nobody));

  // The user computes the same folder, can write there, and cannot make one for anybody else.
  int code = test_support::RunUnprivileged([&] {
    // Each failing step returns its own code, 1 to 3, so the final check shows which step went
    // wrong.
    if (Folders().UserTempFolder() != folder) return 1;
    test_support::WriteFileBytes(folder + "/job.ps", "%!");
    try {
      // An unprivileged user asking for a uid that has no folder yet should get error 53 with
      // "does not exist", not a new folder.
      UserTempFolderFor(UserIdentity{4242431, 4242431, "/nonexistent"});
    } catch (const Error& e) {
      return e.Number() == 53 && e.Description().find("does not exist") != std::string::npos ? 0
                                                                                              : 2;
    }
    return 3;
  });
  EXPECT_EQ(code, 0);
}

// Whatever another user could have prepared is refused with the reason, nothing is made behind
// a link, and no other place is tried.
TEST_F(FoldersTest, WorkAreaInAPlaceOthersControlIsRefusedWithTheCause) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give folders to another user";
  auto [nobody, nogroup] = test_support::NobodyIds();
  // A uid that owns nothing, so every folder found under it in the checks was planted by a case.
  const uid_t victim = 4242441;
  const std::string spool = root_ / "spool";
  const std::string area = spool + "/" + std::to_string(victim);
  struct Case {
    const char* what;
    std::function<void()> prepare;
    long number;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"no spool folder", [&] { std::filesystem::remove_all(spool); }, 53,
       "The folder " + spool + " does not exist."},
      {"spool folder is a link",
       [&] {
         std::filesystem::remove_all(spool);
         ::symlink((root_ / "victim").c_str(), spool.c_str());
       },
       75, "The folder " + spool + " cannot be used: it is a link or not a folder."},
      {"spool folder writable by others", [&] { ::chmod(spool.c_str(), 0777); }, 75,
       "The folder " + spool + " cannot be used: other users can write to it."},
      {"spool folder of another user",
       [&] { ::chown(spool.c_str(), nobody, nogroup); }, 75,
       "The folder " + spool + " cannot be used: it belongs to another user (uid " +
           std::to_string(nobody) + ")."},
      {"parent writable by others without sticky bit",
       [&] { ::chmod(root_.Path().c_str(), 0777); }, 75,
       "The folder " + root_.Path() + " cannot be used: other users can write to it."},
      {"user's folder is a link",
       [&] { ::symlink((root_ / "victim").c_str(), area.c_str()); }, 75,
       "The folder " + area + " cannot be used: it is a link or not a folder."},
      {"user's folder made by another user",
       [&] {
         ::mkdir(area.c_str(), 0777);
         ::chown(area.c_str(), nobody, nogroup);
       },
       75,
       "The folder " + area + " cannot be used: it belongs to another user (uid " +
           std::to_string(nobody) + ")."},
  };
  // Each case starts from a fresh spool folder and an empty victim folder, with the root at 0700,
  // so only the case's own prepare step makes the setup unsafe.
  for (const Case& c : cases) {
    std::filesystem::remove_all(spool);
    std::filesystem::create_directories(spool);
    std::filesystem::create_directories(root_ / "victim");
    ::chmod(root_.Path().c_str(), 0700);
    c.prepare();
    try {
      UserTempFolderFor(UserIdentity{victim, victim, "/nonexistent"});
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const Error& e) {
      // Error 53 is expected only when the spool folder is missing; every other refusal is 75.
      EXPECT_EQ(e.Number(), c.number) << c.what;
      EXPECT_EQ(e.Description(), "The work area of user " + std::to_string(victim) +
                                     " is not available. " + c.cause)
          << c.what;
    }
    // The victim folder is where each planted link points; staying empty shows nothing was made
    // through a link.
    EXPECT_TRUE(std::filesystem::is_empty(root_ / "victim")) << c.what;
    std::filesystem::remove_all(spool);  // a link itself, when the case planted one
  }
  ::chmod(root_.Path().c_str(), 0700);
}

// Desktop and documents are read from user-dirs.dirs: $HOME is expanded, absolute paths are kept
// with one trailing slash removed, and relative entries are ignored. A later line for the same
// name wins, backslash escapes work both inside and outside quotes, and leading blanks and tabs
// are skipped.
TEST_F(FoldersTest, SpecialFoldersFollowTheXdgUserDirs) {
  const std::string home = root_ / "home";
  struct Case {
    const char* name;
    // An empty string means the case writes no file, and the defaults apply: HOME/Desktop for the
    // desktop and HOME for documents.
    std::string userDirs;  // "" no file
    std::string desktop;
    std::string documents;
  };
  const std::vector<Case> cases = {
      {"no user-dirs file", "", home + "/Desktop", home},
      {"HOME-relative and absolute entries",
       "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"/srv/docs/\"\n",
       home + "/Schreibtisch", "/srv/docs"},
      {"quoted characters and the last line wins",
       "XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n",
       home + "/Desktop", home + "/My \"Docs\""},
      {"relative entries are invalid", "XDG_DESKTOP_DIR=\"Desktop2\"\n", home + "/Desktop", home},
      {"blanks and tabs before the name, an escaped blank ending the value",
       " \t XDG_DOCUMENTS_DIR=$HOME/Docs\\ \n", home + "/Desktop", home + "/Docs "},
  };
  // The desktop entries must point to existing folders, because a missing desktop folder falls
  // back to HOME, as the check after the loop shows.
  std::filesystem::create_directories(home + "/.config");
  std::filesystem::create_directories(home + "/Desktop");
  std::filesystem::create_directories(home + "/Schreibtisch");
  for (const auto& c : cases) {
    // Removed first so a case with no file really has none.
    std::filesystem::remove(home + "/.config/user-dirs.dirs");
    if (!c.userDirs.empty()) test_support::WriteFileBytes(home + "/.config/user-dirs.dirs", c.userDirs);
    EXPECT_EQ(SpecialFolder(kDesktop), c.desktop) << c.name;
    EXPECT_EQ(SpecialFolder(kDocuments), c.documents) << c.name;
  }
  // A desktop folder that does not exist is not created: the home folder stands in for it.
  std::filesystem::remove(home + "/Desktop");
  // The folder a missing desktop entry stands for is not created; HOME is returned instead.
  EXPECT_EQ(SpecialFolder(kDesktop), home);
  EXPECT_FALSE(Exists(home + "/Desktop"));

  // XDG_CONFIG_HOME names where the file is.
  std::filesystem::create_directories(root_ / "xdg");
  test_support::WriteFileBytes(root_ / "xdg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/D\"\n");
  // The file is then read from XDG_CONFIG_HOME instead of HOME/.config.
  env_.Set("XDG_CONFIG_HOME", root_ / "xdg");
  std::filesystem::create_directories(home + "/D");
  EXPECT_EQ(SpecialFolder(kDesktop), home + "/D");

  // A folder number that is not handled gives an empty string rather than an error.
  EXPECT_EQ(SpecialFolder(7), "");
  env_.Unset("HOME");
  env_.Unset("XDG_CONFIG_HOME");
  // With neither HOME nor XDG_CONFIG_HOME set, there is no folder to build documents from, so the
  // result is empty.
  EXPECT_EQ(SpecialFolder(kDocuments), "");
}

TEST_F(FoldersTest, FontFoldersComeFromFontconfig) {
  const std::vector<std::string> folders = FontFolders();
  ASSERT_FALSE(folders.empty()) << "fontconfig knows no font folder";
  for (const auto& folder : folders) EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
  // FontsFolder and SpecialFolder(kFonts) both give the first folder in fontconfig's list.
  EXPECT_EQ(FontsFolder(), folders.front());
  EXPECT_EQ(SpecialFolder(kFonts), folders.front());

  // The folders hold the installed fonts (DejaVu is a build dependency).
  bool found = false;
  // Only the top level of each folder is searched, so the font file must sit directly in one of
  // the listed folders.
  for (const auto& folder : folders) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename() == "DejaVuSans.ttf") found = true;
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace nimbra
