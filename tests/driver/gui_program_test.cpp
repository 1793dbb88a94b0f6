// The gui program as a person or the monitor starts it: what it prints, what it logs, and that
// it always ends with exit code 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sandbox_support.h"

namespace nimbra {
namespace {

using test::ProgramResult;
using test::Sandbox;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(GuiProgram, MessageModePrintsTheDecodedMessageUnderTheProductCaption) {
  Sandbox sandbox;
  // As a shell passes it (quotes removed) and as the monitor passes it (one argument).
  const std::vector<std::vector<std::string>> forms = {
      {R"(msg=Line1\nLine2)", "icon=error"},
      {R"(msg="Line1\nLine2", icon="error")"},
  };
  for (const auto& args : forms) {
    ProgramResult r = test::RunGuiProgram(args, sandbox);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stdErr, "Nimbra Creator [error]\nLine1\nLine2\n");
    EXPECT_EQ(r.stdOut, "");
    const std::string log = test::ReadAll(sandbox.LogFile(""));
    EXPECT_TRUE(Contains(log, ": Nimbra Creator [error]: Line1\nLine2\r\n")) << log;
  }
}

TEST(GuiProgram, MissingPostScriptFileEndsInTheErrorHandler) {
  Sandbox sandbox;
  ProgramResult r =
      test::RunGuiProgram({"ps=/nonexistent.ps", "sessionid=abc", "printer=P"}, sandbox);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.stdErr,
            "Nimbra Creator [error]\nAn error occured.\n\nError 1006: Unable to find postscript "
            "file '/nonexistent.ps'.\n\nRead PS file from parameters\n");
  const std::string log = test::ReadAll(sandbox.LogFile("abc"));
  EXPECT_TRUE(Contains(log, ": Command Line: ps=/nonexistent.ps sessionid=abc printer=P\r\n"))
      << log;
  EXPECT_TRUE(Contains(log,
                       ": Error handler. Error 1006: Unable to find postscript file "
                       "'/nonexistent.ps'.\r\n"))
      << log;
}

TEST(GuiProgram, ShellFormWithBlanksInAPathReadsOneValue) {
  Sandbox sandbox;
  ProgramResult r = test::RunGuiProgram(
      {"ps=" + sandbox.out + "/a b, c.ps", "sessionid=7", "printer=P"}, sandbox);
  EXPECT_TRUE(Contains(r.stdErr, "Unable to find postscript file '" + sandbox.out + "/a b, c.ps'."))
      << r.stdErr;
}

TEST(GuiProgram, DuplicateNameIsReported) {
  Sandbox sandbox;
  ProgramResult r = test::RunGuiProgram({"ps=a.ps", "ps=b.ps"}, sandbox);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(Contains(r.stdErr, "Error 457: ")) << r.stdErr;
  EXPECT_TRUE(Contains(r.stdErr, "(parameter 'ps')")) << r.stdErr;
  EXPECT_TRUE(Contains(r.stdErr, "\n\nParse command line\n")) << r.stdErr;
}

TEST(GuiProgram, HugeCommandLinesEndCleanly) {
  Sandbox sandbox;
  const std::vector<std::vector<std::string>> cases = {
      {std::string(100000, 'x')},                             // one bare name
      {"ps=\"/" + std::string(99990, 'p') + "\" printer=P"},  // a long missing file
      {std::string(100000, ',')},                             // the empty name twice
      {"msg=\"" + std::string(99990, '\\') + "\""},           // escapes only: an empty message
  };
  for (const auto& args : cases) {
    ProgramResult r = test::RunGuiProgram(args, sandbox);
    EXPECT_EQ(r.exitCode, 0) << args[0].substr(0, 20);
    EXPECT_EQ(r.signal, 0);
    EXPECT_TRUE(Contains(r.stdErr, "Nimbra Creator [")) << r.stdErr.substr(0, 200);
  }
}

TEST(GuiProgram, ConvertsAJob) {
  Sandbox sandbox;
  const std::string pdf = sandbox.out + "/Test page.pdf";
  sandbox.WriteSettings({{"output", pdf}, {"showsettings", "never"}});
  ProgramResult r =
      test::RunGuiProgram({"ps=" + std::string(NIMBRA_TEST_DATA) + "/testpage.ps", "sessionid=job",
                           "doc=Test page", "printer=Nimbra_Creator"},
                          sandbox);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.stdErr, "");
  EXPECT_EQ(test::PdfInfoField(pdf, "Pages"), "1");
}

// With a display named but no desktop module beside the program (a broken installation), gui
// says so and does its work headless instead of failing.
TEST(GuiProgram, WithoutItsDesktopModuleRunsHeadless) {
  Sandbox sandbox;
  const std::string program = sandbox.app + "/gui";
  ASSERT_EQ(
      std::system(("cp " + test::Quoted(test::GuiProgram()) + " " + test::Quoted(program)).c_str()),
      0);
  test::RunOptions options;
  options.environment["QT_QPA_PLATFORM"] = "offscreen";
  ProgramResult r =
      test::RunProgramAndWait(program, {"msg=Line1", "icon=error"}, sandbox.root, options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(Contains(r.stdErr, "gui: the desktop module cannot be loaded (")) << r.stdErr;
  EXPECT_TRUE(Contains(r.stdErr, "nimbra-desktop.so")) << r.stdErr;
  EXPECT_TRUE(Contains(r.stdErr, "; running without a display\nNimbra Creator [error]\nLine1\n"))
      << r.stdErr;
}

// Started as the backend starts it, with its error output on /dev/null, gui keeps what it writes
// there in a file of the user's work area; a link planted in the file's place is not followed.
TEST(GuiProgram, ErrorOutputWithoutAPlaceGoesToAFileInTheWorkArea) {
  struct Case {
    const char* what;
    bool plantLink;
    bool kept;  // the message is in the work area's file
  } cases[] = {{"no file yet", false, true}, {"a link in its place", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox sandbox;
    const std::string file = sandbox.TempFolder() + "/gui-errors.txt";
    const std::string target = sandbox.out + "/target.txt";
    test::CommandOutput("printf untouched > " + test::Quoted(target));
    if (c.plantLink) test::CommandOutput("ln -s " + test::Quoted(target) + " " + test::Quoted(file));
    // The message mode writes the message to the error output.
    test::RunOptions options;
    options.errorsDiscarded = true;
    ProgramResult r = test::RunGuiProgram({"msg=Kept somewhere", "icon=error"}, sandbox, options);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(test::ReadAll(target), "untouched");
    EXPECT_EQ(Contains(test::ReadAll(file), "Nimbra Creator [error]\nKept somewhere\n"), c.kept)
        << test::ReadAll(file);
  }
}

}  // namespace
}  // namespace nimbra
