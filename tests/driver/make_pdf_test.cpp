// The job pipeline in-process with a scripted user interface and the real Ghostscript: the
// dialogs' outcomes, progress and completion display, delivery failures, the debug marker, the
// append pass, and the flags that keep follow-up programs from running twice.
#include "gui/driver/make_pdf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake_user_interface_support.h"
#include "gui/driver/job_context.h"
#include "gui/driver/startup.h"
#include "platform/registry.h"
#include "sandbox_support.h"
#include "settings/folders.h"
#include "settings/script_engine.h"

namespace nimbra {
namespace {

using test::FakeUserInterface;
using test::Sandbox;
using Settings = std::vector<std::pair<std::string, std::string>>;

// Every job in this file renders this two-page input, so page counts of 2 and merged counts of 3
// follow from it.
const std::string kTwoPages = std::string(NIMBRA_TEST_DATA) + "/two_pages.ps";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Runs the job the monitor would start for the fixture, with these settings of the printer.
JobContext RunJob(const Sandbox& sandbox, FakeUserInterface& ui, RunLog& log, Labels& labels,
                  Settings settings, const std::string& sessionId = "job") {
  // "showpdf" is "ask" by default, which would put a question before everything else.
  settings.insert(settings.begin(),
                  {{"statusfile", sandbox.out + "/status.txt"}, {"showpdf", "no"}});
  sandbox.WriteSettings(settings);
  // The context reads the settings just written, so WriteSettings must come before it.
  JobContext context(sandbox.RunFolders(), log, labels);
  // The monitor's form: one argument with quoted values separated by ", ".
  Startup(context,
          "ps=\"" + kTwoPages + "\", sessionid=\"" + sessionId +
              "\", doc=\"Two pages\", printer=\"Nimbra_Creator\"",
          ui);
  return context;
}

// The messages of the run's log, in order, without time stamp, computer and user.
std::vector<std::string> LogMessages(const Sandbox& sandbox, const std::string& sessionId) {
  std::vector<std::string> out;
  const std::string log = test::ReadAll(sandbox.LogFile(sessionId));
  std::size_t start = 0;
  // The log is split on CR LF. A last piece without CR LF is kept whole. After a final CR LF,
  // start lands on the size and the loop ends without adding an empty line.
  while (start < log.size()) {
    std::size_t end = log.find("\r\n", start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    // Only the text after the first ": " is kept; a line without ": " is kept whole.
    std::size_t colon = line.find(": ");
    out.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
    start = end + 2;
  }
  return out;
}

// True when the expected lines occur among the log lines in this order with exact equality, with
// other lines allowed between them. An empty list is always true. For example, {A, X, B} holds {A,
// B} but not {B, A}. A one-element list works as a plain "is this line present" test.
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  std::size_t at = 0;
  for (const auto& line : lines) {
    if (at < expected.size() && line == expected[at]) ++at;
  }
  return at == expected.size();
}

// Each case ends before rendering. A cancelled per-job dialog logs "User pressed cancel"; a
// cancelled Save As or an empty output logs "No output specified".
TEST(MakePDF, CancelledOrWithoutOutputTheJobEndsQuietly) {
  struct Case {
    const char* name;
    Settings settings;
    bool acceptSettingsDialog;
    std::string saveAsAnswer;
    const char* lastLine;
  };
  const std::vector<Case> cases = {
      {"per-job dialog cancelled", {{"showsettings", "always"}}, false, "", "User pressed cancel"},
      {"Save As cancelled",
       {{"showsettings", "never"}, {"showsaveas", "always"}},
       true,
       "",
       "No output specified"},
      {"empty output",
       {{"showsettings", "never"}, {"output", ""}},
       true,
       "",
       "No output specified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    FakeUserInterface ui;
    // The lambda decides whether the per-job settings dialog is accepted. The single empty Save As
    // answer stands for pressing Cancel in that dialog.
    ui.editSettings = [&](Dictionary&) { return c.acceptSettingsDialog; };
    ui.saveAsAnswers = {c.saveAsAnswer};
    Settings settings = c.settings;
    settings.emplace_back("debug", "yes");  // keeps the log
    // Both follow-up programs create marker files, so the checks below can see whether either one
    // ran.
    settings.emplace_back("runonerror", "touch " + test::Quoted(sandbox.out + "/onerror"));
    settings.emplace_back("afterprintprogram", "touch " + test::Quoted(sandbox.out + "/after"));
    RunLog log(sandbox.RunFolders());
    Labels labels;
    RunJob(sandbox, ui, log, labels, settings);
    const auto lines = LogMessages(sandbox, "job");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(InOrder(lines, {"Show GUI", c.lastLine}));
    // No "Ghostscript" line means rendering never started.
    EXPECT_FALSE(InOrder(lines, {"Ghostscript"}));
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;
    // No status file is written for a job that ends this way.
    EXPECT_FALSE(test::Exists(sandbox.out + "/status.txt"));
    EXPECT_EQ(test::WaitForLines(sandbox.out + "/after", 1, 300), 0);
    // The run-on-error program is not started for any of these ends.
    EXPECT_FALSE(test::Exists(sandbox.out + "/onerror"));
  }
}

// Each case lists the exact sequence of tray calls the fake records. "No" and "NO" are both
// honoured, so these values are read without regard to case. Turning off progress drops the tip
// and the tray icon but keeps the balloon. Turning off the finished display drops the balloon, and
// a failed delivery shows no balloon either.
TEST(MakePDF, ProgressAndCompletionDisplay) {
  struct Case {
    const char* name;
    Settings settings;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"defaults", {}, {"SetTip", "ShowTrayIcon", "ShowBalloonTip", "HideTrayIcon"}},
      {"showprogress no", {{"showprogress", "No"}}, {"ShowBalloonTip", "HideTrayIcon"}},
      {"showprogressfinished no",
       {{"showprogressfinished", "NO"}},
       {"SetTip", "ShowTrayIcon", "HideTrayIcon", "HideTrayIcon"}},
      {"delivery failed",
       {{"suppresserrors", "yes"}, {"output", "/nonexistent-folder/x.pdf"}},
       {"SetTip", "ShowTrayIcon", "HideTrayIcon", "HideTrayIcon"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    FakeUserInterface ui;
    const std::string pdf = sandbox.out + "/two.pdf";
    Settings settings = {{"showsettings", "never"}, {"output", pdf}, {"debug", "yes"}};
    settings.insert(settings.end(), c.settings.begin(), c.settings.end());
    RunLog log(sandbox.RunFolders());
    Labels labels;
    JobContext context = RunJob(sandbox, ui, log, labels, settings);
    EXPECT_EQ(ui.calls, c.calls);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;
    // The cases are picked out by name: only the first two expect a balloon and a recorded
    // balloonShownAt.
    const bool balloon = Contains(c.name, "defaults") || Contains(c.name, "showprogress no");
    EXPECT_EQ(context.balloonShownAt.has_value(), balloon);
    if (balloon) {
      ASSERT_EQ(ui.balloons.size(), 1u);
      EXPECT_EQ(ui.balloons[0], pdf + " 2");
    }
    if (!ui.tips.empty()) {
      EXPECT_EQ(ui.tips[0], "Creating PDF Document...");
    }
    // The page count is set even when delivery fails, as in the last case.
    EXPECT_EQ(context.pageCount, 2);
    // The log steps must appear in this order for every case, failed delivery included.
    EXPECT_TRUE(
        InOrder(LogMessages(sandbox, "job"), {"Show GUI", "Patch", "Header", "Parameters",
                                              "Ghostscript", "Write status file", "Finished"}));
  }
}

TEST(MakePDF, FailedCopyAsksToRetryUnlessErrorsAreSuppressed) {
  Sandbox sandbox;
  FakeUserInterface ui;
  // Answers are handed out in order. Retry leads to a second copy attempt and a second question,
  // and Cancel then ends the job, which gives exactly two messages.
  ui.messageAnswers = {MessageResult::kRetry, MessageResult::kCancel};
  const std::string destination = sandbox.out + "/missing/x.pdf";
  RunLog log(sandbox.RunFolders());
  Labels labels;
  JobContext context =
      RunJob(sandbox, ui, log, labels, {{"showsettings", "never"}, {"output", destination}});
  ASSERT_EQ(ui.messages.size(), 2u);
  for (const auto& m : ui.messages) {
    EXPECT_EQ(m.icon, MessageIcon::kExclamation);
    EXPECT_EQ(m.buttons, MessageButtons::kRetryCancel);
    EXPECT_TRUE(Contains(m.text, "Error copying PDF document to destination file.")) << m.text;
    EXPECT_TRUE(Contains(m.text, destination)) << m.text;
  }
  // Nothing was delivered: no balloon, a file count of 0, and one error in the status file.
  EXPECT_EQ(ui.balloons.size(), 0u);
  EXPECT_EQ(context.fileCount, 0);
  EXPECT_TRUE(Contains(test::ReadStatusFile(sandbox.out + "/status.txt"), "  Errors=1\r\n"));
}

// A Ghostscript that ends with exit code 0 but writes no file; real Ghostscript always writes one,
// so this one is a stand-in. It answers the version question like a current release.
std::string SilentGhostscript(const Sandbox& sandbox) {
  const std::string folder = sandbox.root + "/silent-gs";
  std::filesystem::create_directories(folder);
  // The script answers "--version" with a version string and exits 0 on every other call without
  // writing anything.
  std::ofstream(folder + "/gs") << "#!/bin/sh\n"
                                   "[ \"$1\" = --version ] && { echo 10.00.0; exit 0; }\n"
                                   "exit 0\n";
  // owner_all makes the script executable for the test's user.
  std::filesystem::permissions(folder + "/gs", std::filesystem::perms::owner_all);
  // The registry value points the job at this folder, so the script is used instead of the
  // installed Ghostscript.
  RegistryWriteValue(kSettingsRegistryKey, reg::kGhostscriptFolder, folder);
  return folder;
}

// A missing output counts as a failed delivery for PDF, for images in one file and for images with
// one file per page. Run-on-error runs once and the status reports an error, yet no "Error
// handler." line is logged.
TEST(MakePDF, GhostscriptWithoutAnOutputFileIsAFailedDelivery) {
  struct Case {
    const char* name;
    Settings settings;
  };
  const std::vector<Case> cases = {
      {"PDF", {{"output", "x.pdf"}}},
      {"images, one file", {{"device", "png16m"}, {"output", "x.png"}}},
      {"images, a file per page", {{"device", "png16m"}, {"output", "x-<pageno,3>.png"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    SilentGhostscript(sandbox);
    FakeUserInterface ui;
    Settings settings = {{"showsettings", "never"},
                         {"suppresserrors", "yes"},
                         {"debug", "yes"},
                         {"runonerror", "echo ran >> " + test::Quoted(sandbox.out + "/onerror")}};
    // Only the output value is made into a path inside the sandbox's output folder; the device
    // name passes through unchanged.
    for (auto [key, value] : c.settings) {
      settings.emplace_back(key, key == "output" ? sandbox.out + "/" + value : value);
    }
    RunLog log(sandbox.RunFolders());
    Labels labels;
    JobContext context = RunJob(sandbox, ui, log, labels, settings);
    EXPECT_EQ(ui.balloons.size(), 0u);
    EXPECT_EQ(context.fileCount, 0);
    // runOnErrorDone records that run-on-error has started, so the error handler does not start it
    // a second time.
    EXPECT_TRUE(context.runOnErrorDone);
    // Each start appends one line, so exactly one line means exactly one start.
    EXPECT_EQ(test::WaitForLines(sandbox.out + "/onerror", 1), 1);
    EXPECT_TRUE(Contains(test::ReadStatusFile(sandbox.out + "/status.txt"), "  Errors=1\r\n"));
    const auto lines = LogMessages(sandbox, "job");
    for (const auto& line : lines)
      EXPECT_EQ(line.rfind("Error handler.", 0), std::string::npos) << line;
    EXPECT_TRUE(InOrder(lines, {"Ghostscript", "Write status file", "Finished"}));
  }
}

TEST(MakePDF, FollowUpProgramsRunOnceWhenALaterStepFails) {
  Sandbox sandbox;
  FakeUserInterface ui;
  // The copy fails (run-on-error starts in the pipeline), then the after-print program cannot be
  // started (its folder is missing): the error handler must not start run-on-error again.
  RunLog log(sandbox.RunFolders());
  Labels labels;
  JobContext context =
      RunJob(sandbox, ui, log, labels,
             {{"showsettings", "never"},
              {"suppresserrors", "no"},
              {"output", sandbox.out + "/missing/x.pdf"},
              {"runonerror", "echo once >> " + test::Quoted(sandbox.out + "/onerror.txt")},
              {"afterprintprogram", "true"},
              {"afterprintprogramdir", sandbox.out + "/no-such-dir"}});
  // The first message is the Retry/Cancel question about the copy, answered by the fake's default.
  // The second is the error from launching the after-print program.
  ASSERT_EQ(ui.messages.size(), 2u);  // the retry question, then the error
  EXPECT_TRUE(Contains(ui.messages[1].text, "Error 1000: Error launching the command"))
      << ui.messages[1].text;
  EXPECT_TRUE(Contains(ui.messages[1].text, "\n\nRun AfterPrintProgram.")) << ui.messages[1].text;
  EXPECT_TRUE(context.runOnErrorDone);
  EXPECT_FALSE(context.afterPrintDone);
  // The wait allows for 2 lines but expects 1, so a second start of run-on-error would show up
  // here.
  EXPECT_EQ(test::WaitForLines(sandbox.out + "/onerror.txt", 2, 500), 1);
  const std::string status = test::ReadStatusFile(sandbox.out + "/status.txt");
  // The status must begin with exactly this block: the page count is still 2 while the file count
  // is 0 and the Files section is empty.
  EXPECT_EQ(status.rfind("[Status]\r\n  Errors=1\r\n  PageCount=2\r\n  FileCount=0\r\n\r\n"
                         "[Files]\r\n\r\n",
                         0),
            0u)
      << status;
}

// An undefined operator makes Ghostscript fail the job. With suppresserrors "Yes", no message
// reaches the screen, but the status file, run-on-error and the log still record the error.
TEST(MakePDF, SuppressedErrorsAreStillReportedEverywhereButOnScreen) {
  Sandbox sandbox;
  FakeUserInterface ui;
  const std::string broken = sandbox.out + "/broken.ps";
  std::ofstream(broken) << "%!PS-Adobe-3.0\n%%Page: 1 1\nnosuchoperator\nshowpage\n";
  sandbox.WriteSettings(
      {{"showsettings", "never"},
       {"showpdf", "no"},
       {"suppresserrors", "Yes"},
       {"output", sandbox.out + "/x.pdf"},
       {"statusfile", sandbox.out + "/status.txt"},
       {"runonerror", "echo ran >> " + test::Quoted(sandbox.out + "/onerror.txt")}});
  RunLog log(sandbox.RunFolders());
  Labels labels;
  JobContext context(sandbox.RunFolders(), log, labels);
  // Here the arguments are separated by blanks only, with no commas.
  Startup(context, "ps=\"" + broken + "\" sessionid=quiet printer=Nimbra_Creator", ui);
  EXPECT_TRUE(context.suppressErrors);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(Contains(test::ReadStatusFile(sandbox.out + "/status.txt"), "  Errors=1\r\n"));
  EXPECT_EQ(test::WaitForLines(sandbox.out + "/onerror.txt", 1), 1);
  // The log line joins "Run on error" directly to the command, with nothing between them.
  EXPECT_TRUE(InOrder(LogMessages(sandbox, "quiet"),
                      {"Ghostscript", "Run on error" + std::string("echo ran >> ") +
                                          test::Quoted(sandbox.out + "/onerror.txt")}));
  bool handlerLine = false;
  for (const auto& line : LogMessages(sandbox, "quiet")) {
    // rfind with position 0 tests the start of each line; any single matching line is enough.
    handlerLine = handlerLine || line.rfind("Error handler. Error 1007: ", 0) == 0;
  }
  EXPECT_TRUE(handlerLine);
}

// A script engine that rejects every macro file, as an engine does with code it cannot compile.
class RejectingEngine : public ScriptEngine {
 public:
  // Only AddCode matters: it rejects every piece of code with the same error. The other members
  // accept anything, and Eval returns an empty string.
  void SetLanguage(std::string_view) override {}
  void AddObject(std::string_view, DictionaryPtr) override {}
  std::optional<ScriptError> AddCode(std::string_view) override {
    return ScriptError{1002, "Syntax error", 1, 0, "x ="};
  }
  std::optional<std::string> Eval(std::string_view) override { return ""; }
};

// In both passes the macro failure goes through the error handler. A message appears only when
// errors are not suppressed, and the handler line is logged either way.
TEST(MakePDF, AFailingMacroHonoursTheJobsSuppressErrorsAndDebug) {
  for (bool suppress : {false, true}) {
    SCOPED_TRACE(suppress ? "suppresserrors=yes debug=yes" : "defaults");
    Sandbox sandbox;
    std::filesystem::create_directories(sandbox.app + "/macros");
    std::ofstream(sandbox.app + "/macros/broken.vbs") << "x =\r\n";
    FakeUserInterface ui;
    // The output name calls a macro, which brings the broken macro file into the job.
    Settings settings = {{"showsettings", "never"}, {"output", sandbox.out + "/<vbs:Title()>.pdf"}};
    if (suppress) {
      settings.emplace_back("suppresserrors", "yes");
      settings.emplace_back("debug", "yes");
    }
    sandbox.WriteSettings(settings);
    RunLog log(sandbox.RunFolders());
    Labels labels;
    JobContext context(sandbox.RunFolders(), log, labels);
    // The factory hands out a RejectingEngine for every engine the macros ask for.
    context.scripts = ScriptMacros([] { return std::make_unique<RejectingEngine>(); });
    Startup(context, "ps=\"" + kTwoPages + "\" sessionid=macro printer=Nimbra_Creator", ui);

    // suppresserrors and debug from the printer's settings are already in effect when the macro
    // fails.
    EXPECT_EQ(context.suppressErrors, suppress);
    EXPECT_EQ(context.debugMode, suppress);
    EXPECT_EQ(ui.messages.size(), suppress ? 0u : 1u);
    if (!suppress && !ui.messages.empty()) {
      EXPECT_TRUE(Contains(ui.messages[0].text, "broken.vbs")) << ui.messages[0].text;
    }
    // The error is logged either way; debug keeps the run's temporary files.
    bool handlerLine = false;
    for (const auto& line : LogMessages(sandbox, "macro")) {
      handlerLine = handlerLine || line.rfind("Error handler. Error 1002: ", 0) == 0;
    }
    EXPECT_TRUE(handlerLine);
  }
}

// debug.txt beside the program turns on debug mode without any setting. The run's files stay, and
// only persistent settings bring the announcement message; settings from a one-shot file bring
// none.
TEST(MakePDF, DebugMarkerKeepsFilesAndAnnouncesTheTemporaryFolder) {
  for (bool runonce : {false, true}) {
    SCOPED_TRACE(runonce ? "settings from a one-shot file" : "persistent settings");
    Sandbox sandbox;
    // The file is empty; only its presence counts.
    std::ofstream(sandbox.app + "/debug.txt") << "";
    FakeUserInterface ui;
    // Even with dialogs reported as unavailable, the announcement still arrives through
    // ShowMessage in the persistent case.
    ui.dialogsAvailable = false;
    const Settings settings = {{"showsettings", "never"},
                               {"output", sandbox.out + "/x.pdf"},
                               {"statusfile", sandbox.out + "/status.txt"}};
    // The last argument writes the settings either as one-shot "runonce" settings or as persistent
    // ones; runonceUsed reports which kind the job read.
    sandbox.WriteSettings(settings, test::kPrinter, runonce ? "runonce" : "settings");
    RunLog log(sandbox.RunFolders());
    Labels labels;
    JobContext context(sandbox.RunFolders(), log, labels);
    Startup(context, "ps=\"" + kTwoPages + "\" sessionid=dbg printer=Nimbra_Creator", ui);
    EXPECT_EQ(context.runonceUsed, runonce);
    EXPECT_EQ(test::PdfInfoField(sandbox.out + "/x.pdf", "Pages"), "2");
    // The capture file of the rendering pass and the run's other files stay.
    for (const char* suffix : {"_params.out", "_params.gs", "_patched.ps", "_header.ps",
                               "_printer.pdf", "_printer.log"}) {
      EXPECT_TRUE(test::Exists(sandbox.TempFolder() + "/dbg" + suffix)) << suffix;
    }
    if (runonce) {
      EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;
    } else {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text,
                "Debugging is enabled. The folder for temporary files will now open.");
      EXPECT_EQ(ui.messages[0].icon, MessageIcon::kInformation);
    }
  }
}

// A one-page PDF whose text is "Existing page", made directly with Ghostscript.
std::string ExistingPdf(const Sandbox& sandbox) {
  const std::string ps = sandbox.out + "/existing.ps", pdf = sandbox.out + "/existing.pdf";
  std::ofstream(ps) << "%!PS\n/Helvetica findfont 36 scalefont setfont 72 700 moveto "
                       "(Existing page) show showpage\n";
  // Ghostscript is called directly here, outside the job pipeline, to make the file the merge
  // reads.
  test::CommandOutput("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile=" +
                      test::Quoted(pdf) + " " + test::Quoted(ps));
  return pdf;
}

// The position is read without regard to case ("TOP"). "bottom" and an empty value both put the
// new pages after the existing one.
TEST(MakePDF, AppendPassPutsTheNewPagesWhereTheSettingsSay) {
  struct Case {
    const char* position;
    std::vector<std::string> order;
  };
  const std::vector<Case> cases = {
      {"TOP", {"First page", "Second page", "Existing page"}},
      {"bottom", {"Existing page", "First page", "Second page"}},
      {"", {"Existing page", "First page", "Second page"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    Sandbox sandbox;
    FakeUserInterface ui;
    const std::string pdf = sandbox.out + "/merged.pdf";
    RunLog log(sandbox.RunFolders());
    Labels labels;
    RunJob(sandbox, ui, log, labels,
           {{"showsettings", "never"},
            {"output", pdf},
            {"debug", "yes"},
            {"mergefile", " " + ExistingPdf(sandbox) + " "},
            {"mergeposition", c.position}});
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;
    EXPECT_EQ(test::PdfInfoField(pdf, "Pages"), "3");
    const std::string text = test::PdfText(pdf);
    // Each part is searched from where the previous one was found, so the parts must appear in the
    // text in the listed order.
    std::size_t at = 0;
    for (const auto& part : c.order) {
      std::size_t found = text.find(part, at);
      ASSERT_NE(found, std::string::npos) << part << " in " << text;
      at = found;
    }
    EXPECT_TRUE(
        InOrder(LogMessages(sandbox, "job"),
                {"Ghostscript", "Merge parameters: " + sandbox.TempFolder() + "/job_me_param.gs"}));
  }
}

// A merge file that does not exist is skipped without any message. The merge step is not logged,
// and the output is still encrypted with both passwords.
TEST(MakePDF, MissingMergeFileIsSkippedAndTheOutputStillEncrypted) {
  Sandbox sandbox;
  FakeUserInterface ui;
  const std::string pdf = sandbox.out + "/secret.pdf";
  RunLog log(sandbox.RunFolders());
  Labels labels;
  RunJob(sandbox, ui, log, labels,
         {{"showsettings", "never"},
          {"output", pdf},
          {"debug", "yes"},
          {"mergefile", sandbox.out + "/missing.pdf"},
          {"ownerpassword", "owner"},
          {"userpassword", "user"}});
  EXPECT_TRUE(ui.messages.empty());
  // Without a password no page count can be read, so the field comes back empty.
  EXPECT_EQ(test::PdfInfoField(pdf, "Pages"), "");  // does not open without a password
  EXPECT_EQ(test::PdfInfoField(pdf, "Pages", "owner"), "2");
  for (const auto& line : LogMessages(sandbox, "job")) {
    EXPECT_FALSE(Contains(line, "Merge parameters")) << line;
  }
}

}  // namespace
}  // namespace nimbra
