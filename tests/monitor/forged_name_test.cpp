// A job acts for a local account only when CUPS authenticated that account: a private cupsd
// whose queue has the installation's policy (scripts/queue-policy.sh local), real users and the
// real gui. A user who claims another user's name (lp -U) gets nothing of that user's: not the
// documents, not the one-shot settings, not the follow-up programs; the user's own job prints.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "monitor/monitor.h"
#include "platform/process.h"
#include "tests/monitor/cups_fixture_support.h"

namespace nimbra {
namespace {

using namespace test;

constexpr int kJobSeconds = 240;

class ForgedNameTest : public PrivateCupsTest {
 protected:
  void SetUp() override {
    PrivateCupsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(victim_.Ok() && attacker_.Ok());
    ::chmod(scratch_.Path().c_str(), 0755);
    WriteAll(scratch_ / "evil.ps",
             "%!PS\n%%Title: report\n/Helvetica findfont 20 scalefont "
             "setfont 72 700 moveto (attacker) show showpage\n");
    ::chmod((scratch_ / "evil.ps").c_str(), 0644);
    ASSERT_TRUE(MakePdf(scratch_ / "own.pdf", 2));

    // The victim: an existing report, and a one-shot file waiting for the next job with its
    // output name and a program to run after it.
    const UserAccount& v = victim_.Account();
    WriteUserSettings(v.home, v.uid, v.gid);
    const std::string data = v.home + "/.config/Varnell inc./PDF Printer";
    WriteAll(data + "/runonce@Nimbra_Creator.ini",
             "[PDF Printer]\r\noutput=" + v.home +
                 "/out/once-<title>.pdf\r\nshowsaveas=never\r\n"
                 "showsettings=never\r\nshowpdf=no\r\nrunonsuccess=touch " +
                 ShellQuote(v.home + "/ran") + "\r\n");
    WriteAll(v.home + "/out/report.pdf", "the victim's report");
    Shell("chown -R " + std::to_string(v.uid) + ":" + std::to_string(v.gid) + " " +
          ShellQuote(v.home));
    StartCups();
  }

  // lp as `asUser` (root when empty) claiming `claimed`: its output.
  std::string ClaimingLp(const std::string& asUser, const std::string& claimed) {
    const std::string lp = "env CUPS_SERVER=" + ShellQuote(cups_->Socket()) +
                           " lp -d Nimbra_Creator -U " + ShellQuote(claimed) + " -t report " +
                           ShellQuote(scratch_ / "evil.ps") + " < /dev/null 2>&1";
    return ShellOutput(asUser.empty() ? lp : "runuser -u " + ShellQuote(asUser) + " -- " + lp);
  }

  TestUser victim_{"fv"};
  TestUser attacker_{"fa"};
};

TEST_F(ForgedNameTest, ClaimedNameIsRefusedAndTheVictimsOwnJobStillPrints) {
  const UserAccount& v = victim_.Account();
  for (const std::string& asUser : {attacker_.Account().name, std::string()}) {
    SCOPED_TRACE(asUser.empty() ? "root" : asUser);
    const std::string out = ClaimingLp(asUser, v.name);
    EXPECT_NE(out.find("Unauthorized"), std::string::npos) << out;
    EXPECT_EQ(out.find("request id"), std::string::npos) << out;
  }
  // The victim prints: the one-shot settings steer this job, the program runs as the victim.
  const int own = cups_->Print(v.name, "mine", scratch_ / "own.pdf");
  ASSERT_GT(own, 0) << cups_->ErrorLog();
  const std::string pdf = v.home + "/out/once-mine.pdf";
  ASSERT_EQ(WaitForOutput(pdf.c_str(), kJobSeconds * 1000), 1) << cups_->ErrorLog();
  EXPECT_EQ(PdfPages(pdf), 2);
  EXPECT_EQ(OwnerOf(pdf), v.uid);
  ASSERT_TRUE(WaitUntil([&] { return Exists(v.home + "/ran"); }, kJobSeconds));
  EXPECT_EQ(OwnerOf(v.home + "/ran"), v.uid);
  // The refused jobs changed nothing of the victim's (they came before the victim's own job,
  // which found the one-shot file still there).
  EXPECT_EQ(ReadAll(v.home + "/out/report.pdf"), "the victim's report");
  EXPECT_FALSE(Exists(v.home + "/.config/Varnell inc./PDF Printer/runonce@Nimbra_Creator.ini"));
  EXPECT_TRUE(WaitUntil([&] { return cups_->Completed(own); }, kJobSeconds)) << cups_->ErrorLog();
}

}  // namespace
}  // namespace nimbra
