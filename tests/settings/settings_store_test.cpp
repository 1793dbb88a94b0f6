// The layered settings store: which files make up a printer's settings, how they merge, the
// legacy conversions, writing back, the user state file and the migration of old file names.
#include "settings/settings_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/error.h"
#include "settings/ini_file.h"
#include "settings/log.h"
#include "settings/settings_file_names.h"
#include "settings/settings_keys.h"
#include "settings_test_env_support.h"
#include "tests/support/other_user.h"

namespace nimbra {
namespace {

using test::SettingsTestEnvironment;

// Printer name used by most tests; it has no brackets and so no instance name, and its files take
// the suffix @Nimbra_Creator.ini.
constexpr char kPrinter[] = "Nimbra_Creator";

// Puts key lines under the exact section header that LoadConfig looks for; callers indent each key
// by two spaces and end it with CRLF, as written files do.
std::string Section(const std::string& lines) { return "[PDF Printer]\r\n" + lines; }

// Fixture giving each test its own SettingsTestEnvironment; Data builds paths in the data folder,
// which holds settings, one-shot and user files, and App builds paths in the application folder,
// which holds the global files.
class SettingsStoreTest : public ::testing::Test {
 protected:
  std::string Data(const std::string& name) const { return env_.DataFolder() + "/" + name; }
  std::string App(const std::string& name) const { return env_.AppFolder() + "/" + name; }

  // Built anew for each test, so files written by one test never reach another.
  SettingsTestEnvironment env_;
};

// With an empty context the name is base.ini whatever useAt says. Otherwise the context follows
// '@' when useAt is set and '-' when not. Characters not allowed in file names become %XX in
// upper-case hex, and trailing dots are dropped, while spaces and brackets stay.
TEST(SettingsFileNameTest, NamesForPrintersAndInstances) {
  struct Case {
    std::string base, context;
    bool useAt;
    std::string expected;
  };
  // Worked case: "a\\b:c." turns the backslash into %5C and the colon into %3A and drops the final
  // dot, giving settings@a%5Cb%3Ac.ini; "x..." loses all three dots.
  const std::vector<Case> cases = {
      {"settings", "", true, "settings.ini"},
      {"settings", "", false, "settings.ini"},
      {"settings", "Nimbra_Creator", true, "settings@Nimbra_Creator.ini"},
      {"settings", "Nimbra_Creator[Invoices]", true, "settings@Nimbra_Creator[Invoices].ini"},
      {"runonce", "Nimbra Creator [Invoices]", true, "runonce@Nimbra Creator [Invoices].ini"},
      {"global", "Invoices", false, "global-Invoices.ini"},
      {"settings", "a\\b:c.", true, "settings@a%5Cb%3Ac.ini"},
      {"settings", "x...", true, "settings@x.ini"},
      {"user", "a/b*c?d\"e<f>g|h", true, "user@a%2Fb%2Ac%3Fd%22e%3Cf%3Eg%7Ch.ini"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SettingsFileName(c.base, c.context, c.useAt), c.expected) << c.context;
  }
}

// InstanceName returns what lies between the first '[' and the ']' after it. A ']' before any '['
// is passed over, so "Printer ] [a] [b]" gives "a". An unclosed or empty pair gives "", and the
// result is encoded like a file-name part, so "a:b." becomes "a%3Ab".
TEST(InstanceNameTest, TextBetweenTheFirstBrackets) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Nimbra Creator [Invoices]", "Invoices"},
      {"Nimbra_Creator[Invoices]", "Invoices"},
      {"Nimbra_Creator", ""},
      {"Printer [open", ""},
      {"Printer ] [a] [b]", "a"},
      {"P [a:b.]", "a%3Ab"},
      {"P []", ""},
  };
  for (const auto& [printer, expected] : cases) {
    EXPECT_EQ(InstanceName(printer), expected) << printer;
  }
}

// With no files at all, LoadConfig still names the persistent file, reports that no one-shot file
// was used, and returns the defaults plus the two keys added by the legacy conversions.
TEST_F(SettingsStoreTest, NoFilesGiveTheDefaults) {
  std::string fileName;
  // Starts true, so the check below proves that LoadConfig sets it to false rather than leaving it
  // alone.
  bool runonceUsed = true;
  const DictionaryPtr settings =
      LoadConfig(env_.TestLog(), env_.TestFolders(), kPrinter, false, fileName, &runonceUsed);

  // fileName is the persistent path even when that file is missing; WriteConfig later creates the
  // file there, as the write-back test shows.
  EXPECT_EQ(fileName, Data("settings@Nimbra_Creator.ini"));
  EXPECT_FALSE(runonceUsed);
  const DictionaryPtr defaults = DefaultSettings();
  // Every default must come through unchanged, except the two watermark keys that the conversions
  // overwrite with empty values.
  for (const auto& entry : *defaults) {
    if (entry.key == "watermarkcolor" || entry.key == "watermarkfontsize") continue;
    EXPECT_EQ(settings->Item(entry.key), entry.value.Text()) << entry.key;
  }
  // The legacy conversions leave both keys present and empty; the watermark uses the defaults.
  EXPECT_TRUE(settings->Exists("watermarkcolor"));
  EXPECT_EQ(settings->Item("watermarkcolor"), "");
  EXPECT_EQ(settings->Item("watermarkfontsize"), "");
  // The total after merging is pinned, so adding or dropping a key anywhere in the load shows up
  // here.
  EXPECT_EQ(settings->Count(), 56u);
  EXPECT_FALSE(settings->Exists("showsaveas"));

  // Both candidate paths are logged as looked for, one-shot and persistent; then come the load of
  // the persistent file and the note that it is missing, each line ending in CRLF.
  const std::string log = env_.Log();
  EXPECT_NE(log.find("Look for settings in " + Data("runonce@Nimbra_Creator.ini") + "\r\n"),
            std::string::npos) << log;
  EXPECT_NE(log.find("Look for settings in " + Data("settings@Nimbra_Creator.ini") + "\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("Load settings from " + Data("settings@Nimbra_Creator.ini") + "\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("Settings file does not exist"), std::string::npos);
}

// For each printer name the settings, one-shot and user files share one suffix: '@' plus the
// encoded name, or just ".ini" when the name is empty.
TEST_F(SettingsStoreTest, FilesUsedForDifferentPrinterNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Nimbra_Creator[Invoices]", "@Nimbra_Creator[Invoices].ini"},
      {"Nimbra Creator [Invoices]", "@Nimbra Creator [Invoices].ini"},
      {"a\\b:c.", "@a%5Cb%3Ac.ini"},
      {"", ".ini"},
  };
  // No settings files exist here, so only the chosen names are compared; the log is searched as a
  // whole and keeps growing across cases.
  for (const auto& [printer, suffix] : cases) {
    std::string fileName;
    LoadConfig(env_.TestLog(), env_.TestFolders(), printer, false, fileName);
    EXPECT_EQ(fileName, Data("settings" + suffix)) << printer;
    EXPECT_NE(env_.Log().find("Look for settings in " + Data("runonce" + suffix)),
              std::string::npos) << printer;
    EXPECT_EQ(UserSettingsFile(env_.TestFolders(), printer), Data("user" + suffix)) << printer;
  }
  // A one-shot file written for the encoded name is found and consumed.
  env_.Write(Data("runonce@a%5Cb%3Ac.ini"), Section("  output=/once.pdf\r\n"));
  std::string fileName;
  EXPECT_EQ(
      LoadConfig(env_.TestLog(), env_.TestFolders(), "a\\b:c.", false, fileName)->Item("output"),
      "/once.pdf");
  // Reading the one-shot file deletes it once its values are taken.
  EXPECT_FALSE(env_.Exists(Data("runonce@a%5Cb%3Ac.ini")));
}

// Which files are read, in which precedence, and what happens to the one-shot file.
TEST_F(SettingsStoreTest, LayeringOfOneShotPersistentAndGlobalFiles) {
  // Each case lists the files in both folders and whether the one-shot file is ignored. It then
  // gives what LoadConfig must produce: the reported file, whether the one-shot was used, chosen
  // values, whether the one-shot file survives, and a log fragment.
  struct Case {
    std::string name;
    std::string printer;
    std::map<std::string, std::string> dataFiles;  // name in the data folder -> content
    std::map<std::string, std::string> appFiles;   // name in the application folder -> content
    // Passed as LoadConfig's fourth argument; when set, the one-shot file is neither read nor
    // removed.
    bool ignoreRunonce;
    std::string expectedFile;  // in the data folder
    bool expectedRunonceUsed;
    std::map<std::string, std::string> expected;
    // Checked only for cases that wrote a one-shot file.
    bool runonceRemains;
    // Searched for with find; the empty string matches at position 0, so that case checks nothing
    // in the log.
    std::string expectedLog;
  };
  const std::string runonce = "runonce@Nimbra_Creator.ini";
  const std::string persistent = "settings@Nimbra_Creator.ini";
  const std::string global = "global@Nimbra_Creator.ini";
  // A used one-shot file replaces the persistent and global files instead of merging with them. In
  // the first case zoom falls back to the default fitall, not the persistent fitwidth, and the
  // global showpdf=no is not applied. A one-shot file lacking the section still counts as used and
  // is removed. The global file overrides the persistent one. The section name must match case for
  // case, so "[pdf printer]" is ignored.
  const std::vector<Case> cases = {
      {"one-shot used and consumed",
       kPrinter,
       {{runonce, Section("  output=/one/shot.pdf\r\n")},
        {persistent, Section("  output=/persistent.pdf\r\n  zoom=fitwidth\r\n")}},
       {{global, Section("  showpdf=no\r\n")}},
       false,
       runonce,
       true,
       {{"output", "/one/shot.pdf"}, {"zoom", "fitall"}, {"showpdf", "ask"}},
       false,
       "Remove runonce.ini"},
      {"one-shot ignored",
       kPrinter,
       {{runonce, Section("  output=/one/shot.pdf\r\n")},
        {persistent, Section("  output=/persistent.pdf\r\n")}},
       {{global, Section("  showpdf=no\r\n")}},
       true,
       persistent,
       false,
       {{"output", "/persistent.pdf"}, {"showpdf", "no"}},
       true,
       "Settings file exist"},
      {"one-shot without the section",
       kPrinter,
       {{runonce, "[Other]\r\n  output=/elsewhere.pdf\r\n"},
        {persistent, Section("  output=/persistent.pdf\r\n")}},
       {{global, Section("  showpdf=no\r\n")}},
       false,
       runonce,
       true,
       {{"output", "<desktop>/<title>.pdf"}, {"showpdf", "ask"}},
       false,
       "No [PDF Printer] section found in the settings file '"},
      {"mixed-case keys are lower-cased, the later of two spellings wins",
       kPrinter,
       {{persistent, Section("  Output=/first.pdf\r\n  SHOWPDF=No\r\n  OUTPUT=/second.pdf\r\n")}},
       {},
       false,
       persistent,
       false,
       {{"output", "/second.pdf"}, {"showpdf", "No"}},
       false,
       "Settings file exist"},
      {"global file overrides the persistent file",
       kPrinter,
       {{persistent, Section("  output=/persistent.pdf\r\n  zoom=fitwidth\r\n")}},
       {{global, Section("  Output=/global.pdf\r\n")}},
       false,
       persistent,
       false,
       {{"output", "/global.pdf"}, {"zoom", "fitwidth"}},
       false,
       "Settings file exist"},
      {"global file by instance name when there is none by printer name",
       "Nimbra_Creator[Invoices]",
       {},
       {{"global-Invoices.ini", Section("  output=/invoices.pdf\r\n")}},
       false,
       "settings@Nimbra_Creator[Invoices].ini",
       false,
       {{"output", "/invoices.pdf"}},
       false,
       "Settings file does not exist"},
      {"global file by printer name comes first",
       "Nimbra_Creator[Invoices]",
       {},
       {{"global-Invoices.ini", Section("  output=/instance.pdf\r\n")},
        {"global@Nimbra_Creator[Invoices].ini", Section("  output=/printer.pdf\r\n")}},
       false,
       "settings@Nimbra_Creator[Invoices].ini",
       false,
       {{"output", "/printer.pdf"}},
       false,
       ""},
      {"global file without the section is logged and ignored",
       kPrinter,
       {},
       {{global, "[pdf printer]\r\n  output=/lower-case-section.pdf\r\n"}},
       false,
       persistent,
       false,
       {{"output", "<desktop>/<title>.pdf"}},
       false,
       "No [PDF Printer] section found in the settings file '"},
  };

  // Every case builds its own environment below rather than using env_, because each case lays out
  // a different set of files in both folders.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsTestEnvironment env;  // a fresh world for each case
    const std::string dataFolder = env.DataFolder();
    for (const auto& [name, content] : c.dataFiles) env.Write(dataFolder + "/" + name, content);
    for (const auto& [name, content] : c.appFiles) env.Write(env.AppFolder() + "/" + name, content);

    std::string fileName;
    bool runonceUsed = false;
    const DictionaryPtr settings = LoadConfig(env.TestLog(), env.TestFolders(), c.printer,
                                              c.ignoreRunonce, fileName, &runonceUsed);
    EXPECT_EQ(fileName, dataFolder + "/" + c.expectedFile);
    EXPECT_EQ(runonceUsed, c.expectedRunonceUsed);
    for (const auto& [key, value] : c.expected) EXPECT_EQ(settings->Item(key), value) << key;
    // Every returned key must already be lower case, whatever spelling the files used; values keep
    // their case, as "No" shows.
    for (const auto& entry : *settings) {
      EXPECT_EQ(entry.key, [&] {
        std::string lower = entry.key;
        // Passes through unsigned char, since std::tolower is undefined for negative char values
        // other than EOF.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return lower;
      }());
    }
    // The path is rebuilt with SettingsFileName so it follows LoadConfig's naming; its survival is
    // checked only when the case created the file.
    const std::string runoncePath = dataFolder + "/" + SettingsFileName("runonce", c.printer, true);
    if (c.dataFiles.count(SettingsFileName("runonce", c.printer, true))) {
      EXPECT_EQ(env.Exists(runoncePath), c.runonceRemains);
    }
    EXPECT_NE(env.Log().find(c.expectedLog), std::string::npos) << env.Log();
  }
}

// A directory at the one-shot path is not taken as a one-shot file: runonceUsed stays false and
// the persistent file is read.
TEST_F(SettingsStoreTest, AFolderNamedLikeTheOneShotFileIsNotAOneShotFile) {
  env_.Write(Data("settings@Nimbra_Creator.ini"), Section("  output=/persistent.pdf\r\n"));
  ASSERT_EQ(::mkdir(Data("runonce@Nimbra_Creator.ini").c_str(), 0755), 0);
  std::string fileName;
  bool runonceUsed = true;
  const DictionaryPtr settings =
      LoadConfig(env_.TestLog(), env_.TestFolders(), kPrinter, false, fileName, &runonceUsed);
  EXPECT_FALSE(runonceUsed);
  EXPECT_EQ(settings->Item("output"), "/persistent.pdf");
}

TEST_F(SettingsStoreTest, LegacyWatermarkKeysAreConverted) {
  // color and fontSize are the expected converted values; transparencyKept and sizeKept tell
  // whether each legacy key is still present after the load.
  struct Case {
    std::string lines;
    std::string color;
    bool transparencyKept;
    std::string fontSize;
    bool sizeKept;
  };
  // Transparency becomes a grey with three equal channels, 0 giving #000000 and 100 giving
  // #FFFFFF. Worked case: 50 scales to 127.5, rounds to the even 128, which is 80 in hex. Values
  // outside 0..100 give no colour, "abc" counts as 0, and the legacy key is removed in all these
  // cases. A watermarkcolor that is already set wins, and the legacy key then stays. Sizes map as
  // 6 to 45, 2 to 15 and 1 to 7. A negative size gives nothing, and an explicit watermarkfontsize
  // keeps both keys.
  const std::vector<Case> cases = {
      {"watermarktransparency=50", "#808080", false, "", false},
      {"watermarktransparency=150", "", false, "", false},
      {"watermarktransparency=-1", "", false, "", false},
      {"watermarktransparency=0", "#000000", false, "", false},
      {"watermarktransparency=100", "#FFFFFF", false, "", false},
      // Halves go to the even neighbour: 76.5 -> 76, 178.5 -> 178.
      {"watermarktransparency=30", "#4C4C4C", false, "", false},
      {"watermarktransparency=70", "#B2B2B2", false, "", false},
      {"watermarktransparency=50.9", "#808080", false, "", false},  // rounded down first
      {"watermarktransparency=abc", "#000000", false, "", false},
      {"watermarkcolor=#FF0000\r\n  watermarktransparency=50", "#FF0000", true, "", false},
      {"watermarksize=6", "", false, "45", false},
      {"watermarksize=2", "", false, "15", false},
      {"watermarksize=1", "", false, "7", false},
      {"watermarksize=-3", "", false, "", false},
      {"watermarkfontsize=30\r\n  watermarksize=6", "", false, "30", true},
  };
  // The same persistent file is overwritten each round, so each load sees only that case's lines.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    env_.Write(Data("settings@Nimbra_Creator.ini"), Section("  " + c.lines + "\r\n"));
    std::string fileName;
    const DictionaryPtr settings =
        LoadConfig(env_.TestLog(), env_.TestFolders(), kPrinter, false, fileName);
    EXPECT_EQ(settings->Item("watermarkcolor"), c.color);
    EXPECT_EQ(settings->Exists("watermarktransparency"), c.transparencyKept);
    EXPECT_EQ(settings->Item("watermarkfontsize"), c.fontSize);
    EXPECT_EQ(settings->Exists("watermarksize"), c.sizeKept);
  }
}

// A directory at the persistent path passes the existence check, which logs "Settings file exist",
// but reading it fails. LoadConfig then raises 1002 with itself as source, and the description
// carries the reader's error and the path.
TEST_F(SettingsStoreTest, UnreadableSettingsFileRaises1002) {
  const std::string path = Data("settings@Nimbra_Creator.ini");
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);  // a folder where the file should be
  std::string fileName;
  try {
    LoadConfig(env_.TestLog(), env_.TestFolders(), kPrinter, false, fileName);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 1002);
    EXPECT_EQ(e.Source(), "LoadConfig");
    // A folder cannot be read as a file: an access error (75), named by the reader.
    EXPECT_EQ(e.Description().rfind("Unable to load settings. Error 75: ", 0), 0u)
        << e.Description();
    EXPECT_NE(e.Description().find(path), std::string::npos);
    // The description is written to the log after ": " and ends with CRLF.
    EXPECT_NE(env_.Log().find(": " + e.Description() + "\r\n"), std::string::npos);
  }
  EXPECT_NE(env_.Log().find("Settings file exist\r\n"), std::string::npos);
}

// Root can read a mode-0 file, so the load runs through RunAsOrdinaryUser. The lambda packs
// number, source, description and whether the description reached the log into one '|'-separated
// string.
TEST_F(SettingsStoreTest, SettingsFileWithoutReadPermissionRaises1002) {
  const std::string path = Data("settings@Nimbra_Creator.ini");
  env_.Write(path, Section("  output=/x.pdf\r\n"));
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  // The ordinary user needs its own log folder and a way into the data folder.
  const std::string logFolder = env_.Root() + "/nobody-tmp";
  // The folder is created 0700 and handed to the ordinary user, giving that user a private place
  // for its log.
  ASSERT_EQ(::mkdir(logFolder.c_str(), 0700), 0);
  test::GiveToOrdinaryUser(logFolder);
  test::OpenPathForOthers(env_.Root(), env_.DataFolder());

  // TMPDIR and NIMBRA_SPOOL_FOLDER are set inside the lambda, before Folders and RunLog are
  // constructed for that run.
  const auto outcome = test::RunAsOrdinaryUser([&]() -> std::string {
    ::setenv("TMPDIR", logFolder.c_str(), 1);
    ::setenv("NIMBRA_SPOOL_FOLDER", logFolder.c_str(), 1);
    Folders folders;  // the ordinary user's run
    RunLog log(folders, std::chrono::milliseconds(200));
    log.SetSessionId("nobody");
    std::string fileName;
    try {
      LoadConfig(log, folders, kPrinter, false, fileName);
      return "no error";
    } catch (const Error& e) {
      return std::to_string(e.Number()) + "|" + e.Source() + "|" + e.Description() + "|" +
             (SettingsTestEnvironment::Read(log.FileName()).find(e.Description()) !=
                      std::string::npos
                  ? "logged"
                  : "not logged");
    }
  });
  // An empty outcome means the switch could not be made; the test is skipped rather than failed.
  if (!outcome) GTEST_SKIP() << "cannot switch to an ordinary user here";
  // number|source|description|logged; the reader's message names the file and the reason.
  EXPECT_EQ(outcome->rfind("1002|LoadConfig|Unable to load settings. Error 75: ", 0), 0u) << *outcome;
  // "Permission denied" directly before "|logged" shows that the description ends with the
  // system's reason and was found in the ordinary user's log.
  EXPECT_NE(outcome->find("Permission denied|logged"), std::string::npos) << *outcome;
}

// A one-shot file that cannot be deleted is still used; the failure is only logged.
TEST_F(SettingsStoreTest, OneShotFileThatCannotBeDeletedIsUsedAndLogged) {
  const std::string path = Data("runonce@Nimbra_Creator.ini");
  env_.Write(path, Section("  output=/once.pdf\r\n"));
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  // Deleting an entry needs write permission on its folder, so 0555 forbids removal; the file
  // stays 0644 so the ordinary user can still read it.
  ASSERT_EQ(::chmod(env_.DataFolder().c_str(), 0555), 0);  // nobody may delete in it
  const std::string logFolder = env_.Root() + "/nobody-tmp";
  ASSERT_EQ(::mkdir(logFolder.c_str(), 0700), 0);
  test::GiveToOrdinaryUser(logFolder);
  test::OpenPathForOthers(env_.Root(), env_.DataFolder());

  // Returns the output value, which file was used, and the logged removal line up to its CR.
  const auto outcome = test::RunAsOrdinaryUser([&]() -> std::string {
    ::setenv("TMPDIR", logFolder.c_str(), 1);
    ::setenv("NIMBRA_SPOOL_FOLDER", logFolder.c_str(), 1);
    Folders folders;  // the ordinary user's run
    RunLog runLog(folders);
    runLog.SetSessionId("nobody");
    std::string fileName;
    bool runonceUsed = false;
    const DictionaryPtr settings =
        LoadConfig(runLog, folders, kPrinter, false, fileName, &runonceUsed);
    const std::string log = SettingsTestEnvironment::Read(runLog.FileName());
    const auto line = log.find("Error removing '");
    return settings->Item("output") + "|" + (runonceUsed ? "runonce" : "persistent") + "|" +
           (line == std::string::npos ? "no line" : log.substr(line, log.find('\r', line) - line));
  });
  ::chmod(env_.DataFolder().c_str(), 0755);
  if (!outcome) GTEST_SKIP() << "cannot switch to an ordinary user here";
  // A one-shot file that cannot be removed is still used and reported as used; the removal error
  // is only logged, with the path and the system reason.
  EXPECT_EQ(*outcome, "/once.pdf|runonce|Error removing '" + path + "'. Error 75: Permission denied");
  EXPECT_TRUE(env_.Exists(path));
}

// With no files, LoadConfig gives the defaults and the persistent path. WriteConfig writes every
// key, including ones unknown to the defaults such as extra, and a reload returns the same keys
// with the same values.
TEST_F(SettingsStoreTest, WriteConfigWritesEveryKeyInOrderAndLoadsBack) {
  std::string fileName;
  DictionaryPtr settings = LoadConfig(env_.TestLog(), env_.TestFolders(), kPrinter, true, fileName);
  settings->Set("output", "/srv/out/<title>.pdf");
  settings->Set("extra", "kept");
  EXPECT_TRUE(WriteConfig(fileName, *settings));

  const std::string text = env_.Read(fileName);
  // The two keys of the legacy conversions come first (they are set before the defaults).
  EXPECT_EQ(text.rfind("[PDF Printer]\r\n  watermarkcolor=\r\n  watermarkfontsize=\r\n"
                       "  afterprintprogram=\r\n  afterprintprogramdir=\r\n",
                       0),
            0u) << text;
  // Placeholders such as <title> are written literally.
  EXPECT_NE(text.find("  output=/srv/out/<title>.pdf\r\n"), std::string::npos);

  const DictionaryPtr again =
      LoadConfig(env_.TestLog(), env_.TestFolders(), kPrinter, true, fileName);
  // The key lists match, so the reload adds no key the written file lacks; the conversions find
  // nothing legacy to change.
  EXPECT_EQ(again->Keys(), settings->Keys());
  for (const auto& entry : *settings) EXPECT_EQ(again->Item(entry.key), entry.value.Text());
}

// Two failing targets: one whose folder does not exist, and one that is an existing folder. Each
// raises 1004 from WriteConfig, with the target and the system error in the description.
TEST_F(SettingsStoreTest, WriteConfigFailureRaises1004) {
  Dictionary settings;
  settings.Set("output", "/x.pdf");
  const std::vector<std::string> targets = {
      env_.Root() + "/missing-folder/settings.ini",  // folder missing
      env_.Root() + "/app",                          // a folder where the file should be
  };
  for (const auto& target : targets) {
    try {
      WriteConfig(target, settings);
      ADD_FAILURE() << "no error for " << target;
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), 1004);
      EXPECT_EQ(e.Source(), "WriteConfig");
      EXPECT_EQ(e.Description().rfind("Error writing settings file '" + target + "'. Error ", 0),
                0u) << e.Description();
    }
  }
}

// One header line, then each key indented by two spaces as key=value with CRLF. Spaces inside
// values are kept, and an empty value leaves nothing after '='.
TEST(GetConfigContentTest, OneSectionWithIndentedKeys) {
  Dictionary settings;
  settings.Set("output", "/a b/c.pdf");
  settings.Set("showpdf", "");
  EXPECT_EQ(GetConfigContent(settings), "[PDF Printer]\r\n  output=/a b/c.pdf\r\n  showpdf=\r\n");
}

// A missing file yields the fallback, and writes create it. A key with an empty section goes
// before the first section without indent, while section keys are indented. Section and key
// lookups are case-sensitive.
TEST_F(SettingsStoreTest, UserSettingsRoundTrip) {
  const std::string file = env_.Root() + "/state/user.ini";
  ::mkdir((env_.Root() + "/state").c_str(), 0755);
  EXPECT_EQ(IniGetUserSetting(env_.TestLog(), file, "User", "lastfilename", "fallback"),
            "fallback");
  EXPECT_TRUE(IniSetUserSetting(env_.TestLog(), file, "User", "lastfilename", "report.pdf"));
  EXPECT_TRUE(IniSetUserSetting(env_.TestLog(), file, "User", "lastfoldername", "/home/u/out/"));
  EXPECT_TRUE(IniSetUserSetting(env_.TestLog(), file, "", "loose", "value"));
  EXPECT_EQ(IniGetUserSetting(env_.TestLog(), file, "User", "lastfilename", "x"), "report.pdf");
  EXPECT_EQ(IniGetUserSetting(env_.TestLog(), file, "User", "LastFileName", "x"),
            "x");  // exact key
  EXPECT_EQ(IniGetUserSetting(env_.TestLog(), file, "user", "lastfilename", "x"),
            "x");  // exact section
  EXPECT_EQ(IniGetUserSetting(env_.TestLog(), file, "Other", "lastfilename", "x"), "x");
  EXPECT_EQ(env_.Read(file),
            "loose=value\r\n[User]\r\n  lastfilename=report.pdf\r\n"
            "  lastfoldername=/home/u/out/\r\n");
  // A loose value of the section's name gives way to the section.
  EXPECT_TRUE(IniSetUserSetting(env_.TestLog(), file, "loose", "k", "v"));
  EXPECT_EQ(IniGetUserSetting(env_.TestLog(), file, "loose", "k", ""), "v");

  // A missing folder makes the write return false instead of raising; an unreadable file raises
  // 1002, as the test further on shows.
  EXPECT_FALSE(IniSetUserSetting(env_.TestLog(), env_.Root() + "/no-such-folder/user.ini", "User",
                                 "k", "v"));
}

// Settings files may hold passwords (userpassword, ownerpassword) and the one-shot file tells
// when the next job comes: whatever writes them leaves the file 0600 and its folder 0700, also
// when both were made more open before (earlier versions made them 0644 in a 0755 folder).
TEST_F(SettingsStoreTest, WrittenSettingsFilesAreReadableByTheirUserOnly) {
  // existed says whether a more open file is in place before the write; write is the call under
  // test and returns its success.
  struct Case {
    std::string label;
    bool existed;
    std::function<bool(const std::string&)> write;
  };
  Dictionary settings;
  settings.Set("userpassword", "secret");
  // The lambdas capture settings and env_ by reference; both outlive the loop that calls them.
  const Case cases[] = {
      {"settings, new", false, [&](const std::string& f) { return WriteConfig(f, settings); }},
      {"settings, made open before", true,
       [&](const std::string& f) { return WriteConfig(f, settings); }},
      {"user state, made open before", true,
       [&](const std::string& f) {
         return IniSetUserSetting(env_.TestLog(), f, "User", "lastfilename", "x");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // &c - cases is the case's index, so the three cases get folders private-0 to private-2.
    const std::string folder = env_.Root() + "/private-" + std::to_string(&c - cases);
    const std::string file = folder + "/settings@Nimbra_Creator.ini";
    // mkdir's mode is reduced by the umask, so the chmod that follows makes the folder 0755
    // whatever the umask is.
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ::chmod(folder.c_str(), 0755);
    // The existing file is widened to 0644, so the write must tighten an existing file, not merely
    // create a tight one.
    if (c.existed) {
      env_.Write(file, "[PDF Printer]\r\n  userpassword=old\r\n");
      ::chmod(file.c_str(), 0644);
    }
    ASSERT_TRUE(c.write(file));
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // Only the permission and special bits are compared; the write must have narrowed the folder
    // from 0755 to 0700.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Even in folders others may enter, another user cannot read the file.
    ::chmod(env_.Root().c_str(), 0755);
    ::chmod(folder.c_str(), 0755);
    // The root and the folder are reopened to 0755 first, so only the file's own mode can refuse.
    // The unprivileged child returns 0 only when open fails with EACCES, so a successful open or
    // any other error fails the check.
    EXPECT_EQ(test_support::RunUnprivileged([&] {
                const int fd = ::open(file.c_str(), O_RDONLY);
                return fd < 0 && errno == EACCES ? 0 : 1;
              }),
              0);
  }
}

// A directory in place of the user state file makes both the getter and the setter raise 1002.
// Each names itself as source, the message names the file, and the log keeps the message.
TEST_F(SettingsStoreTest, UnreadableUserStateFileRaises1002) {
  const std::string file = env_.Root() + "/user-folder";
  ASSERT_EQ(::mkdir(file.c_str(), 0755), 0);
  // Declaring operation as std::string copies each literal, so == compares contents rather than
  // pointers.
  for (const std::string operation : {"IniGetUserSetting", "IniSetUserSetting"}) {
    try {
      if (operation == "IniGetUserSetting") {
        IniGetUserSetting(env_.TestLog(), file, "User", "k", "");
      } else {
        IniSetUserSetting(env_.TestLog(), file, "User", "k", "v");
      }
      ADD_FAILURE() << "no error from " << operation;
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), 1002);
      EXPECT_EQ(e.Source(), operation);
      EXPECT_EQ(e.Description().rfind("Unable to load user settings (" + file + "). Error 75: ", 0),
                0u) << e.Description();
    }
  }
  EXPECT_NE(env_.Log().find("Unable to load user settings (" + file + ")"), std::string::npos);
}

// Printer-level calls find the file through UserSettingsFile and store under section "User", as
// the direct read at the end shows. A printer with no user file gets the fallback.
TEST_F(SettingsStoreTest, UserSettingOfAPrinterLivesInItsUserFile) {
  EXPECT_EQ(UserSettingsFile(env_.TestFolders(), "Nimbra_Creator[Invoices]"),
            Data("user@Nimbra_Creator[Invoices].ini"));
  EXPECT_TRUE(SetUserSetting(env_.TestLog(), env_.TestFolders(), "Nimbra_Creator[Invoices]",
                             "lastfilename", "a.pdf"));
  EXPECT_EQ(GetUserSetting(env_.TestLog(), env_.TestFolders(), "Nimbra_Creator[Invoices]",
                           "lastfilename", ""),
            "a.pdf");
  EXPECT_EQ(GetUserSetting(env_.TestLog(), env_.TestFolders(), kPrinter, "lastfilename", "none"),
            "none");
  EXPECT_EQ(IniGetUserSetting(env_.TestLog(), Data("user@Nimbra_Creator[Invoices].ini"), "User",
                              "lastfilename", ""),
            "a.pdf");
}

// Two programs saving the same user state file at the same time: every read sees a complete
// file, and the file stays valid; the last save wins.
TEST_F(SettingsStoreTest, ConcurrentWritersNeverTearTheUserStateFile) {
  // Two forked writers each save 200 values while the parent keeps reading. Each value is a writer
  // letter, an index and 4000 'x', so a partly written file shows up as a value cut short or
  // without the full padding.
  const std::string file = Data("user@Nimbra_Creator.ini");
  const std::string padding(4000, 'x');
  auto valueOf = [&](char writer, int i) {
    return std::string(1, writer) + std::to_string(i) + padding;
  };
  std::vector<pid_t> writers;
  for (char writer : {'a', 'b'}) {
    // After fork each child holds its own copy of env_ and writes through the same paths; _exit
    // ends the child without running destructors or gtest's exit handling.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      // ok is combined as call && ok, so every call still runs after a failure.
      for (int i = 0; i < 200; ++i)
        ok = IniSetUserSetting(env_.TestLog(), file, "User", "lastfilename", valueOf(writer, i)) &&
             ok;
      ::_exit(ok ? 0 : 1);
    }
    writers.push_back(pid);
  }
  int reads = 0;
  bool running = true;
  // Polls until both children have exited. WNOHANG returns 0 while a child runs; once a child is
  // reaped, later calls return -1, which also counts as finished.
  while (running) {
    const std::string value = IniGetUserSetting(env_.TestLog(), file, "User", "lastfilename", "");
    // Once written, the file is never seen empty or missing (a writer that truncates first
    // would show that).
    ASSERT_FALSE(value.empty() && reads > 0) << "file seen empty after " << reads << " reads: " << SettingsTestEnvironment::Read(file).size();
    // Empty reads before the first complete save are allowed; reads counts only non-empty ones.
    if (!value.empty()) {
      ++reads;
      // A whole value starts with a writer letter and ends with the full padding.
      ASSERT_TRUE(value.size() > padding.size() && (value[0] == 'a' || value[0] == 'b') &&
                  value.compare(value.size() - padding.size(), padding.size(), padding) == 0)
          << "torn value of size " << value.size();
    }
    int status = 0;
    running = false;
    for (pid_t pid : writers) {
      if (::waitpid(pid, &status, WNOHANG) == 0) running = true;
    }
  }
  for (pid_t pid : writers) {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  // After both writers finish, the file must still parse.
  IniFile ini;
  ASSERT_TRUE(ini.Load(file));
  const std::string last = ini.data()->Section("User")->Item("lastfilename");
  // Each writer's last value has index 199; whichever writer saved last wins.
  EXPECT_TRUE(last == valueOf('a', 199) || last == valueOf('b', 199)) << last.substr(0, 8);
  // The top level holds a single entry, so no stray entries were left beside the saved value.
  EXPECT_EQ(ini.data()->Count(), 1u);
}

// Old '-' instance names move to the '@' printer names. The settings and one-shot files are
// renamed with content unchanged. When the new user file already exists, the old one is deleted
// and the new one kept.
TEST_F(SettingsStoreTest, MigrationRenamesOldInstanceFiles) {
  const std::string printer = "Nimbra_Creator[Invoices]";
  env_.Write(Data("settings-Invoices.ini"), Section("  output=/old.pdf\r\n"));
  env_.Write(Data("runonce-Invoices.ini"), Section("  output=/once.pdf\r\n"));
  env_.Write(Data("user-Invoices.ini"), "[User]\r\n  lastfilename=old.pdf\r\n");
  env_.Write(Data("user@Nimbra_Creator[Invoices].ini"), "[User]\r\n  lastfilename=new.pdf\r\n");

  MigrateSettingsFiles(env_.TestFolders(), printer);

  EXPECT_FALSE(env_.Exists(Data("settings-Invoices.ini")));
  EXPECT_EQ(env_.Read(Data("settings@Nimbra_Creator[Invoices].ini")),
            Section("  output=/old.pdf\r\n"));
  EXPECT_FALSE(env_.Exists(Data("runonce-Invoices.ini")));
  EXPECT_TRUE(env_.Exists(Data("runonce@Nimbra_Creator[Invoices].ini")));
  // Both existed: the old one goes, the new one is kept as it was.
  EXPECT_FALSE(env_.Exists(Data("user-Invoices.ini")));
  EXPECT_EQ(GetUserSetting(env_.TestLog(), env_.TestFolders(), printer, "lastfilename", ""),
            "new.pdf");
}

TEST_F(SettingsStoreTest, MigrationMovesPlainFilesToAPrinterWithoutInstance) {
  env_.Write(Data("settings.ini"), Section("  output=/plain.pdf\r\n"));
  MigrateSettingsFiles(env_.TestFolders(), kPrinter);
  EXPECT_FALSE(env_.Exists(Data("settings.ini")));
  std::string fileName;
  EXPECT_EQ(
      LoadConfig(env_.TestLog(), env_.TestFolders(), kPrinter, false, fileName)->Item("output"),
      "/plain.pdf");

  // Without a printer name old and new names are the same: nothing moves.
  env_.Write(Data("settings.ini"), Section("  output=/plain.pdf\r\n"));
  MigrateSettingsFiles(env_.TestFolders(), "");
  EXPECT_TRUE(env_.Exists(Data("settings.ini")));
}

// A non-empty folder at the destination blocks the rename. The raised error names the step, the
// source, the destination and a hint that ends in the system's reason.
TEST_F(SettingsStoreTest, MigrationFailureNamesTheStep) {
  env_.Write(Data("settings-Invoices.ini"), Section("  output=/old.pdf\r\n"));
  const std::string target = Data("settings@P[Invoices].ini");
  // Writing blocker leaves a directory at target holding one file, so the rename's destination is
  // a directory.
  env_.Write(target + "/blocker", "");  // a non-empty folder stands where the file would go
  try {
    MigrateSettingsFiles(env_.TestFolders(), "P[Invoices]");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Description(), "Error updating settings.ini. Source=" +
                                   Data("settings-Invoices.ini") + ", Destination=" + target +
                                   ", hint=Rename operation. Is a directory");
    EXPECT_EQ(e.Number(), 21);
  }
}

}  // namespace
}  // namespace nimbra
