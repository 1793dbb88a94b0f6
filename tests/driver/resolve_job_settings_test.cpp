// The settings step of a job: which dialogs are shown, what the Save As and per-job dialog
// results do to the settings, the remembered file and folder names, and the headless run.
#include "gui/driver/resolve_job_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/error.h"
#include "scripted_settings_ui_support.h"
#include "settings/localisation.h"
#include "settings/script_engine.h"
#include "settings/settings_store.h"
#include "tests/settings/settings_test_env_support.h"

namespace nimbra {
namespace {

using test::ScriptedSettingsUi;
using test::SettingsTestEnvironment;

constexpr char kPrinter[] = "Nimbra_Creator";

class ResolveJobSettingsTest : public ::testing::Test {
 protected:
  ResolveJobSettingsTest() {
    // The folder is created so that "{out}" in the cases names a folder that exists; the mkdir
    // result is not checked.
    outFolder_ = env_.Root() + "/out";
    ::mkdir(outFolder_.c_str(), 0755);
  }

  // Writes the persistent settings of the printer from "key=value" lines.
  void Settings(const std::vector<std::string>& lines) {
    // The settings file is an INI section with CRLF line ends and indented "key=value" lines,
    // named after the printer in the data folder.
    std::string text = "[PDF Printer]\r\n";
    for (const auto& line : lines) text += "  " + line + "\r\n";
    env_.Write(env_.DataFolder() + "/settings@Nimbra_Creator.ini", text);
  }

  // Builds a request for "report.odt" with a title and the author "Ann", so macros in the settings
  // can resolve against them; the title can be changed to test file name cleaning.
  JobSettingsResult Resolve(std::string title = "Report") {
    JobSettingsRequest request;
    request.printerName = kPrinter;
    request.documentName = "report.odt";
    request.documentProperties = Dictionary::New();
    request.documentProperties->Set("title", title);
    request.documentProperties->Set("author", "Ann");
    return ResolveJobSettings(request, ui_, env_.TestLog(), env_.TestFolders(), labels_);
  }

  SettingsTestEnvironment env_;
  const Labels labels_;  // no language file: the English question
  // Records the dialogs and messages the resolution asks for and answers them as scripted.
  ScriptedSettingsUi ui_;
  std::string outFolder_;
};

TEST_F(ResolveJobSettingsTest, WhichDialogsAreShown) {
  struct Case {
    std::string showsaveas;  // "-" = absent
    std::string showsettings;
    std::string output;  // "{out}" = an existing folder
    bool dialogsAvailable;
    bool saveAsShown;
    bool settingsShown;
  };
  // An output that is a folder or empty brings up Save As under "nofile" or with no setting, a
  // full file name does not; "always" shows it anyway. The values are matched regardless of case,
  // and any showsettings value but "never" shows the settings dialog.
  const std::vector<Case> cases = {
      {"nofile", "never", "{out}", true, true, false},
      {"nofile", "never", "{out}/doc.pdf", true, false, false},
      {"nofile", "never", "", true, true, false},
      {"-", "never", "{out}", true, true, false},
      {"-", "never", "{out}/doc.pdf", true, false, false},
      {"always", "never", "{out}/doc.pdf", true, true, false},
      {"ALWAYS", "NEVER", "{out}/doc.pdf", true, true, false},
      {"never", "never", "{out}", true, false, false},
      {"never", "-", "{out}/doc.pdf", true, false, true},  // showsettings absent: shown
      {"never", "", "{out}/doc.pdf", true, false, true},
      {"never", "always", "{out}/doc.pdf", true, false, true},
      {"never", "sometimes", "{out}/doc.pdf", true, false, true},
      // Headless: nothing can be shown, whatever the settings say.
      {"always", "always", "{out}", false, false, false},
      {"-", "-", "", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.showsaveas + "/" + c.showsettings + "/" + c.output +
                 (c.dialogsAvailable ? "" : " headless"));
    std::vector<std::string> lines = {"showpdf=no"};
    if (c.showsaveas != "-") lines.push_back("showsaveas=" + c.showsaveas);
    if (c.showsettings != "-") lines.push_back("showsettings=" + c.showsettings);
    std::string output = c.output;
    // "{out}" at the start is replaced by the real output folder.
    if (output.rfind("{out}", 0) == 0) output = outFolder_ + output.substr(5);
    lines.push_back("output=" + output);
    Settings(lines);
    // A fresh scripted UI for each case, so the call counts start at zero.
    ui_ = ScriptedSettingsUi();
    ui_.dialogsAvailable = c.dialogsAvailable;
    ui_.saveAsAnswer = "/chosen/doc.pdf";

    const JobSettingsResult result = Resolve();
    EXPECT_TRUE(result.proceed);
    EXPECT_EQ(ui_.saveAsCalls.size(), c.saveAsShown ? 1u : 0u);
    EXPECT_EQ(ui_.settingsDialogs, c.settingsShown ? 1 : 0);
    // No question appears, as every case has showpdf=no.
    EXPECT_TRUE(ui_.messages.empty());
  }
}

TEST_F(ResolveJobSettingsTest, SaveAsChoiceBecomesTheOutputAndItsFolderIsRemembered) {
  // confirmoverwrite=No must reach the Save As dialog as false.
  Settings({"showsaveas=always", "showsettings=never", "showpdf=no", "output=/x/doc.pdf",
            "confirmoverwrite=No"});
  ui_.saveAsAnswer = "/chosen/place/final.pdf";
  const JobSettingsResult result = Resolve();
  ASSERT_EQ(ui_.saveAsCalls.size(), 1u);
  EXPECT_EQ(ui_.saveAsCalls[0].proposedName, "/x/doc.pdf");
  EXPECT_FALSE(ui_.saveAsCalls[0].confirmOverwrite);
  EXPECT_TRUE(result.proceed);
  EXPECT_EQ(result.settings->Item("output"), "/chosen/place/final.pdf");
  EXPECT_EQ(result.chosenOutputName, "/chosen/place/final.pdf");
  // rememberlastfoldername is on by default, rememberlastfilename off.
  EXPECT_EQ(GetUserSetting(env_.TestLog(), env_.TestFolders(), kPrinter, "lastfoldername", "?"),
            "/chosen/place/");
  EXPECT_EQ(GetUserSetting(env_.TestLog(), env_.TestFolders(), kPrinter, "lastfilename", "?"), "?");
}

TEST_F(ResolveJobSettingsTest, CancelledSaveAsWithoutSettingsDialogLeavesNoOutput) {
  Settings({"showsaveas=always", "showsettings=never", "showpdf=ask", "output=/x/doc.pdf"});
  // An empty answer is a cancelled Save As.
  ui_.saveAsAnswer = "";
  const JobSettingsResult result = Resolve();
  EXPECT_TRUE(result.proceed);
  EXPECT_EQ(result.settings->Item("output"), "");
  EXPECT_EQ(result.chosenOutputName, "");
  // With showpdf=ask a question would normally follow, but the cancelled dialog leaves no output
  // to open.
  EXPECT_TRUE(ui_.messages.empty());  // no output: no question about opening it
}

TEST_F(ResolveJobSettingsTest, CancelledSaveAsBeforeTheSettingsDialogKeepsTheProposal) {
  // showsettings is absent, so the settings dialog follows the cancelled Save As;
  // rememberlastfoldername=no keeps a stored folder from changing the proposal.
  Settings({"showsaveas=always", "output=/x/doc.pdf", "rememberlastfoldername=no"});
  ui_.saveAsAnswer = "";
  std::string seenByDialog;
  // Returning true stands for the dialog confirmed with OK.
  ui_.editSettings = [&](Dictionary& settings) {
    seenByDialog = settings.Item("output");
    return true;
  };
  const JobSettingsResult result = Resolve();
  EXPECT_TRUE(result.proceed);
  EXPECT_EQ(seenByDialog, "/x/doc.pdf");
  EXPECT_EQ(result.settings->Item("output"), "/x/doc.pdf");
}

TEST_F(ResolveJobSettingsTest, SettingsDialogKnowsThePrinterAndTheNameChosenInSaveAs) {
  Settings({"showsaveas=always", "output=/x/doc.pdf"});
  ui_.saveAsAnswer = "/chosen/final.pdf";
  Resolve();
  ASSERT_EQ(ui_.settingsDialogs, 1);
  EXPECT_EQ(ui_.dialogPrinter, kPrinter);
  EXPECT_EQ(ui_.dialogConfirmedOutput, "/chosen/final.pdf");
}

TEST_F(ResolveJobSettingsTest, SettingsDialogDecidesAndItsEditsAreRemembered) {
  // rememberlastfoldername is left at its default, which is on, so both names are stored.
  Settings({"showsaveas=never", "rememberlastfilename=yes", "output=/x/doc.pdf"});
  ui_.editSettings = [](Dictionary& settings) {
    settings.Set("output", "/edited/folder/new.pdf");
    return true;
  };
  JobSettingsResult result = Resolve();
  EXPECT_TRUE(result.proceed);
  EXPECT_EQ(result.settings->Item("output"), "/edited/folder/new.pdf");
  EXPECT_EQ(GetUserSetting(env_.TestLog(), env_.TestFolders(), kPrinter, "lastfilename", ""),
            "new.pdf");
  EXPECT_EQ(GetUserSetting(env_.TestLog(), env_.TestFolders(), kPrinter, "lastfoldername", ""),
            "/edited/folder/");

  // Cancelled: the job does not go on and nothing is remembered.
  ui_.editSettings = [](Dictionary& settings) {
    settings.Set("output", "/cancelled/other.pdf");
    return false;
  };
  result = Resolve();
  EXPECT_FALSE(result.proceed);
  EXPECT_EQ(GetUserSetting(env_.TestLog(), env_.TestFolders(), kPrinter, "lastfilename", ""),
            "new.pdf");
  EXPECT_EQ(GetUserSetting(env_.TestLog(), env_.TestFolders(), kPrinter, "lastfoldername", ""),
            "/edited/folder/");
}

TEST_F(ResolveJobSettingsTest, RememberedNamesShapeTheProposal) {
  struct Case {
    // The flags are split at the first slash, so " YES " keeps its spaces and checks that values
    // are trimmed.
    std::string flags;  // rememberlastfilename/rememberlastfoldername
    std::string output;
    std::string lastFile, lastFolder;
    std::string proposed;
  };
  const std::vector<Case> cases = {
      {"yes/no", "/cfg/doc.pdf", "last.pdf", "", "/cfg/last.pdf"},
      {" YES /no", "/cfg/doc.pdf", "last.pdf", "", "/cfg/last.pdf"},  // trimmed
      {"yes/no", "/cfg/doc.pdf", "", "", "/cfg/doc.pdf"},
      {"no/yes", "/cfg/doc.pdf", "", "/saved/", "/saved/doc.pdf"},
      {"no/yes", "/cfg/doc.pdf", "", "/saved///", "/saved/doc.pdf"},
      {"no/yes", "/cfg/doc.pdf", "", "", "/cfg/doc.pdf"},
      {"yes/yes", "/cfg/doc.pdf", "last.pdf", "/saved/", "/saved/last.pdf"},
      {"no/no", "/cfg/doc.pdf", "last.pdf", "/saved/", "/cfg/doc.pdf"},
      // An output that is a folder keeps the whole folder for the last file name.
      {"yes/no", "{out}", "last.pdf", "", "{out}/last.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags + " " + c.output);
    const auto slash = c.flags.find('/');
    std::string output = c.output == "{out}" ? outFolder_ : c.output;
    Settings({"showsaveas=always", "showsettings=never", "showpdf=no", "output=" + output,
              "rememberlastfilename=" + c.flags.substr(0, slash),
              "rememberlastfoldername=" + c.flags.substr(slash + 1)});
    const std::string userFile = UserSettingsFile(env_.TestFolders(), kPrinter);
    // Removing the user settings file keeps the names remembered in one case out of the next.
    std::remove(userFile.c_str());
    if (!c.lastFile.empty())
      SetUserSetting(env_.TestLog(), env_.TestFolders(), kPrinter, "lastfilename", c.lastFile);
    if (!c.lastFolder.empty())
      SetUserSetting(env_.TestLog(), env_.TestFolders(), kPrinter, "lastfoldername", c.lastFolder);
    ui_ = ScriptedSettingsUi();
    ui_.saveAsAnswer = "/chosen/x.pdf";
    Resolve();
    ASSERT_EQ(ui_.saveAsCalls.size(), 1u);
    std::string proposed = c.proposed;
    if (proposed.rfind("{out}", 0) == 0) proposed = outFolder_ + proposed.substr(5);
    EXPECT_EQ(ui_.saveAsCalls[0].proposedName, proposed);
  }
}

TEST_F(ResolveJobSettingsTest, ShowPdfAskIsAQuestionWhenNoDialogIsShown) {
  Settings({"showsaveas=never", "showsettings=never", "output=/x/doc.pdf"});
  ui_.questionAnswer = MessageResult::kYes;
  JobSettingsResult result = Resolve();
  ASSERT_EQ(ui_.messages.size(), 1u);
  // The question ends with two CRLFs and the output path.
  EXPECT_EQ(ui_.messages[0], "Do you want to open the PDF document?\r\n\r\n/x/doc.pdf");
  // A "yes" turns the setting into "yes"; after a "no" it stays "ask".
  EXPECT_EQ(result.settings->Item("showpdf"), "yes");

  ui_ = ScriptedSettingsUi();
  ui_.questionAnswer = MessageResult::kNo;
  result = Resolve();
  EXPECT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(result.settings->Item("showpdf"), "ask");

  // Headless the question counts as answered "no" without being asked.
  ui_ = ScriptedSettingsUi();
  ui_.dialogsAvailable = false;
  ui_.questionAnswer = MessageResult::kYes;
  result = Resolve();
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(result.settings->Item("showpdf"), "ask");
  EXPECT_TRUE(result.proceed);
}

TEST_F(ResolveJobSettingsTest, FlagsFileNameAndMacros) {
  // The runonce file is used instead of the settings file. Its output has a double slash, which
  // collapses to one, and uses <title>, whose ':' and '?' become '_' in the file name: "Q3: why?"
  // gives "Q3_ why_.pdf".
  env_.Write(env_.DataFolder() + "/runonce@Nimbra_Creator.ini",
             "[PDF Printer]\r\n  suppresserrors=YES\r\n  debug=yes\r\n  showsaveas=never\r\n"
             "  showsettings=never\r\n  showpdf=no\r\n  output=" +
                 outFolder_ + "//<title>.pdf\r\n  subject=<author>\r\n");
  const JobSettingsResult result = Resolve("Q3: why?");
  EXPECT_TRUE(result.runonceUsed);
  EXPECT_TRUE(result.suppressErrors);
  EXPECT_TRUE(result.debugMode);
  EXPECT_EQ(result.fileName, env_.DataFolder() + "/runonce@Nimbra_Creator.ini");
  EXPECT_EQ(result.settings->Item("output"), outFolder_ + "/Q3_ why_.pdf");
  EXPECT_EQ(result.settings->Item("title"), "Q3: why?");
  EXPECT_EQ(result.settings->Item("subject"), "Ann");

  // Next job: the one-shot file is gone, the flags come from the defaults.
  const JobSettingsResult next = Resolve();
  EXPECT_FALSE(next.runonceUsed);
  EXPECT_FALSE(next.suppressErrors);
  EXPECT_FALSE(next.debugMode);
}

// An engine that rejects every macro file.
class RejectingEngine : public ScriptEngine {
 public:
  void SetLanguage(std::string_view) override {}
  void AddObject(std::string_view, DictionaryPtr) override {}
  std::optional<ScriptError> AddCode(std::string_view) override {
    return ScriptError{13, "Type mismatch", 1, 0, "x"};
  }
  std::optional<std::string> Eval(std::string_view) override { return std::string(); }
};

TEST_F(ResolveJobSettingsTest, FlagsAreKnownWhenTheMacroExpansionFails) {
  // The engine factory hands a RejectingEngine to the macros, and the file in the macros folder
  // gives it code to reject.
  ScriptMacros scripts([] { return std::make_unique<RejectingEngine>(); });
  env_.Write(env_.AppFolder() + "/macros/m.vbs", "code\r\n");
  // The title macro calls a script, which makes the expansion run and fail.
  Settings({"suppresserrors=yes", "debug=yes", "title=<vbs:Title()>"});
  JobSettingsRequest request;
  request.printerName = kPrinter;
  request.scripts = &scripts;
  // The result is passed in by reference, so the flags read before the failure stay visible after
  // the throw.
  JobSettingsResult result;
  try {
    ResolveJobSettings(request, ui_, env_.TestLog(), env_.TestFolders(), labels_, result);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 13);
  }
  EXPECT_TRUE(result.suppressErrors);
  EXPECT_TRUE(result.debugMode);
  EXPECT_FALSE(result.proceed);
  ASSERT_TRUE(result.settings);
  EXPECT_EQ(result.fileName, env_.DataFolder() + "/settings@Nimbra_Creator.ini");
  EXPECT_TRUE(ui_.saveAsCalls.empty());
  EXPECT_EQ(ui_.settingsDialogs, 0);
}

TEST_F(ResolveJobSettingsTest, UnreadableSettingsStopTheJob) {
  // A folder where the settings file should be makes it unreadable, which must stop the job with
  // error 1002 from LoadConfig.
  ASSERT_EQ(::mkdir((env_.DataFolder() + "/settings@Nimbra_Creator.ini").c_str(), 0755), 0);
  try {
    Resolve();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 1002);
    EXPECT_EQ(e.Source(), "LoadConfig");
  }
  EXPECT_TRUE(ui_.saveAsCalls.empty());
}

}  // namespace
}  // namespace nimbra
