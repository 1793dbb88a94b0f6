// The config tool: its command lines against the real settings object, and the installed
// program's exit codes and messages when the object cannot do its work.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "configtool/config_tool.h"
#include "settingsapi/pdf_printer_settings.h"
#include "tests/settings/settings_test_env_support.h"
#include "tests/support/file_bytes.h"

namespace nimbra {
namespace {

using test::SettingsTestEnvironment;

// Stands for a missing one-shot file in the expectations, so that "no file" differs from an empty
// file; /C and the failing cases without a prior file expect it.
constexpr char kNone[] = "<no file>";

class ConfigToolTest : public ::testing::Test {
 protected:
  // The name the settings object gives the one-shot file when the printer Nimbra_Creator is set by
  // name, which the factory in the command-line test does.
  std::string OneShotFile() const { return env_.DataFolder() + "/runonce@Nimbra_Creator.ini"; }
  std::string OneShotContent() const {
    return SettingsTestEnvironment::Exists(OneShotFile()) ? SettingsTestEnvironment::Read(OneShotFile())
                                                          : kNone;
  }
  SettingsTestEnvironment env_;
};

TEST_F(ConfigToolTest, CommandLinesSetRemoveOrClearTheOneShotSettings) {
  const std::string usage = ConfigUsage();
  // A one-shot file in the exact form the object writes: the section line, keys indented by two
  // blanks and CRLF line ends. The "after" texts are compared with the file byte for byte.
  const std::string withOutput = "[PDF Printer]\r\n  output=/old.pdf\r\n";
  struct Case {
    std::vector<const char*> args;
    std::string before;  // the one-shot file before ("" for none)
    // Two also covers errors raised while setting values. In the duplicate-key case the message
    // goes to standard error and the file stays as before.
    int exitCode;
    std::string out;
    std::string err;
    std::string after;
  } cases[] = {
      {{"/S", "output", "/a.pdf"}, "", 0, "", "", "[PDF Printer]\r\n  output=/a.pdf\r\n"},
      {{"/s", "output", "/a.pdf"}, "", 0, "", "", "[PDF Printer]\r\n  output=/a.pdf\r\n"},
      {{"-S", "Output", "/a.pdf"}, "", 0, "", "", "[PDF Printer]\r\n  Output=/a.pdf\r\n"},
      {{"S", "output", "/b.pdf"}, withOutput, 0, "", "", "[PDF Printer]\r\n  output=/b.pdf\r\n"},
      {{"/S", "title", "Quarterly report"}, withOutput, 0, "", "",
       "[PDF Printer]\r\n  output=/old.pdf\r\n  title=Quarterly report\r\n"},
      // Unquoted, the two words are two names: four in all.
      {{"/S", "title", "Quarterly", "report"}, "", 2, usage, "", kNone},
      // Only the command word loses its "-" or "/": names and values are stored as given.
      {{"/S", "rotate", "-c2c"}, "", 0, "", "", "[PDF Printer]\r\n  rotate=-c2c\r\n"},
      {{"/S", "watermarkverticaladjustment", "-20"}, "", 0, "", "",
       "[PDF Printer]\r\n  watermarkverticaladjustment=-20\r\n"},
      {{"-S", "-output", "/srv/x.pdf"}, "", 0, "", "", "[PDF Printer]\r\n  -output=/srv/x.pdf\r\n"},
      {{"/R", "-author"}, "", 0, "", "", "[PDF Printer]\r\n  -author=\r\n"},
      {{"/S", "title", "title"}, withOutput, 2, "",
       "Error 457: This key is already associated with an element of this collection "
       "(parameter 'title')\n",
       withOutput},
      {{"/R", "output"}, withOutput, 0, "", "", "[PDF Printer]\r\n  output=\r\n"},
      {{"-r", "author"}, "", 0, "", "", "[PDF Printer]\r\n  author=\r\n"},
      {{"/C"}, withOutput, 0, "", "", kNone},
      {{"c"}, "", 0, "", "", kNone},
      {{}, withOutput, 2, usage, "", withOutput},
      {{"/S", "output"}, "", 2, usage, "", kNone},
      {{"/C", "now"}, withOutput, 2, usage, "", withOutput},
      {{"/X", "a", "b"}, "", 2, usage, "", kNone},
  };
  // Each case starts from its own state: the file is removed, then "before" is written when given,
  // so no case sees the previous case's result.
  for (const Case& c : cases) {
    std::string line;
    for (const char* arg : c.args) line += std::string(arg) + " ";
    SCOPED_TRACE(line);
    ::unlink(OneShotFile().c_str());
    if (!c.before.empty()) SettingsTestEnvironment::Write(OneShotFile(), c.before);
    std::vector<const char*> argv = {"config"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::ostringstream out;
    std::ostringstream err;
    // ConfigMain gets its settings object from this factory: a real PDFPrinterSettings whose
    // printer is set by name. SetPrinterName does not check the name, so no printer has to exist
    // for these cases.
    const int exitCode = ConfigMain(static_cast<int>(argv.size()), argv.data(), out, err, [] {
      auto settings = std::make_shared<PDFPrinterSettings>();
      settings->SetPrinterName("Nimbra_Creator");
      return settings;
    });
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
    EXPECT_EQ(OneShotContent(), c.after);
  }
}

// The program itself: it reaches the settings library only through the registry file.
TEST_F(ConfigToolTest, ProgramReportsErrorsOfTheObjectOnStandardErrorWithExitCode1) {
  const std::string registry = env_.Root() + "/registry.reg";
  const std::string out = env_.Root() + "/out.txt";
  const std::string err = env_.Root() + "/err.txt";
  // Each run names the registry file the program must use and a CUPS_SERVER socket under the
  // test's root that the test never creates.
  const std::string run = std::string("NIMBRA_REGISTRY='") + registry +
                          "' CUPS_SERVER='" + env_.Root() + "/no-such-socket' '" + NIMBRA_CONFIG +
                          "' ";
  auto Run = [&](const std::string& args) {
    const int status = std::system((run + args + " >'" + out + "' 2>'" + err + "'").c_str());
    // A run ended by a signal gives -1, which matches none of the expected codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  using test_support::ReadFileBytes;

  // The registry file holds no class yet, so creating the object fails: exit code 1 and error 429
  // on standard error.
  EXPECT_EQ(Run("/S output /x.pdf"), 1);
  EXPECT_EQ(ReadFileBytes(err), "Error 429: Error creating object: tvpdf29.PDFPrinterSettings\n");

  // Once the library is registered the object can be created. Choosing a printer then finds none
  // through that CUPS_SERVER, so error 1001 comes up instead.
  ASSERT_EQ(std::system(("NIMBRA_REGISTRY='" + registry + "' '" + NIMBRA_REGISTER_TOOL + "' '" +
                         NIMBRA_TVCFG + "'").c_str()),
            0);
  EXPECT_EQ(Run("/S output /x.pdf"), 1);
  EXPECT_EQ(ReadFileBytes(err), "Error 1001: No compatible printers found.\n");
  EXPECT_EQ(ReadFileBytes(out), "");
  // /C needs the file name too, and with it a printer, so it fails the same way as /S.
  EXPECT_EQ(Run("/C"), 1);
  EXPECT_EQ(ReadFileBytes(err), "Error 1001: No compatible printers found.\n");

  // An empty command line prints the usage text on standard output, leaves standard error empty
  // and exits with 2.
  EXPECT_EQ(Run(""), 2);
  EXPECT_EQ(ReadFileBytes(out), ConfigUsage());
  EXPECT_EQ(ReadFileBytes(err), "");
}

}  // namespace
}  // namespace nimbra
