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
#include "tests/monitor/cups_support.h"
#include "tests/monitor/monitor_support.h"

namespace nimbra {
namespace {

using namespace test;

const std::string kBackend = std::string(NIMBRA_BINARY_DIR) + "/monitor/backend/tvpdf29";
const std::string kGui = std::string(NIMBRA_BINARY_DIR) + "/gui/ui/gui";
constexpr int kJobSeconds = 240;

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class ForgedNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsRoot()) GTEST_SKIP() << "the backend runs as root under cupsd; the test needs root";
    if (!Exists("/usr/sbin/cupsd")) GTEST_SKIP() << "cupsd is not installed";
    if (!Exists(kGui)) GTEST_SKIP() << "the converter gui has not been built (" << kGui << ")";
    ASSERT_TRUE(victim_.Ok() && attacker_.Ok());
    ASSERT_TRUE(InstallGui(scratch_ / "app"));
    registry_.SetPorts({"TVPDF29"});
    registry_.SetAppFolder(scratch_ / "app");
    ::chmod((scratch_ / "registry.reg").c_str(), 0644);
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
                 Quote(v.home + "/ran") + "\r\n");
    WriteAll(v.home + "/out/report.pdf", "the victim's report");
    Shell("chown -R " + std::to_string(v.uid) + ":" + std::to_string(v.gid) + " " + Quote(v.home));
    cups_ = std::make_unique<PrivateCups>(scratch_, kBackend, scratch_ / "registry.reg");
    ASSERT_TRUE(cups_->Ok()) << cups_->ErrorLog();
  }
  void TearDown() override { cups_.reset(); }

  // lp as `asUser` (root when empty) claiming `claimed`: its output.
  std::string ClaimingLp(const std::string& asUser, const std::string& claimed) {
    const std::string lp = "env CUPS_SERVER=" + Quote(cups_->Socket()) +
                           " lp -d Nimbra_Creator -U " + Quote(claimed) + " -t report " +
                           Quote(scratch_ / "evil.ps") + " < /dev/null 2>&1";
    return ShellOutput(asUser.empty() ? lp : "runuser -u " + Quote(asUser) + " -- " + lp);
  }

  ScratchFolder scratch_;
  TestRegistry registry_{scratch_};
  TestUser victim_{"fv"};
  TestUser attacker_{"fa"};
  std::unique_ptr<PrivateCups> cups_;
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
