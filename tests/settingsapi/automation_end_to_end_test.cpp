// What an automation user does: install Nimbra Creator (here into a staging folder), then, as
// an ordinary user, steer the next print job with the config tool, the Python module or a C
// program built from the installed header and pkg-config file, and print with lp through a
// private cupsd. The PDF lands where the one-shot settings say, with their title; the one-shot
// file is used up, and the job after it follows the persistent settings again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "monitor/monitor.h"
#include "platform/process.h"
#include "tests/monitor/cups_fixture_support.h"
#include "tests/monitor/cups_support.h"
#include "tests/monitor/monitor_support.h"

namespace nimbra {
namespace {

using namespace test;

const std::string kBuild = NIMBRA_BINARY_DIR;
constexpr int kJobSeconds = 240;

// The C program a client would write: everything it knows comes from the installed header.
constexpr char kClientProgram[] = R"(#include <stdio.h>
#include <nimbra_objects.h>

static int failed(const char *what) {
  fprintf(stderr, "%s: Error %ld: %s\n", what, nimbra_error_number(), nimbra_error_description());
  return 1;
}

int main(int argc, char **argv) {
  nimbra_object *settings;
  nimbra_variant args[3] = {0};
  nimbra_variant version = {0};
  if (argc != 3) return 2;
  if (nimbra_object_create("tvpdf29.PDFPrinterSettings", &settings) != 0) return failed("create");
  nimbra_variant_set_boolean(&args[0], 1);
  if (nimbra_object_call(settings, "LoadSettings", args, 1, NULL) != 0) return failed("load");
  nimbra_variant_set_string(&args[0], "output");
  nimbra_variant_set_string(&args[1], argv[1]);
  if (nimbra_object_call(settings, "SetValue", args, 2, NULL) != 0) return failed("output");
  nimbra_variant_set_string(&args[0], "title");
  nimbra_variant_set_string(&args[1], argv[2]);
  if (nimbra_object_call(settings, "setvalue", args, 2, NULL) != 0) return failed("title");
  if (nimbra_object_call(settings, "WriteSettings", NULL, 0, NULL) != 0) return failed("write");
  nimbra_variant_set_long(&args[0], -1);
  nimbra_variant_set_long(&args[1], -1);
  nimbra_variant_set_long(&args[2], -1);
  if (nimbra_object_call(settings, "GetVersion", args, 3, &version) != 0) return failed("version");
  printf("%s %lld.%lld.%lld\n", version.value.string, args[0].value.integer,
         args[1].value.integer, args[2].value.integer);
  nimbra_variant_clear(&version);
  for (int i = 0; i < 3; ++i) nimbra_variant_clear(&args[i]);
  nimbra_object_release(settings);
  return 0;
}
)";

class AutomationEndToEndTest : public PrivateCupsTest {
 protected:
  // The installation's gui converts the jobs: without a built gui there is none to install.
  AutomationEndToEndTest() : PrivateCupsTest(MissingGui::kFails, AppFolder::kTestsOwn) {}

  void SetUp() override {
    PrivateCupsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The installation, staged: every installed path lies below stage_.
    ASSERT_EQ(Shell("DESTDIR=" + ShellQuote(stage_) + " cmake --install " + ShellQuote(kBuild) +
                    " >" + ShellQuote(scratch_ / "install.log") + " 2>&1"),
              0)
        << ReadAll(scratch_ / "install.log");
    registry_.SetAppFolder(Staged(NIMBRA_INSTALL_APP_FOLDER));
    ASSERT_EQ(Shell(ShellQuote(Staged(NIMBRA_INSTALL_APP_FOLDER "/register-component")) + " " +
                    ShellQuote(Staged(NIMBRA_INSTALL_APP_FOLDER "/libtvCfg.so"))),
              0);
    ASSERT_TRUE(MakePdf(scratch_ / "some.pdf", 2));
    ASSERT_NO_FATAL_FAILURE(StartCups());
    user_ = std::make_unique<TestUser>("auto");
    ASSERT_TRUE(user_->Ok());
    const UserAccount& account = user_->Account();
    WriteUserSettings(account.home, account.uid, account.gid);
    folder_ = account.home + "/auto";
    ASSERT_EQ(Shell("install -d -o " + std::to_string(account.uid) + " " + ShellQuote(folder_)), 0);
  }

  std::string Staged(const std::string& installedPath) const { return stage_ + installedPath; }

  // Runs a command line as the test user with the environment an installed system gives.
  int AsUser(const std::string& command) {
    const std::string env =
        "env -u XDG_CONFIG_HOME NIMBRA_REGISTRY=" + ShellQuote(scratch_ / "registry.reg") +
        " CUPS_SERVER=" + ShellQuote(cups_->Socket()) +
        " LD_LIBRARY_PATH=" + ShellQuote(Staged(NIMBRA_INSTALL_LIBDIR)) +
        " PYTHONPATH=" + ShellQuote(Staged(NIMBRA_INSTALL_PYTHON_DIR)) + " " NIMBRA_FOREIGN_ENV;
    return Shell("cd / && runuser -u " + user_->Account().name + " -- " + env + " " + command +
                 " >>" + ShellQuote(scratch_ / "user.log") + " 2>&1");
  }
  std::string OneShotFile() const {
    return user_->Account().home + "/.config/Varnell inc./PDF Printer/runonce@Nimbra_Creator.ini";
  }
  // Prints and waits for `pdf`; then for the job to complete.
  void PrintAndExpect(const std::string& jobTitle, const std::string& pdf, const std::string& title) {
    const int job = cups_->Print(user_->Account().name, jobTitle, scratch_ / "some.pdf");
    ASSERT_GT(job, 0);
    ASSERT_EQ(WaitForOutput(pdf.c_str(), kJobSeconds * 1000), 1) << cups_->ErrorLog();
    EXPECT_TRUE(WaitUntil([&] { return PdfTitle(pdf) == title; }, kJobSeconds)) << PdfTitle(pdf);
    EXPECT_EQ(PdfPages(pdf), 2);
    EXPECT_EQ(OwnerOf(pdf), user_->Account().uid);
    EXPECT_TRUE(WaitUntil([&] { return cups_->Completed(job); }, kJobSeconds));
  }
  // The one-shot file was used up and the next job goes where the persistent settings say.
  void ExpectNextJobUsesPersistentSettings(const std::string& jobTitle) {
    EXPECT_FALSE(Exists(OneShotFile()));
    PrintAndExpect(jobTitle, user_->Account().home + "/out/" + jobTitle + ".pdf", jobTitle);
  }

  std::string stage_ = scratch_ / "stage";
  std::unique_ptr<TestUser> user_;
  std::string folder_;
};

TEST_F(AutomationEndToEndTest, ConfigToolSteersExactlyTheNextJob) {
  const std::string config = ShellQuote(Staged(NIMBRA_INSTALL_APP_FOLDER "/config"));
  ASSERT_EQ(AsUser(config + " /S output " + ShellQuote(folder_ + "/next.pdf")), 0)
      << ReadAll(scratch_ / "user.log");
  ASSERT_EQ(AsUser(config + " /S title " + ShellQuote("Quarterly report")), 0);
  EXPECT_EQ(ReadAll(OneShotFile()), "[PDF Printer]\r\n  output=" + folder_ +
                                        "/next.pdf\r\n  title=Quarterly report\r\n");
  PrintAndExpect("Some document", folder_ + "/next.pdf", "Quarterly report");
  ExpectNextJobUsesPersistentSettings("Afterwards");

  // On PATH the tool is a link to the one in the application folder.
  char target[4096] = {};
  const ssize_t length = ::readlink(Staged(NIMBRA_INSTALL_BINDIR "/nimbra-creator-config").c_str(),
                                    target, sizeof target - 1);
  EXPECT_EQ(std::string(target, length > 0 ? length : 0), NIMBRA_INSTALL_APP_FOLDER "/config");
}

TEST_F(AutomationEndToEndTest, PythonModuleSteersExactlyTheNextJob) {
  const std::string script =
      "import nimbra_creator; s = nimbra_creator.PDFPrinterSettings(); "
      "s.SetValue('output', '" + folder_ + "/python.pdf'); s.SetValue('title', 'From Python'); "
      "s.WriteSettings(); print(s.GetPrinterName(), s.GetVersion())";
  ASSERT_EQ(AsUser("/usr/bin/python3 -c " + ShellQuote(script)), 0) << ReadAll(scratch_ / "user.log");
  EXPECT_NE(ReadAll(scratch_ / "user.log").find("Nimbra_Creator ('"), std::string::npos)
      << ReadAll(scratch_ / "user.log");
  PrintAndExpect("Some document", folder_ + "/python.pdf", "From Python");
  ExpectNextJobUsesPersistentSettings("After Python");
}

TEST_F(AutomationEndToEndTest, CProgramBuiltFromTheInstalledHeaderSteersExactlyTheNextJob) {
  WriteAll(scratch_ / "client.c", kClientProgram);
  const std::string pkgConfig = "PKG_CONFIG_SYSROOT_DIR=" + ShellQuote(stage_) +
                                " PKG_CONFIG_PATH=" + ShellQuote(Staged(NIMBRA_INSTALL_LIBDIR "/pkgconfig")) +
                                " pkg-config --cflags --libs nimbra-objects";
  ASSERT_EQ(Shell("cc -std=c99 -Wall -Werror " + ShellQuote(scratch_ / "client.c") + " -o " +
                  ShellQuote(scratch_ / "client") + " $(" + pkgConfig + ") >" +
                  ShellQuote(scratch_ / "cc.log") + " 2>&1"),
            0)
      << ReadAll(scratch_ / "cc.log");
  ASSERT_EQ(AsUser(ShellQuote(scratch_ / "client") + " " + ShellQuote(folder_ + "/from c.pdf") +
                   " 'From C'"),
            0)
      << ReadAll(scratch_ / "user.log");
  PrintAndExpect("Some document", folder_ + "/from c.pdf", "From C");
  ExpectNextJobUsesPersistentSettings("After C");
}

}  // namespace
}  // namespace nimbra
