// Limits that keep one client from taking the machine, through a private cupsd with the real
// backend and gui: no more conversions run at once than "MaxConversions" while every job still
// lands, and a flood of remote jobs into a small file system leaves each job delivered or held
// with its cause (never "completed" without a PDF), while a local user's job still prints.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "monitor/monitor.h"
#include "monitor/remote_jobs.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "settings/folders.h"
#include "tests/monitor/cups_fixture_support.h"

namespace nimbra {
namespace {

using namespace test;

constexpr int kJobSeconds = 120;

// One page of noise that stays about 2.2 MB in the PDF and takes Ghostscript a second or two.
constexpr char kNoise[] =
    "%!PS\n<< /AutoFilterGrayImages false /GrayImageFilter /FlateEncode >> setdistillerparams\n"
    "/row 1500 string def 72 72 translate 400 400 scale\n"
    "1500 1500 8 [1500 0 0 1500 0 0] { 0 1 1499 { row exch rand 255 and put } for row } image\n"
    "showpage\n";

class LimitsTest : public PrivateCupsTest {
 protected:
  void SetUp() override {
    PrivateCupsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    WriteAll(scratch_ / "noise.ps", kNoise);
    ::chmod((scratch_ / "noise.ps").c_str(), 0644);
  }
  void SetLimit(std::string_view name, const std::string& value) {
    RegistryWriteValue(kSettingsRegistryKey, name, value);
  }
  // How many gui of this test run right now.
  // Conversions, not processes: gui's own short-lived children (a fork before it starts a
  // program, its watched run on a display) carry gui's command line too, so only a gui whose
  // parent is not a gui counts.
  int RunningGuis() const {
    return std::stoi("0" + ShellOutput("ps -eo pid=,ppid=,args= | awk -v prog=" +
                                       ShellQuote(scratch_ / "app/gui") +
                                       " '$3 == prog { gui[$1] = $2 } END { n = 0; for (p in gui) "
                                       "if (!(gui[p] in gui)) n++; print n }'"));
  }
};

// Four jobs of two users, each a conversion of a second or more, sent at once: with one
// conversion place no two gui ever run together, and all four PDFs land.
TEST_F(LimitsTest, NoMoreConversionsRunAtOnceThanTheLimitAndNoneIsDropped) {
  TestUser first("lim-a");
  TestUser second("lim-b");
  ASSERT_TRUE(first.Ok() && second.Ok());
  for (const TestUser* user : {&first, &second}) {
    WriteUserSettings(user->Account().home, user->Account().uid, user->Account().gid);
  }
  SetLimit("MaxConversions", "1");
  ASSERT_NO_FATAL_FAILURE(StartCups());

  std::atomic<bool> done{false};
  std::atomic<int> most{0};
  std::thread watcher([&] {
    while (!done) {
      most = std::max(most.load(), RunningGuis());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::vector<std::pair<const TestUser*, int>> jobs;
  for (int i = 0; i < 4; ++i) {
    const TestUser* user = i % 2 ? &second : &first;
    jobs.emplace_back(user, cups_->Print(user->Account().name, "Noise " + std::to_string(i),
                                         scratch_ / "noise.ps"));
  }
  bool landed = true;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(jobs[i].second, 0);
    const std::string pdf =
        jobs[i].first->Account().home + "/out/Noise " + std::to_string(i) + ".pdf";
    landed = WaitForOutput(pdf.c_str(), kJobSeconds * 1000) == 1 && landed;
    EXPECT_TRUE(WaitUntil([&] { return PdfPages(pdf) == 1; }, kJobSeconds)) << pdf;
  }
  EXPECT_TRUE(WaitUntil([&] { return RunningGuis() == 0; }, kJobSeconds));
  done = true;
  watcher.join();
  EXPECT_TRUE(landed) << cups_->ErrorLog();
  EXPECT_EQ(most.load(), 1);
}

// The remote folder is a file system of 6 MB. Each PDF takes about 2.2 MB; a remote user's
// folder may hold 3 MB and 1 MB is kept free.
class RemoteFloodTest : public LimitsTest {
 protected:
  void SetUp() override {
    LimitsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(service_.Ok());
    ::mkdir(remote_.c_str(), 0750);
    if (::mount("tmpfs", remote_.c_str(), "tmpfs", 0, "size=6m,mode=0750") != 0) {
      GTEST_SKIP() << "a small file system cannot be mounted here: " << std::strerror(errno);
    }
    mounted_ = true;
    ASSERT_EQ(::chown(remote_.c_str(), service_.Account().uid, service_.Account().gid), 0);
    registry_.SetRemoteJobs("deliver", service_.Account().name, remote_);
    SetLimit("RemoteUserFolderMB", "3");
    SetLimit("RemoteFolderFreeMB", "1");
    // A server whose queue is open to every client (as the shared queue), so a name from a
    // client is a remote user's, and a second queue with the local queue's policy.
    ASSERT_NO_FATAL_FAILURE(StartCups(FreeLoopbackPort()));
    ASSERT_TRUE(cups_->AddQueue("Local", "tvpdf29:/TVPDF29", ""));
    ASSERT_EQ(Shell("CUPS_SERVER=" + ShellQuote(cups_->Socket()) + " " + kQueuePolicy +
                    " local Local >/dev/null"),
              0);
  }
  void TearDown() override {
    LimitsTest::TearDown();
    if (mounted_) ::umount2(remote_.c_str(), MNT_DETACH);
  }
  // The job ends delivered (its PDF whole in the user's folder, the job completed) or held with
  // a message that names `cause`; never completed without the PDF.
  void ExpectDelivered(const std::string& user, const std::string& title, int job) {
    const std::string pdf = remote_ + "/" + RemoteFolderName(user) + "/" + title + ".pdf";
    ASSERT_TRUE(WaitUntil([&] { return cups_->CompletedOn("Nimbra_Creator", job); }, kJobSeconds))
        << cups_->ErrorLog();
    EXPECT_EQ(PdfPages(pdf), 1) << pdf;
  }
  // What the backend and gui left in an account's work area (for a failure's message).
  std::string WorkAreaReport(uid_t uid) const {
    const std::string area = registry_.WorkArea(uid);
    return ShellOutput("ls -la " + ShellQuote(area) + " 2>&1; cat " + ShellQuote(area) +
                       "port.log " + ShellQuote(area) + "*.log 2>&1");
  }
  void ExpectHeld(int job, const std::string& cause) {
    ASSERT_TRUE(WaitUntil([&] { return cups_->Held(job); }, kJobSeconds))
        << WorkAreaReport(service_.Account().uid) << cups_->ErrorLog();
    const std::string status =
        ShellOutput("CUPS_SERVER=" + ShellQuote(cups_->Socket()) + " lpstat -l -o Nimbra_Creator");
    const std::string id = "Nimbra_Creator-" + std::to_string(job) + " ";
    const std::size_t at = status.find(id);
    ASSERT_NE(at, std::string::npos) << status;
    const std::string block = status.substr(at, status.find("\nNimbra_Creator-", at + 1) - at);
    EXPECT_NE(block.find(cause), std::string::npos) << block;
    EXPECT_FALSE(cups_->CompletedOn("Nimbra_Creator", job));
  }
  // Prints as root claiming `user`, waits until the job has left the pending state.
  int Send(const std::string& user, const std::string& title) {
    const int job = cups_->PrintOn("Nimbra_Creator", user, title, scratch_ / "noise.ps");
    EXPECT_GT(job, 0) << cups_->ErrorLog();
    WaitUntil([&] { return cups_->CompletedOn("Nimbra_Creator", job) || cups_->Held(job); },
              kJobSeconds);
    return job;
  }

  const std::string kQueuePolicy = std::string(NIMBRA_TEST_DATA) + "/../../scripts/queue-policy.sh";
  TestUser service_{"lsvc", /*system=*/true};
  std::string remote_ = scratch_ / "remote";
  bool mounted_ = false;
};

TEST_F(RemoteFloodTest, FloodEndsDeliveredOrHeldWithItsCauseAndLocalJobsStillPrint) {
  const std::string a = "flood-" + std::to_string(::getpid());
  const std::string b = "other-" + std::to_string(::getpid());
  // Two PDFs fill a's share; the third is held for the user's folder.
  ExpectDelivered(a, "One", Send(a, "One"));
  ExpectDelivered(a, "Two", Send(a, "Two"));
  const int three = Send(a, "Three");
  ExpectHeld(three, "registry value RemoteUserFolderMB");
  // About 1.5 MB are left, more than the 1 MB kept free, but less than b's PDF needs: the
  // delivery fails, and the job is held with the cause instead of ending as completed.
  const int big = Send(b, "Big");
  ExpectHeld(big, "was not delivered");
  EXPECT_FALSE(Exists(remote_ + "/" + b + "/Big.pdf"));
  // Held remote jobs do not pile up: with one kept, the next run of the backend cancels the
  // older of the two, and the new job is held in its turn.
  SetLimit("MaxHeldRemoteJobs", "1");
  const int four = Send(a, "Four");
  ExpectHeld(four, "registry value RemoteUserFolderMB");
  EXPECT_FALSE(cups_->Held(three));
  EXPECT_TRUE(cups_->CompletedOn("Nimbra_Creator", three));  // listed among the ended jobs
  EXPECT_TRUE(cups_->Held(big));
  // The local queue is not in the remote folder's way.
  TestUser local("lim-l");
  ASSERT_TRUE(local.Ok());
  WriteUserSettings(local.Account().home, local.Account().uid, local.Account().gid);
  // Settings are per queue: the same ones for the queue "Local".
  const std::string data = local.Account().home + "/.config/Varnell inc./PDF Printer/";
  ASSERT_EQ(Shell("cp -p " + ShellQuote(data + "settings@Nimbra_Creator.ini") + " " +
                  ShellQuote(data + "settings@Local.ini")),
            0);
  const int own = cups_->PrintOn("Local", local.Account().name, "Mine", scratch_ / "noise.ps");
  ASSERT_GT(own, 0) << cups_->ErrorLog();
  const std::string pdf = local.Account().home + "/out/Mine.pdf";
  ASSERT_EQ(WaitForOutput(pdf.c_str(), kJobSeconds * 1000), 1)
      << WorkAreaReport(local.Account().uid) << cups_->ErrorLog();
  EXPECT_EQ(OwnerOf(pdf), local.Account().uid);
}

}  // namespace
}  // namespace nimbra
