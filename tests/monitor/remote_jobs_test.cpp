// Jobs of users without an account here: the folder name of a remote user name, which accounts
// jobs never act for, and what the backend does for such a job (through the backend program,
// with a stand-in for gui that records how it was started).
#include "monitor/remote_jobs.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>

#include "monitor/monitor.h"
#include "tests/monitor/cups_support.h"
#include "tests/monitor/monitor_support.h"

namespace nimbra {
namespace {

using namespace test;

const std::string kBackend = std::string(NIMBRA_BINARY_DIR) + "/monitor/backend/tvpdf29";

TEST(RemoteFolderNameTest, KeepsPlainNamesAndEscapesEverythingThatCouldLeaveTheFolder) {
  struct Case {
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {"ghostuser", "ghostuser"},
      {"jo.smith@example.org", "jo.smith@example.org"},
      {"John Smith", "John Smith"},
      {"Zo\xC3\xAB", "Zo\xC3\xAB"},
      {"\xE5\xB1\xB1\xE7\x94\xB0", "\xE5\xB1\xB1\xE7\x94\xB0"},
      {"root", "root"},
      {"", ""},
      // No "/" and no "..": the name stays one entry of the folder.
      {"../../etc", "%2E%2E%2F.%2E%2Fetc"},
      {"..", "%2E%2E"},
      {".", "%2E"},
      {".hidden", "%2Ehidden"},
      {"a..b", "a.%2Eb"},
      {"name.", "name%2E"},
      {"a/b", "a%2Fb"},
      {"DOMAIN\\jo", "DOMAIN%5Cjo"},
      {" pad ", "%20pad%20"},
      // "%" is escaped too, so two names never share a folder.
      {"a%2Fb", "a%252Fb"},
      {"PC$", "PC%24"},
      // Control characters, invisible formatting and bytes that are not UTF-8.
      {"x\ny", "x%0Ay"},
      {std::string("nul\0byte", 8), "nul%00byte"},
      {"tab\t", "tab%09"},
      {"\x7F", "%7F"},
      {"a\xC2\x85z", "a%C2%85z"},
      {"evil\xE2\x80\xAEgpj.exe", "evil%E2%80%AEgpj.exe"},
      {"\xFF\xFE", "%FF%FE"},
      {"\xC3", "%C3"},
      {"\xC0\xAF", "%C0%AF"},
      {"\xED\xA0\x80", "%ED%A0%80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RemoteFolderName(c.name), c.expected);
  }
}

// A name that does not fit is cut (never inside an escape or a character) and ends in "~" and a
// hash of the whole name; one that fits exactly is kept as it is.
TEST(RemoteFolderNameTest, LongNamesAreCutWithinAFileNameNeverInsideAnEscapeOrCharacter) {
  struct Case {
    std::string unit;
    std::string encoded;
  };
  const Case cases[] = {{"a", "a"}, {"/", "%2F"}, {"\xC3\xAB", "\xC3\xAB"}};
  const std::regex hashed("~[0-9a-f]{32}$");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    std::string name = "a";
    while (name.size() < 800) name += c.unit;
    std::string kept = "a";
    while (kept.size() + c.encoded.size() <= 255 - 33) kept += c.encoded;
    const std::string folder = RemoteFolderName(name);
    EXPECT_LE(folder.size(), 255u);
    EXPECT_EQ(folder.substr(0, folder.size() - 33), kept);
    EXPECT_TRUE(std::regex_search(folder, hashed)) << folder;
  }
  const std::string exact(255, 'x');
  EXPECT_EQ(RemoteFolderName(exact), exact);
  EXPECT_TRUE(std::regex_search(RemoteFolderName(exact + "x"), hashed));
}

// Two long names that differ only beyond the cut, or only in a character the escaping widens,
// get folders of their own; the same name always gets the same folder.
TEST(RemoteFolderNameTest, LongNamesThatStartAlikeGetFoldersOfTheirOwn) {
  const std::string stem(300, 'n');
  const std::string names[] = {stem + "1", stem + "2", stem, std::string(254, 'n') + "/",
                               std::string(254, 'n') + "%"};
  std::set<std::string> folders;
  for (const std::string& name : names) {
    const std::string folder = RemoteFolderName(name);
    EXPECT_EQ(folder, RemoteFolderName(name));
    EXPECT_LE(folder.size(), 255u);
    folders.insert(folder);
  }
  EXPECT_EQ(folders.size(), std::size(names));
}

TEST(SystemAccountTest, RootSystemAccountsAndNobodyAreNeverActedFor) {
  struct Case {
    const char* loginDefs;
    uid_t uid;
    bool system;
  };
  const Case cases[] = {
      {nullptr, 0, true},
      {nullptr, 7, true},
      {nullptr, 999, true},
      {nullptr, 1000, false},
      {nullptr, 65534, true},
      {nullptr, 1876400500, false},  // a directory service's user
      {"UID_MIN\t\t 500\n", 499, true},
      {"UID_MIN\t\t 500\n", 500, false},
      {"# UID_MIN 500\nUID_MIN 2000\n", 1500, true},
      {"UID_MIN many\n", 999, true},
      {"UID_MIN many\n", 1000, false},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.loginDefs ? c.loginDefs : "(no file)") + " uid " +
                 std::to_string(c.uid));
    const std::string file = folder / "login.defs";
    std::remove(file.c_str());
    if (c.loginDefs) WriteAll(file, c.loginDefs);
    UserAccount account;
    account.uid = c.uid;
    EXPECT_EQ(IsSystemAccount(account, file), c.system);
  }
}

class RemoteJobBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsRoot()) GTEST_SKIP() << "the backend acts for other accounts only as root";
    if (!service_.Ok() || !user_.Ok()) GTEST_SKIP() << "useradd is not available";
    registry_.SetPorts({"TVPDF29"});
    registry_.SetAppFolder(scratch_ / "app");
    WriteRecordingGui(scratch_ / "app", scratch_ / "record");
    ::mkdir(remote_.c_str(), 0750);
    ASSERT_EQ(::chown(remote_.c_str(), Service().uid, Service().gid), 0);
    registry_.SetRemoteJobs("deliver", Service().name, remote_);
  }

  const UserAccount& Service() const { return service_.Account(); }

  struct Run {
    int exitCode;
    std::string err;
  };
  // One job of `user` through the backend program, as CUPS runs it; `authUid` is the AUTH_UID
  // cupsd gives the backend for a user it authenticated ("" for none).
  Run Job(const std::string& user, const std::string& authUid = "") {
    // The stand-in of another account cannot overwrite what the last one recorded.
    for (const auto& entry : std::filesystem::directory_iterator(scratch_ / "record")) {
      std::filesystem::remove(entry.path());
    }
    WriteAll(scratch_ / "name", user);
    WriteAll(scratch_ / "in", "%!PS\nshowpage\n");
    Run run;
    const std::string auth = authUid.empty() ? "" : "AUTH_UID='" + authUid + "' ";
    run.exitCode =
        Shell("cd / && env " + auth + "DEVICE_URI=tvpdf29:/TVPDF29 PRINTER=Nimbra_Creator '" +
              kBackend + "' 5 \"$(cat '" + scratch_ / "name" + "')\" doc 1 '' < '" +
              scratch_ / "in" + "' 2> '" + scratch_ / "err" + "'");
    run.err = ReadAll(scratch_ / "err");
    return run;
  }
  bool GuiStarted() { return WaitForOutput((scratch_ / "record/done").c_str(), 20000) == 1; }
  std::string Recorded(const std::string& name) { return ReadAll(scratch_ / ("record/" + name)); }
  std::string RecordedEnv(const std::string& variable) {
    const std::string env = "\n" + Recorded("env");
    const std::size_t at = env.find("\n" + variable + "=");
    if (at == std::string::npos) return "(unset)";
    const std::size_t start = at + variable.size() + 2;
    return env.substr(start, env.find('\n', start) - start);
  }
  std::set<std::string> RemoteEntries() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(remote_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  ScratchFolder scratch_;
  TestRegistry registry_{scratch_};
  TestUser service_{"svc", /*system=*/true};
  TestUser user_{"rj"};
  std::string remote_ = scratch_ / "remote";
};

// Users without an account, root and system accounts (the service account itself among them)
// all take the same road: gui runs as the service account, headless, for that user's folder.
TEST_F(RemoteJobBackendTest, JobsOfUsersWithoutAUsableAccountRunAsTheServiceAccount) {
  for (const std::string& name :
       {std::string("ghost-") + std::to_string(::getpid()), std::string("root"), Service().name}) {
    SCOPED_TRACE(name);
    Run run = Job(name);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(GuiStarted()) << run.err;
    EXPECT_EQ(Recorded("uid"), std::to_string(Service().uid) + "\n");
    EXPECT_EQ(Recorded("ps.owner"), std::to_string(Service().uid) + "\n");
    EXPECT_EQ(RecordedEnv("USER"), Service().name);
    EXPECT_EQ(RecordedEnv("NIMBRA_REMOTE_USER"), name);
    EXPECT_EQ(RecordedEnv("NIMBRA_REMOTE_FOLDER"), remote_ + "/" + name);
    EXPECT_EQ(RecordedEnv("DISPLAY"), "(unset)");
    struct stat st {};
    ASSERT_EQ(::lstat((remote_ + "/" + name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, Service().uid);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_NE(run.err.find("INFO: The job of \"" + name + "\" goes to " + remote_ + "/" + name +
                           " as " + Service().name),
              std::string::npos)
        << run.err;
  }
  // Authenticated as that account by cupsd, a user with an account of their own is served as
  // that user.
  Run own = Job(user_.Account().name, std::to_string(user_.Account().uid));
  EXPECT_EQ(own.exitCode, 0) << own.err;
  ASSERT_TRUE(GuiStarted());
  EXPECT_EQ(Recorded("uid"), std::to_string(user_.Account().uid) + "\n");
  EXPECT_EQ(RecordedEnv("NIMBRA_REMOTE_USER"), "(unset)");
  EXPECT_EQ(RemoteEntries().count(user_.Account().name), 0u);
}

// A local account's name acts for that account only with cupsd's proof that it authenticated
// exactly that account (AUTH_UID); a bare claim, another user's proof or a malformed value makes
// the job a remote user's job, delivered by the service account into the remote folder.
TEST_F(RemoteJobBackendTest, LocalNameActsForItsAccountOnlyWhenCupsAuthenticatedIt) {
  const UserAccount& user = user_.Account();
  struct Case {
    std::string label;
    std::string authUid;
    bool own;
  };
  const Case cases[] = {
      {"authenticated as that account", std::to_string(user.uid), true},
      {"only claimed", "", false},
      {"authenticated as another account", std::to_string(Service().uid), false},
      {"authenticated as root", "0", false},
      {"not a number", std::to_string(user.uid) + "x", false},
      {"signed", "+" + std::to_string(user.uid), false},
      {"past the range of ids", "99999999999999999999", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Run run = Job(user.name, c.authUid);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(GuiStarted()) << run.err;
    EXPECT_EQ(Recorded("uid"), std::to_string(c.own ? user.uid : Service().uid) + "\n");
    EXPECT_EQ(RecordedEnv("NIMBRA_REMOTE_USER"), c.own ? "(unset)" : user.name);
    EXPECT_EQ(RecordedEnv("HOME"), c.own ? user.home : Service().home);
  }
  // The jobs without proof went to the folder of that name in the remote folder.
  EXPECT_EQ(RemoteEntries(), (std::set<std::string>{user.name}));
}

TEST_F(RemoteJobBackendTest, HostileNamesGetAFolderInsideTheRemoteFolderAndNothingElse) {
  const std::string outside = scratch_ / "etc";
  for (const std::string& name :
       {std::string("../etc"), std::string("../../etc"), std::string("a/../../b"),
        std::string("x\ny"), std::string(".")}) {
    SCOPED_TRACE(name);
    Run run = Job(name);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(GuiStarted()) << run.err;
    EXPECT_EQ(RecordedEnv("NIMBRA_REMOTE_FOLDER"), remote_ + "/" + RemoteFolderName(name));
  }
  EXPECT_EQ(RemoteEntries(), (std::set<std::string>{"%2E%2E%2Fetc", "%2E%2E%2F.%2E%2Fetc",
                                                    "a%2F.%2E%2F.%2E%2Fb", "x%0Ay", "%2E"}));
  EXPECT_FALSE(Exists(outside));
  EXPECT_FALSE(Exists(scratch_ / "b"));
}

TEST_F(RemoteJobBackendTest, HoldSettingHoldsThemWithTheCause) {
  registry_.SetRemoteJobs("Hold", Service().name, remote_);
  Run unknown = Job("ghostuser");
  EXPECT_EQ(unknown.exitCode, 3);
  EXPECT_NE(unknown.err.find(
                "ERROR: The job's user \"ghostuser\" has no account on this computer; the job is "
                "held."),
            std::string::npos)
      << unknown.err;
  Run root = Job("root");
  EXPECT_EQ(root.exitCode, 3);
  EXPECT_NE(root.err.find("ERROR: The job's user \"root\" is a system account, which print jobs "
                          "do not act for; the job is held."),
            std::string::npos)
      << root.err;
  Run claimed = Job(user_.Account().name);
  EXPECT_EQ(claimed.exitCode, 3);
  EXPECT_NE(claimed.err.find("ERROR: The job's user \"" + user_.Account().name +
                             "\" was not authenticated by CUPS, so the job does not act for that "
                             "account; the job is held."),
            std::string::npos)
      << claimed.err;
  EXPECT_FALSE(Exists(scratch_ / "record/done"));
  EXPECT_TRUE(RemoteEntries().empty());
}

// What would make the delivery unsafe holds the job instead (nothing is lost), with the cause.
TEST_F(RemoteJobBackendTest, UnsafeServiceAccountOrFolderHoldsTheJob) {
  const std::string target = scratch_ / "target";
  ::mkdir(target.c_str(), 0755);
  struct Case {
    std::string label;
    std::function<void()> prepare;
    std::string message;
  };
  const Case cases[] = {
      {"missing account",
       [&] { registry_.SetRemoteJobs("deliver", "nimbra-no-such-account", remote_); },
       "The account \"nimbra-no-such-account\" that delivers jobs of users without an account "
       "here does not exist; the job of \"ghostuser\" is held."},
      {"root as account", [&] { registry_.SetRemoteJobs("deliver", "root", remote_); },
       "The account \"root\" that delivers jobs of users without an account here is root, which "
       "is never used for them; the job of \"ghostuser\" is held."},
      {"folder open to all", [&] { ::chmod(remote_.c_str(), 0777); },
       "The folder " + remote_ + " cannot be used: other users can write to it."},
      {"folder of another user",
       [&] { ASSERT_EQ(::chown(remote_.c_str(), user_.Account().uid, user_.Account().gid), 0); },
       "The folder " + remote_ + " cannot be used: it belongs to another user (uid " +
           std::to_string(user_.Account().uid) + ")."},
      {"missing folder", [&] { ::rmdir(remote_.c_str()); },
       "The folder " + remote_ + " does not exist."},
      {"planted link",
       [&] { ASSERT_EQ(::symlink(target.c_str(), (remote_ + "/ghostuser").c_str()), 0); },
       "The folder " + remote_ + "/ghostuser cannot be used: it is a link or not a folder."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    registry_.SetRemoteJobs("deliver", Service().name, remote_);
    std::filesystem::remove_all(remote_);
    ::mkdir(remote_.c_str(), 0750);
    ASSERT_EQ(::chown(remote_.c_str(), Service().uid, Service().gid), 0);
    c.prepare();
    Run run = Job("ghostuser");
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_NE(run.err.find("ERROR: "), std::string::npos);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(scratch_ / "record/done"));
  }
  EXPECT_TRUE(std::filesystem::is_empty(target));
}

}  // namespace
}  // namespace nimbra
