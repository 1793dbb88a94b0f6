// The whole road of a print job through a real CUPS spooler of the test's own: lp as a normal
// user -> CUPS's filters -> the backend tvpdf29 as root -> the monitor -> gui as that user ->
// the PDF in the user's home.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "monitor/monitor.h"
#include "platform/registry.h"
#include "settings/folders.h"
#include "tests/monitor/cups_fixture_support.h"

namespace nimbra {
namespace {

using namespace test;

constexpr int kJobSeconds = 240;

class CupsEndToEndTest : public PrivateCupsTest {
 protected:
  void SetUp() override {
    PrivateCupsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(MakePdf(scratch_ / "some.pdf", 3));
    StartCups();
  }

  std::unique_ptr<TestUser> NewUser(const std::string& stem) {
    auto user = std::make_unique<TestUser>(stem);
    if (user->Ok()) {
      WriteUserSettings(user->Account().home, user->Account().uid, user->Account().gid);
    }
    return user;
  }
  std::string WorkArea(const TestUser& user) const {
    return registry_.WorkArea(user.Account().uid);
  }
  static std::string Pdf(const TestUser& user, const std::string& title) {
    return user.Account().home + "/out/" + title + ".pdf";
  }
  // Spool files are gone once every gui has cleaned up after itself.
  bool NoSpoolFiles(const TestUser& user) const {
    return FilesEndingWith(WorkArea(user), "_printer.ps").empty();
  }
};

TEST_F(CupsEndToEndTest, PrintedDocumentLandsInTheUsersHomeWithItsTitleAndPages) {
  auto user = NewUser("e2e-a");
  ASSERT_TRUE(user->Ok());
  const std::string title = "Quarterly (draft) \xC3\xBC";
  const int job = cups_->Print(user->Account().name, title, scratch_ / "some.pdf");
  ASSERT_GT(job, 0);
  const std::string pdf = Pdf(*user, title);
  ASSERT_EQ(WaitForOutput(pdf.c_str(), kJobSeconds * 1000), 1) << cups_->ErrorLog();
  const std::string status = user->Account().home + "/status.ini";
  ASSERT_TRUE(WaitUntil([&] { return ReadStatusFile(status).find("Errors=") != std::string::npos; },
                        kJobSeconds));
  EXPECT_TRUE(std::regex_search(ReadStatusFile(status), std::regex("Errors=0\\s")))
      << ReadStatusFile(status);
  EXPECT_EQ(OwnerOf(pdf), user->Account().uid);
  EXPECT_EQ(PdfPages(pdf), 3);
  EXPECT_EQ(PdfTitle(pdf), title);
  EXPECT_TRUE(WaitUntil([&] { return cups_->Completed(job); }, kJobSeconds)) << cups_->ErrorLog();
  EXPECT_TRUE(WaitUntil([&] { return NoSpoolFiles(*user); }, kJobSeconds));

  const std::string log = ReadAll(WorkArea(*user) + "port.log");
  EXPECT_EQ(log.rfind("[MyStartDocPort] Start Doc\n", 0), 0u) << log;
  for (const std::string& line :
       {std::string("[MyStartDocPort] Printer Name: Nimbra_Creator\n"),
        "[MyStartDocPort] DocumentName: " + title + "\n",
        "[MyStartDocPort] Printer Job - User Name: " + user->Account().name + "\n",
        std::string("[MakePDF] Status: Success\n")}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
  }
}

TEST_F(CupsEndToEndTest, TwoUsersAndTwentyJobsAtOnceEachGiveTheirOwnPdf) {
  auto first = NewUser("e2e-a");
  auto second = NewUser("e2e-b");
  ASSERT_TRUE(first->Ok() && second->Ok());
  int secondJob = 0;
  std::thread other([&] {
    secondJob = cups_->Print(second->Account().name, "Other user", scratch_ / "some.pdf");
  });
  std::vector<int> jobs =
      cups_->PrintMany(first->Account().name, "Job ", scratch_ / "some.pdf", 20);
  other.join();
  ASSERT_EQ(jobs.size(), 20u);
  ASSERT_GT(secondJob, 0);
  jobs.push_back(secondJob);

  std::vector<std::string> pdfs = {Pdf(*second, "Other user")};
  for (int i = 1; i <= 20; ++i) {
    pdfs.push_back(Pdf(*first, std::string("Job ") + (i < 10 ? "0" : "") + std::to_string(i)));
  }
  for (const std::string& pdf : pdfs) {
    ASSERT_EQ(WaitForOutput(pdf.c_str(), kJobSeconds * 1000), 1) << pdf << "\n"
                                                                 << cups_->ErrorLog();
  }
  for (int job : jobs) {
    EXPECT_TRUE(WaitUntil([&] { return cups_->Completed(job); }, kJobSeconds)) << job;
  }
  EXPECT_TRUE(
      WaitUntil([&] { return NoSpoolFiles(*first) && NoSpoolFiles(*second); }, kJobSeconds));
  for (const std::string& pdf : pdfs) {
    EXPECT_TRUE(WaitUntil([&] { return PdfPages(pdf) == 3; }, kJobSeconds)) << pdf;
  }
  // Each user's files are the user's own.
  EXPECT_EQ(OwnerOf(pdfs[0]), second->Account().uid);
  EXPECT_EQ(OwnerOf(pdfs[1]), first->Account().uid);
  EXPECT_EQ(FilesEndingWith(first->Account().home + "/out", ".pdf").size(), 20u);
  EXPECT_EQ(FilesEndingWith(second->Account().home + "/out", ".pdf").size(), 1u);
}

TEST_F(CupsEndToEndTest, JobIsHeldWithTheCauseWithoutSpoolFolderAndPrintsWhenReleased) {
  auto user = NewUser("e2e-a");
  ASSERT_TRUE(user->Ok());
  ASSERT_EQ(::rmdir(registry_.SpoolFolder().c_str()), 0);
  const int job = cups_->Print(user->Account().name, "Held one", scratch_ / "some.pdf");
  ASSERT_GT(job, 0);
  EXPECT_TRUE(WaitUntil([&] { return cups_->Held(job); }, kJobSeconds)) << cups_->ErrorLog();
  EXPECT_NE(cups_->ErrorLog().find("The work area of user " + std::to_string(user->Account().uid) +
                                   " is not available. The folder " + registry_.SpoolFolder() +
                                   " does not exist."),
            std::string::npos)
      << cups_->ErrorLog();
  EXPECT_FALSE(cups_->Completed(job));
  EXPECT_FALSE(Exists(Pdf(*user, "Held one")));

  // Once the installation's folder is there, releasing the job prints it: nothing was lost.
  ASSERT_EQ(::mkdir(registry_.SpoolFolder().c_str(), 0755), 0);
  ASSERT_TRUE(cups_->Release(job));
  EXPECT_EQ(WaitForOutput(Pdf(*user, "Held one").c_str(), kJobSeconds * 1000), 1)
      << cups_->ErrorLog();
  EXPECT_TRUE(WaitUntil([&] { return cups_->Completed(job); }, kJobSeconds));
}

// Another user prepares what used to stop the victim's printing: the old per-user folder name
// under /tmp taken first (open to all), an attempt to make the victim's folder in the spool
// folder, and, in the attacker's own work area, a FIFO in place of the monitor's log, which
// used to hang the backend (running as root) and with it every later job of the queue. The
// victim's jobs and the attacker's own print all the same.
TEST_F(CupsEndToEndTest, AnotherUserCanNeitherBlockNorStallTheVictimsPrinting) {
  auto victim = NewUser("e2e-v");
  auto attacker = NewUser("e2e-x");
  ASSERT_TRUE(victim->Ok() && attacker->Ok());
  const std::string squat = "/tmp/nimbra-creator-" + std::to_string(victim->Account().uid);
  struct Remove {
    std::string path;
    ~Remove() { std::filesystem::remove_all(path); }
  } removeSquat{squat};
  std::filesystem::remove_all(squat);  // a leftover of an earlier run on this machine
  const std::string as = "setpriv --reuid=" + std::to_string(attacker->Account().uid) +
                         " --regid=" + std::to_string(attacker->Account().gid) +
                         " --init-groups sh -c ";
  EXPECT_EQ(Shell(as + "'mkdir -m 0777 " + squat + "'"), 0);
  EXPECT_NE(Shell(as + "'mkdir " + WorkArea(*victim) + "' 2>/dev/null"), 0);

  // The attacker's work area exists after a first job; then the FIFO goes in.
  const int first = cups_->Print(attacker->Account().name, "First", scratch_ / "some.pdf");
  ASSERT_GT(first, 0);
  ASSERT_EQ(WaitForOutput(Pdf(*attacker, "First").c_str(), kJobSeconds * 1000), 1)
      << cups_->ErrorLog();
  EXPECT_EQ(Shell(as + "'rm -f " + WorkArea(*attacker) + "port.log && mkfifo " +
                  WorkArea(*attacker) + "port.log'"),
            0);
  const int stalled = cups_->Print(attacker->Account().name, "Own", scratch_ / "some.pdf");
  const int later = cups_->Print(victim->Account().name, "Victim", scratch_ / "some.pdf");
  ASSERT_GT(stalled, 0);
  ASSERT_GT(later, 0);
  EXPECT_EQ(WaitForOutput(Pdf(*victim, "Victim").c_str(), kJobSeconds * 1000), 1)
      << cups_->ErrorLog();
  EXPECT_EQ(WaitForOutput(Pdf(*attacker, "Own").c_str(), kJobSeconds * 1000), 1)
      << cups_->ErrorLog();
  EXPECT_TRUE(
      WaitUntil([&] { return cups_->Completed(stalled) && cups_->Completed(later); }, kJobSeconds));
  EXPECT_TRUE(std::filesystem::is_empty(squat));
  EXPECT_EQ(OwnerOf(WorkArea(*victim)), victim->Account().uid);
}

TEST_F(CupsEndToEndTest, GuiThatCannotStartEndsTheJobRemovesTheSpoolFileAndLogsWhy) {
  auto user = NewUser("e2e-a");
  ASSERT_TRUE(user->Ok());
  ::mkdir((scratch_ / "nogui").c_str(), 0755);
  registry_.SetAppFolder(scratch_ / "nogui");
  const int job = cups_->Print(user->Account().name, "Lost gui", scratch_ / "some.pdf");
  ASSERT_GT(job, 0);
  EXPECT_TRUE(WaitUntil([&] { return cups_->Completed(job); }, kJobSeconds)) << cups_->ErrorLog();
  EXPECT_TRUE(NoSpoolFiles(*user));
  const std::string log = ReadAll(WorkArea(*user) + "port.log");
  EXPECT_NE(log.find("[RunProcessAsUser] CreateProcessAsUser failed: Error=2, ProcessId=0\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[RunProcessAsUser] Reason: " + scratch_ / "nogui/gui" +
                     ": No such file or directory\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[MakePDF] Remove PS file: " + WorkArea(*user)), std::string::npos) << log;
  EXPECT_NE(log.find("[MakePDF] Status: Error\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace nimbra
