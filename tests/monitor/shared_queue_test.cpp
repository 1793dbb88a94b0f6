// The queue shared over the network: two spoolers of the test's own on the loopback interface,
// the print server with the shared Nimbra_Creator (the project's backend and printer
// description, the real gui) and a client whose queue points at the server's IPP address. Jobs of
// users without an account on the server are delivered by the service account into their own
// folder. The shared queue is open to every client, so nothing proves a name there: a job that
// claims a local user's name is delivered like any other remote user's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "monitor/monitor.h"
#include "monitor/remote_jobs.h"
#include "tests/monitor/cups_fixture_support.h"

namespace nimbra {
namespace {

using namespace test;

const std::string kMakePdfs = std::string(NIMBRA_BINARY_DIR) + "/tests/tools/make_application_pdfs";
constexpr int kJobSeconds = 240;

class SharedQueueTest : public PrivateCupsTest {
 protected:
  void SetUp() override {
    PrivateCupsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(service_.Ok());
    // As the installation makes it: the service account's folder, closed to other users.
    ::mkdir(remote_.c_str(), 0750);
    ASSERT_EQ(::chown(remote_.c_str(), Service().uid, Service().gid), 0);
    registry_.SetRemoteJobs("deliver", Service().name, remote_);
    ASSERT_TRUE(MakePdf(scratch_ / "some.pdf", 3));

    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    // cups_ is the print server.
    ASSERT_NO_FATAL_FAILURE(StartCups(port));
    client_ = std::make_unique<PrivateCups>(scratch_, "client");
    ASSERT_TRUE(client_->Ok()) << client_->ErrorLog();
    serverUri_ = "ipp://127.0.0.1:" + std::to_string(port) + "/printers/Nimbra_Creator";
    // The client asks the server what it takes (IPP Everywhere), as a driverless client does.
    ASSERT_TRUE(client_->AddQueue("Remote", serverUri_, "everywhere")) << client_->ErrorLog();
  }
  void TearDown() override {
    client_.reset();
    cups_.reset();
  }

  const UserAccount& Service() const { return service_.Account(); }
  std::string RemotePdf(const std::string& user, const std::string& title) const {
    return remote_ + "/" + RemoteFolderName(user) + "/" + title + ".pdf";
  }
  // The PDF is there, whole (delivery renames it into place), and both jobs are completed.
  void ExpectDelivered(const std::string& pdf, const std::string& queue, int clientJob) {
    ASSERT_EQ(WaitForOutput(pdf.c_str(), kJobSeconds * 1000), 1)
        << pdf << "\n"
        << cups_->ErrorLog() << client_->ErrorLog();
    EXPECT_TRUE(WaitUntil([&] { return client_->CompletedOn(queue, clientJob); }, kJobSeconds))
        << client_->ErrorLog();
  }
  std::set<std::string> Entries(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  TestUser service_{"nsvc", /*system=*/true};
  std::string remote_ = scratch_ / "remote";
  std::unique_ptr<PrivateCups> client_;
  std::string serverUri_;
};

TEST_F(SharedQueueTest, UnknownUsersJobLandsInTheirFolderAsTheServiceAccount) {
  const std::string ghost = "ghost-" + std::to_string(::getpid());
  const std::string title = "Minutes (draft) \xC3\xBC";
  const int job = client_->PrintOn("Remote", ghost, title, scratch_ / "some.pdf");
  ASSERT_GT(job, 0) << client_->ErrorLog();
  const std::string pdf = RemotePdf(ghost, title);
  ExpectDelivered(pdf, "Remote", job);
  EXPECT_EQ(OwnerOf(pdf), Service().uid);
  EXPECT_EQ(OwnerOf(remote_ + "/" + ghost), Service().uid);
  EXPECT_EQ(PdfPages(pdf), 3);
  EXPECT_EQ(PdfTitle(pdf), title);
  EXPECT_TRUE(WaitUntil([&] { return cups_->OpenJobUsers("Nimbra_Creator").empty(); }, kJobSeconds))
      << cups_->ErrorLog();
}

// Nothing proves the name a network client sends: a job that claims a local user's name is a
// remote user's job like any other, and reaches nothing of that user's (documents, one-shot
// settings, programs).
TEST_F(SharedQueueTest, LocalUsersNameFromTheNetworkIsARemoteUsersJob) {
  TestUser user("net-k");
  ASSERT_TRUE(user.Ok());
  const UserAccount& v = user.Account();
  WriteUserSettings(v.home, v.uid, v.gid);
  const std::string once = v.home + "/.config/Varnell inc./PDF Printer/runonce@Nimbra_Creator.ini";
  WriteAll(once, "[PDF Printer]\r\noutput=" + v.home + "/out/once.pdf\r\n");
  const int job = client_->PrintOn("Remote", v.name, "Own report", scratch_ / "some.pdf");
  ASSERT_GT(job, 0) << client_->ErrorLog();
  const std::string pdf = RemotePdf(v.name, "Own report");
  ExpectDelivered(pdf, "Remote", job);
  EXPECT_EQ(OwnerOf(pdf), Service().uid);
  EXPECT_EQ(PdfPages(pdf), 3);
  EXPECT_TRUE(Entries(v.home + "/out").empty());
  EXPECT_TRUE(Exists(once));
  EXPECT_FALSE(Exists(registry_.WorkArea(v.uid)));
}

TEST_F(SharedQueueTest, TenJobsOfThreeRemoteUsersAtOnceAllLand) {
  const std::string stem = "far-" + std::to_string(::getpid()) + "-";
  const std::string users[] = {stem + "a", stem + "b", stem + "c"};
  // Each lp runs in a thread of its own, so the ten jobs reach the client together.
  std::vector<int> jobs(10);
  std::vector<std::thread> senders;
  for (int i = 0; i < 10; ++i) {
    senders.emplace_back([&, i] {
      jobs[i] = client_->PrintOn("Remote", users[i % 3], "Job " + std::to_string(i),
                                 scratch_ / "some.pdf");
    });
  }
  for (std::thread& sender : senders) sender.join();
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    ASSERT_GT(jobs[i], 0) << client_->ErrorLog();
    const std::string pdf = RemotePdf(users[i % 3], "Job " + std::to_string(i));
    ExpectDelivered(pdf, "Remote", jobs[i]);
    EXPECT_TRUE(WaitUntil([&] { return PdfPages(pdf) == 3; }, kJobSeconds)) << pdf;
    EXPECT_EQ(OwnerOf(pdf), Service().uid);
  }
  EXPECT_EQ(Entries(remote_), (std::set<std::string>{users[0], users[1], users[2]}));
  EXPECT_EQ(Entries(remote_ + "/" + users[0]).size(), 4u);
  EXPECT_TRUE(
      WaitUntil([&] { return cups_->OpenJobUsers("Nimbra_Creator").empty(); }, kJobSeconds));
}

// A client can claim any name. "root" is delivered like any unknown user (nothing runs as root),
// and a name made to climb out of the folder stays one entry of it.
TEST_F(SharedQueueTest, ClaimedNamesGetNothingOutsideTheFolderAndNoPrivilege) {
  struct Claim {
    std::string user;
    std::string folder;
  };
  const Claim claims[] = {{"root", "root"}, {"../../etc", "%2E%2E%2F.%2E%2Fetc"}};
  std::vector<int> jobs;
  for (const Claim& claim : claims) {
    jobs.push_back(client_->PrintOn("Remote", claim.user, "Claimed", scratch_ / "some.pdf"));
    ASSERT_GT(jobs.back(), 0) << claim.user << client_->ErrorLog();
  }
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(claims[i].user);
    const std::string pdf = remote_ + "/" + claims[i].folder + "/Claimed.pdf";
    ExpectDelivered(pdf, "Remote", jobs[i]);
    EXPECT_EQ(OwnerOf(pdf), Service().uid);
    EXPECT_EQ(PdfPages(pdf), 3);
  }
  EXPECT_EQ(Entries(remote_), (std::set<std::string>{"root", "%2E%2E%2F.%2E%2Fetc"}));
  EXPECT_EQ(Entries(scratch_.Path()).count("etc"), 0u);
  // Nothing was done as root for them: root has no work area.
  EXPECT_FALSE(Exists(registry_.WorkArea(0)));
}

// What clients send: PDF (driverless clients: IPP Everywhere, AirPrint), PostScript (a client
// with a PostScript driver) or a raster (PWG raster, as IPP class drivers may send). Each one
// lands with its pages and title; only PDF keeps the text as text with real fonts.
TEST_F(SharedQueueTest, PdfPostScriptAndRasterFromClientsAllLand) {
  ASSERT_TRUE(client_->AddQueue("RemotePS", serverUri_, "generic"));
  ASSERT_TRUE(client_->AddQueue("RemoteRaw", serverUri_, "raw"));
  ASSERT_EQ(Shell("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pwgraster -r150 -sOutputFile='" +
                  scratch_ / "some.pwg" + "' '" + scratch_ / "some.pdf" + "' && chmod 0644 '" +
                  scratch_ / "some.pwg" + "'"),
            0);
  struct Case {
    std::string queue;
    std::string title;
    std::string file;
    std::string options;
    bool textKept;
  };
  const Case cases[] = {
      {"Remote", "Sent as PDF", scratch_ / "some.pdf", "", true},
      {"RemotePS", "Sent as PostScript", scratch_ / "some.pdf", "", true},
      {"RemoteRaw", "Sent as raster", scratch_ / "some.pwg", "-o document-format=image/pwg-raster",
       false},
  };
  const std::string ghost = "sender-" + std::to_string(::getpid());
  std::vector<int> jobs;
  for (const Case& c : cases) {
    jobs.push_back(client_->PrintOn(c.queue, ghost, c.title, c.file, c.options));
    ASSERT_GT(jobs.back(), 0) << c.queue << client_->ErrorLog();
  }
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.queue);
    const std::string pdf = RemotePdf(ghost, c.title);
    ExpectDelivered(pdf, c.queue, jobs[i]);
    EXPECT_EQ(PdfPages(pdf), 3);
    EXPECT_EQ(PdfTitle(pdf), c.title);
    const std::string text = ShellOutput("pdftotext '" + pdf + "' - 2>/dev/null");
    EXPECT_EQ(text.find("Page 2") != std::string::npos, c.textKept) << text;
  }
  // The PDF a driverless client sends keeps its fonts as fonts: it is rendered as PDF, so its
  // Helvetica stays the source's (a standard font, not embedded there either).
  const std::string fonts =
      ShellOutput("pdffonts '" + RemotePdf(ghost, "Sent as PDF") + "' 2>/dev/null");
  EXPECT_NE(fonts.find("Helvetica "), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find("Type 3"), std::string::npos) << fonts;
}

// A driverless client sends an application's PDF as it is: every page keeps its own size and
// orientation (A4, Letter, A3 landscape, A5), as when it is printed on the server itself.
TEST_F(SharedQueueTest, PageSizesOfAClientsPdfStay) {
  const std::string documents = scratch_ / "documents";
  ::mkdir(documents.c_str(), 0755);
  ASSERT_EQ(Shell("'" + kMakePdfs + "' '" + documents + "' >/dev/null 2>&1 && chmod 0644 '" +
                  documents + "'/*"),
            0);
  const std::vector<std::string> sizes = {"595x842", "612x792", "1191x842", "420x595"};
  ASSERT_EQ(ShownPageSizes(documents + "/mixed.pdf"), sizes);
  const std::string ghost = "sizes-" + std::to_string(::getpid());
  const int job = client_->PrintOn("Remote", ghost, "Mixed", documents + "/mixed.pdf");
  ASSERT_GT(job, 0) << client_->ErrorLog();
  const std::string pdf = RemotePdf(ghost, "Mixed");
  ExpectDelivered(pdf, "Remote", job);
  EXPECT_EQ(ShownPageSizes(pdf), sizes);
}

}  // namespace
}  // namespace nimbra
