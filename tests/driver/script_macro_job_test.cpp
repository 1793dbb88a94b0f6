// Script macros in a whole print job: the macro files of the application folder shape the
// output name from the printed document's title, and a macro that never ends fails the job.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "sandbox_support.h"
#include "tests/support/file_bytes.h"

namespace nimbra {
namespace {

using test::Sandbox;

std::string Data(const std::string& name) { return std::string(NIMBRA_TEST_DATA) + "/" + name; }

void InstallMacros(const Sandbox& sandbox) {
  std::filesystem::create_directories(sandbox.app + "/macros");
  for (const char* name : {"title_cleaner.vbs", "date_folder.vbs", "destination.vbs", "archive_folder.vbs"}) {
    std::filesystem::copy_file(Data(std::string("macros/") + name), sandbox.app + "/macros/" + name);
  }
}

// plain.ps printed under another title.
std::string RetitledFixture(const Sandbox& sandbox, const std::string& title) {
  std::string ps = test_support::ReadFileBytes(Data("plain.ps"));
  const std::string old = "%%Title: (notes.txt)";
  ps.replace(ps.find(old), old.size(), "%%Title: (" + title + ")");
  const std::string path = sandbox.out + "/job.ps";
  test_support::WriteFileBytes(path, ps);
  return path;
}

std::string YearAndMonth() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%Y-%m", &local);
  return buffer;
}

test::ProgramResult Print(const Sandbox& sandbox, const std::string& postScript, const std::string& output) {
  sandbox.WriteSettings({{"showsettings", "never"}, {"output", output}});
  return test::RunGuiProgram({"ps=" + postScript, "sessionid=s1", "doc=Document",
                              std::string("printer=") + test::kPrinter},
                             sandbox);
}

TEST(ScriptMacroJob, MacroFilesNameTheOutputFromTheTitle) {
  struct Case {
    const char* title;       // as the application printed it
    const char* prefix;      // Destination() and CleanTitle() of it
    const char* cleanTitle;
  };
  const Case cases[] = {
      {"Editor - invoice_2026-12  ACME.docx", "Invoices", "invoice 2026-12 ACME"},
      {"\\320\\244\\320\\276\\321\\200\\320\\274\\320\\260 \\320\\267\\320\\260\\321\\217\\320\\262\\320\\272\\320\\270.odt",
       "Forms", "Форма заявки"},
  };
  for (const Case& c : cases) {
    Sandbox sandbox;
    InstallMacros(sandbox);
    const std::string stamp = YearAndMonth();
    test::ProgramResult r = Print(sandbox, RetitledFixture(sandbox, c.title),
                                  sandbox.out + "/<vbs:Destination()>_<vbs:DateFolder()>_<vbs:CleanTitle()>.pdf");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stdErr, "") << c.title;
    const std::string expected = sandbox.out + "/" + c.prefix + "_" + stamp + "_" + c.cleanTitle + ".pdf";
    // The month may turn between reading the clock here and in the job.
    const std::string later = sandbox.out + "/" + c.prefix + "_" + YearAndMonth() + "_" + c.cleanTitle + ".pdf";
    EXPECT_TRUE(test::Exists(expected) || test::Exists(later)) << expected;
    EXPECT_EQ(test::ReadAll(expected).substr(0, 5), "%PDF-");
  }
}

// archive_folder.vbs reads the title through a class of its own and a With block.
TEST(ScriptMacroJob, AMacroFileWithAClassNamesTheOutput) {
  Sandbox sandbox;
  InstallMacros(sandbox);
  test::ProgramResult r = Print(sandbox, RetitledFixture(sandbox, "Editor - offer_2027-01 Contoso.docx"),
                                sandbox.out + "/<vbs:ArchiveFolder()>.pdf");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.stdErr, "");
  EXPECT_EQ(test::ReadAll(sandbox.out + "/2027_CONTOSO.pdf").substr(0, 5), "%PDF-");
}

TEST(ScriptMacroJob, AMacroThatNeverEndsFailsTheJob) {
  Sandbox sandbox;
  std::filesystem::create_directories(sandbox.app + "/macros");
  test_support::WriteFileBytes(sandbox.app + "/macros/spin.vbs",
                               "Function Spin()\r\n  Do\r\n  Loop\r\nEnd Function\r\n");
  test::ProgramResult r = Print(sandbox, Data("plain.ps"), sandbox.out + "/<vbs:Spin()>.pdf");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.stdErr.find("Error 1015: Script macro stopped: the script macro 'Spin()' did not finish within 10 "
                          "seconds."),
            std::string::npos)
      << r.stdErr;
  EXPECT_FALSE(test::Exists(sandbox.out + "/.pdf"));
}

// A pattern that would backtrack without end over a long text: the job fails with the script
// error and gui goes on to finish it (status and error handling) instead of crashing.
TEST(ScriptMacroJob, ARunawayPatternFailsTheJobWithAScriptError) {
  Sandbox sandbox;
  std::filesystem::create_directories(sandbox.app + "/macros");
  test_support::WriteFileBytes(sandbox.app + "/macros/pattern.vbs",
                               "Function Runaway()\r\n  Set re = New RegExp\r\n  re.Pattern = \"^(a+)+$\"\r\n"
                               "  Runaway = re.Test(String(400000, \"a\") & \"b\")\r\nEnd Function\r\n");
  test::ProgramResult r = Print(sandbox, Data("plain.ps"), sandbox.out + "/<vbs:Runaway()>.pdf");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.stdErr.find("Error 28: Out of stack space"), std::string::npos) << r.stdErr;
  EXPECT_FALSE(test::Exists(sandbox.out + "/.pdf"));
}

}  // namespace
}  // namespace nimbra
