// Running Ghostscript: success, and each way a run can fail (1005, 1012, 1007, 1008).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "gui/postscript/postscript_header.h"
#include "gui/render/ghostscript.h"
#include "gui/render/page_count.h"
#include "gui/render/pdf_parameters.h"
#include "platform/dictionary.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "render_world_support.h"
#include "settings/folders.h"

namespace nimbra {
namespace {

class RunGhostscriptTest : public ::testing::Test {
 protected:
  // The error RunGhostscript raises, or a failure when it raises none.
  Error RunExpectingError(const std::string& parameterFile, const std::string& captureFile) {
    try {
      RunGhostscript(world_.TestLog(), world_.TestLabels(), world_.Versions(), world_.CacheFolder(),
                     settings_, parameterFile, captureFile);
    } catch (const Error& e) {
      return e;
    }
    ADD_FAILURE() << "RunGhostscript raised no error";
    return Error(0, "");
  }

  test::RenderWorld world_;
  Dictionary settings_;
};

TEST_F(RunGhostscriptTest, RealRunMakesThePdfAndReportsItsPages) {
  const std::string header = world_.Path("header.ps");
  const std::string document = world_.Path("doc.ps");
  test_support::WriteFileBytes(header, test::PageReportProgram());
  test_support::WriteFileBytes(document, test::PostScriptPages(3));
  const std::string params = world_.Path("job_params.gs");
  const std::string capture = world_.Path("job_params.out");
  const std::string pdf = world_.Path("job printer.pdf");
  // The output PDF name has a blank in it. The capture file receives Ghostscript's output, where
  // ReadPageCount later finds the page report printed by the header.
  WritePdfParameters(params, pdf, settings_, false, capture, {header, document},
                     world_.CacheFolder());

  RunGhostscript(world_.TestLog(), world_.TestLabels(), world_.Versions(), world_.CacheFolder(),
                 settings_, params, capture);

  const test::ToolResult info = test::RunTool("pdfinfo " + test::ShellQuote(pdf));
  EXPECT_EQ(info.exitCode, 0) << info.output;
  // pdfinfo pads "Pages:" to a fixed width, so this exact spacing is matched.
  EXPECT_NE(info.output.find("Pages:           3"), std::string::npos) << info.output;
  EXPECT_EQ(ReadPageCount(capture), 3);
  const test::ToolResult text = test::RunTool("pdftotext " + test::ShellQuote(pdf) + " -");
  EXPECT_NE(text.output.find("Page 2"), std::string::npos) << text.output;
}

TEST_F(RunGhostscriptTest, TheJobsHeaderMakesTheRunReportItsPages) {
  const std::string header = world_.Path("s_header.ps");
  const std::string document = world_.Path("s_patched.ps");
  // The header written for real jobs must report pages the same way the test program does.
  ASSERT_TRUE(WritePostScriptHeader(header, settings_, true));
  test_support::WriteFileBytes(document, test::PostScriptPages(4));
  const std::string params = world_.Path("s_params.gs");
  const std::string capture = world_.Path("s_params.out");
  WritePdfParameters(params, world_.Path("s_printer.pdf"), settings_, false, capture,
                     {header, document}, world_.CacheFolder());
  RunGhostscript(world_.TestLog(), world_.TestLabels(), world_.Versions(), world_.CacheFolder(),
                 settings_, params, capture);
  EXPECT_EQ(ReadPageCount(capture), 4) << test_support::ReadFileBytes(capture);
}

TEST_F(RunGhostscriptTest, NoGhostscriptGives1005) {
  // With only a missing folder on PATH, the run fails with 1005 and names RunGhostscript as the
  // source.
  world_.SetEnv("PATH", world_.Path("nowhere"));
  const Error e = RunExpectingError(world_.Path("p.gs"), world_.Path("p.out"));
  EXPECT_EQ(e.Number(), err::kNoGhostscript);
  EXPECT_EQ(e.Description(), "Unable to locate Ghostscript installation.");
  EXPECT_EQ(e.Source(), "RunGhostscript");
}

TEST_F(RunGhostscriptTest, OldOrUnknownVersionGives1012) {
  int n = 0;
  // Each fake gets its own folder ("fake1", "fake2", ...) so no remembered version from an earlier
  // loop pass is reused. Versions below 8.50, text that is not a version, and a failing --version
  // all give 1012.
  for (const char* versionOutput : {"echo 8.15", "echo 7.07", "echo 'GPL Ghostscript'", "exit 1"}) {
    const std::string folder =
        world_.MakeFakeGhostscript("fake" + std::to_string(++n), versionOutput);
    world_.SetGhostscriptFolder(folder);
    const Error e = RunExpectingError(world_.Path("p.gs"), world_.Path("p.out"));
    EXPECT_EQ(e.Number(), err::kGhostscriptTooOld) << versionOutput;
    EXPECT_EQ(e.Description(),
              "You have an old version of Ghostscript installed. Ghostscript version 8.50 or newer "
              "is required. Please install a newer version.");
  }
}

TEST_F(RunGhostscriptTest, Version850IsAcceptedAndRunsInItsFolderWithTheParameterFile) {
  // The fake notes its folder and arguments; a parameter path with blanks, quotes and "$" must
  // reach it as one argument, untouched by the shell.
  const std::string folder = world_.MakeFakeGhostscript(
      "gs 8.50",
      "if [ \"$1\" = --version ]; then echo 8.50; exit 0; fi\n"
      "pwd > \"$(dirname \"$0\")/ran_in\"; printf '%s|' \"$@\" > \"$(dirname \"$0\")/args\"");
  world_.SetGhostscriptFolder(folder);
  // The name holds a quote, double quotes, "$HOME" and backticks, which a shell would expand or
  // split.
  const std::string params = world_.Path("it's a \"$HOME\" `x`.gs");
  RunGhostscript(world_.TestLog(), world_.TestLabels(), world_.Versions(), world_.CacheFolder(),
                 settings_, params, world_.Path("p.out"));
  // The run's working directory is the folder holding gs.
  EXPECT_EQ(test_support::ReadFileBytes(folder + "/ran_in"), folder + "\n");
  // Exactly one argument arrives: "@" followed by the unchanged path, ended by the '|' the fake
  // prints.
  EXPECT_EQ(test_support::ReadFileBytes(folder + "/args"), "@" + params + "|");
}

TEST_F(RunGhostscriptTest, FailedRunGives1007WithItsOutputInTheDescriptionAndTheLog) {
  const std::string document = world_.Path("bad.ps");
  test_support::WriteFileBytes(document, "%!PS\n/foo nosuchoperator\nshowpage\n");
  const std::string params = world_.Path("bad_params.gs");
  const std::string capture = world_.Path("bad_params.out");
  WritePdfParameters(params, world_.Path("bad.pdf"), settings_, false, capture, {document},
                     world_.CacheFolder());

  const Error e = RunExpectingError(params, capture);
  EXPECT_EQ(e.Number(), err::kGhostscriptFailed);
  const std::string output = test_support::ReadFileBytes(capture);
  EXPECT_NE(output.find("/undefined in nosuchoperator"), std::string::npos) << output;
  // The description is fixed text, a blank line, then the whole capture file.
  EXPECT_EQ(e.Description(), "An error occured while running Ghostscript\n\n" + output);
  const std::string log = world_.Log();
  EXPECT_NE(log.find("Ghostscript returned exit code 1"), std::string::npos) << log;
  EXPECT_NE(log.find("Ghostscript output:"), std::string::npos) << log;
  EXPECT_NE(log.find("/undefined in nosuchoperator"), std::string::npos) << log;
}

TEST_F(RunGhostscriptTest, FailedRunWithoutCaptureFileGives1007WithEmptyOutput) {
  const std::string folder = world_.MakeFakeGhostscript(
      "failing", "if [ \"$1\" = --version ]; then echo 10.00.0; exit 0; fi\nexit 3");
  world_.SetGhostscriptFolder(folder);
  // The capture file is never written, so the description ends after the blank line. The fake's
  // exit code 3 still reaches the log.
  const Error e = RunExpectingError(world_.Path("p.gs"), world_.Path("never written.out"));
  EXPECT_EQ(e.Number(), err::kGhostscriptFailed);
  EXPECT_EQ(e.Description(), "An error occured while running Ghostscript\n\n");
  EXPECT_NE(world_.Log().find("Ghostscript returned exit code 3"), std::string::npos);
}

TEST_F(RunGhostscriptTest, SlowRunGives1008AfterTheTimeLimit) {
  const std::string folder = world_.MakeFakeGhostscript(
      "slow", "if [ \"$1\" = --version ]; then echo 10.00.0; exit 0; fi\nexec sleep 3");
  world_.SetGhostscriptFolder(folder);
  // The time-out is in seconds, and the run must not end before it.
  settings_.Set("ghostscripttimeout", "1");
  const auto start = std::chrono::steady_clock::now();
  const Error e = RunExpectingError(world_.Path("p.gs"), world_.Path("p.out"));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(e.Number(), err::kGhostscriptTimeout);
  EXPECT_EQ(e.Description(), "Ghostscript timed out");
  EXPECT_GE(waited, std::chrono::seconds(1));

  // "0" times out at once instead of meaning no limit.
  settings_.Set("ghostscripttimeout", "0");  // no wait at all
  EXPECT_EQ(RunExpectingError(world_.Path("p.gs"), world_.Path("p.out")).Number(),
            err::kGhostscriptTimeout);
}

// The machine's limits bound what one document may cost, whatever the job's settings say: a
// document that writes too much or asks for too much memory fails the run (each document runs
// fine without the limit), and a job's longer time-out is cut to the machine's.
TEST_F(RunGhostscriptTest, MachineLimitsBoundWhatOneRunMayCost) {
  struct Case {
    std::string label;
    std::string limit;
    std::string value;
    std::string document;
    std::string message;
  };
  // 1500 x 1500 bytes of noise kept uncompressible (about 2 MB in the PDF).
  const std::string noise =
      "%!PS\n<< /AutoFilterGrayImages false /GrayImageFilter /FlateEncode >> setdistillerparams\n"
      "/row 1500 string def 72 72 translate 400 400 scale\n"
      "1500 1500 8 [1500 0 0 1500 0 0] { 0 1 1499 { row exch rand 255 and put } for row } image\n"
      "showpage\n";
  // 400 MB in forty strings (one string cannot be that long).
  const std::string greedy =
      "%!PS\n/a [ 1 1 40 { pop 10000000 string } for ] def a 39 get 0 1 put showpage\n";
  // Each limit sits just under what the document needs: 1 MB of output against about 2 MB of
  // noise, and 256 MB of memory against the 400 MB of strings. Only the output case has its own
  // message.
  const Case cases[] = {
      {"output", "GhostscriptOutputMB", "1", noise, "larger than the 1 MB one run may write"},
      {"memory", "GhostscriptMemoryMB", "256", greedy,
       "An error occured while running Ghostscript"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string document = world_.Path(c.label + ".ps");
    test_support::WriteFileBytes(document, c.document);
    const std::string params = world_.Path(c.label + "_params.gs");
    const std::string capture = world_.Path(c.label + "_params.out");
    WritePdfParameters(params, world_.Path(c.label + ".pdf"), settings_, false, capture, {document},
                       world_.CacheFolder());
    // The machine limit is stored under the settings registry key, so it applies whatever
    // settings_ says.
    RegistryWriteValue(kSettingsRegistryKey, c.limit, c.value);
    const Error e = RunExpectingError(params, capture);
    EXPECT_EQ(e.Number(), err::kGhostscriptFailed);
    EXPECT_NE(e.Description().find(c.message), std::string::npos) << e.Description();
    // Deleting the limit before the rerun shows that the document itself runs fine. It also keeps
    // the limit out of the next case.
    RegistryDeleteValue(kSettingsRegistryKey, c.limit);
    EXPECT_NO_THROW(RunGhostscript(world_.TestLog(), world_.TestLabels(), world_.Versions(),
                                   world_.CacheFolder(), settings_, params, capture));
  }

  const std::string folder = world_.MakeFakeGhostscript(
      "slow", "if [ \"$1\" = --version ]; then echo 10.00.0; exit 0; fi\nexec sleep 5");
  world_.SetGhostscriptFolder(folder);
  // A 1-second machine limit cuts the job's 600 seconds. The fake sleeps 5 seconds, and the run
  // must end within 4.
  RegistryWriteValue(kSettingsRegistryKey, "GhostscriptSeconds", "1");
  settings_.Set("ghostscripttimeout", "600");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunExpectingError(world_.Path("p.gs"), world_.Path("p.out")).Number(),
            err::kGhostscriptTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

// A hostile document under -dSAFER: it may use its own scratch folder, and nothing else of the
// user's: not the job's other files beside the parameter file, not the user's files elsewhere.
TEST_F(RunGhostscriptTest, AHostileDocumentReachesOnlyItsOwnScratchFolder) {
  const std::string job = world_.Path("job_spool.ps");  // another file of the job's folder
  const std::string home = world_.Path("home/notes.txt");
  test_support::WriteFileBytes(job, "%!PS\n");
  test_support::WriteFileBytes(home, "mine");
  const std::string document = world_.Path("hostile.ps");
  // Each attempt prints its label, then ": refused" if the operator raised an error (caught by
  // stopped) or ": done" if not.
  test_support::WriteFileBytes(
      document,
      "%!PS\n/try { exch print stopped { (: refused) = } { (: done) = } ifelse } def\n"
      "(scratch file) { null (w) .tempfile closefile /own exch def } try\n"
      "(delete scratch file) { own deletefile } try\n"
      "(delete job file) { (" + job + ") deletefile } try\n"
      "(delete home file) { (" + home + ") deletefile } try\n"
      "(rename home file) { (" + home + ") (" + world_.Path("stolen") + ") renamefile } try\n"
      "(list) { (" + world_.Root() + "/*) { (listed ) print = } 1000 string filenameforall } try\n"
      "showpage\n");
  const std::string params = world_.Path("hostile_params.gs");
  const std::string capture = world_.Path("hostile_params.out");
  WritePdfParameters(params, world_.Path("hostile.pdf"), settings_, false, capture, {document},
                     world_.CacheFolder());
  RunGhostscript(world_.TestLog(), world_.TestLabels(), world_.Versions(), world_.CacheFolder(),
                 settings_, params, capture);

  const std::string output = test_support::ReadFileBytes(capture);
  // The run's own scratch file may be made and deleted. Deleting the job's file, deleting the
  // user's file and renaming it must all be refused.
  for (const char* line : {"scratch file: done", "delete scratch file: done", "delete job file: refused",
                           "delete home file: refused", "rename home file: refused"}) {
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  }
  // Listing the folder shows the document itself and the run's own scratch files, nothing else.
  for (std::size_t at = output.find("listed "); at != std::string::npos;
       at = output.find("listed ", at + 1)) {
    // The name runs from after "listed " to the end of its line. It must be the document itself or
    // lie under the parameter file's ".tmp/" folder.
    const std::string name = output.substr(at + 7, output.find('\n', at) - at - 7);
    EXPECT_TRUE(name == document || name.rfind(params + ".tmp/", 0) == 0) << name;
  }
  EXPECT_EQ(test_support::ReadFileBytes(job), "%!PS\n");
  EXPECT_EQ(test_support::ReadFileBytes(home), "mine");
  // The scratch folder beside the parameter file is removed once the run ends.
  EXPECT_FALSE(std::filesystem::exists(params + ".tmp"));
}

// True while some process runs with `text` in its command line.
bool ProcessWithArgumentRuns(const std::string& text) {
  // Only numeric entries in /proc are processes. A process may exit between the listing and the
  // read, so a failed read is skipped.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline;
    try {
      cmdline = test_support::ReadFileBytes(entry.path().string() + "/cmdline");
    } catch (...) {
      continue;
    }
    // cmdline separates arguments with NUL bytes, so a match found here lies within a single
    // argument.
    if (cmdline.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST_F(RunGhostscriptTest, AnEndlessDocumentIsEndedAtTheTimeOutWithNothingLeft) {
  const std::string document = world_.Path("endless.ps");
  // "{} loop" never ends, so only the 2-second time-out can stop the run.
  test_support::WriteFileBytes(document, "%!PS\n{} loop\n");
  const std::string params = world_.Path("endless_params.gs");
  const std::string capture = world_.Path("endless_params.out");
  WritePdfParameters(params, world_.Path("endless.pdf"), settings_, false, capture, {document},
                     world_.CacheFolder());
  settings_.Set("ghostscripttimeout", "2");
  const Error e = RunExpectingError(params, capture);
  EXPECT_EQ(e.Number(), err::kGhostscriptTimeout);
  // No process with "@params" in its command line may remain after the time-out.
  EXPECT_FALSE(ProcessWithArgumentRuns("@" + params));
  EXPECT_FALSE(std::filesystem::exists(params + ".tmp"));
}

// A fake Ghostscript that leaves a child of its own running: the time-out ends both.
TEST_F(RunGhostscriptTest, TheTimeOutEndsTheWholeProcessGroup) {
  const std::string marker = world_.Path("child-marker");
  // The child's $0 is the marker path, so the marker shows up in that child's command line. It is
  // backgrounded so the fake's own sleep runs alongside it.
  const std::string folder = world_.MakeFakeGhostscript(
      "forking", "if [ \"$1\" = --version ]; then echo 10.00.0; exit 0; fi\n"
                 "sh -c 'sleep 30; :' " + marker + " &\nsleep 30\n");
  world_.SetGhostscriptFolder(folder);
  settings_.Set("ghostscripttimeout", "1");
  EXPECT_EQ(RunExpectingError(world_.Path("f.gs"), world_.Path("f.out")).Number(),
            err::kGhostscriptTimeout);
  // The background child must be gone as well, not only the fake itself.
  EXPECT_FALSE(ProcessWithArgumentRuns(marker));
}

}  // namespace
}  // namespace nimbra
