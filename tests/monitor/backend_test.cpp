// The CUPS backend program: device listing, a job from standard input or a file, and the exit
// codes CUPS acts on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "monitor/monitor.h"
#include "tests/monitor/cups_support.h"
#include "tests/monitor/monitor_support.h"

namespace nimbra {
namespace {

using namespace test;

// The backend program as built in the build tree.
const std::string kBackend = std::string(NIMBRA_BINARY_DIR) + "/monitor/backend/tvpdf29";

// Exit status, standard output and standard error of one backend run.
struct BackendRun {
  int exitCode;
  std::string out;
  std::string err;
};

class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected device listing names SECOND before TVPDF29, not in the order given here.
    registry_.SetPorts({"TVPDF29", "SECOND"});
    registry_.SetAppFolder(scratch_ / "app");
    WriteRecordingGui(scratch_ / "app", scratch_ / "record");
  }

  // Runs the backend with CUPS's variables; `arguments` are passed through the shell as given.
  BackendRun Backend(const std::string& arguments, const std::string& input = "",
              const std::string& uri = "tvpdf29:/TVPDF29") {
    // The input goes to a file first and reaches the backend as standard input through the
    // redirection below.
    WriteAll(scratch_ / "in", input);
    // AUTH_UID is only set when a test has filled in authUid_.
    const std::string auth = authUid_.empty() ? "" : "AUTH_UID=" + authUid_ + " ";
    // The backend runs from "/", so nothing depends on the test's working folder; `arguments` are
    // not quoted here, so callers quote titles and paths themselves.
    const std::string command = "cd / && env " + auth + "DEVICE_URI='" + uri +
                                "' PRINTER=Nimbra_Creator '" + kBackend + "' " + arguments +
                                " < '" + scratch_ / "in" + "' > '" + scratch_ / "out" + "' 2> '" +
                                scratch_ / "err" + "'";
    BackendRun run;
    run.exitCode = Shell(command);
    run.out = ReadAll(scratch_ / "out");
    run.err = ReadAll(scratch_ / "err");
    return run;
  }

  ScratchFolder scratch_;
  TestRegistry registry_{scratch_};
  // The uid cupsd authenticated the job's user as (AUTH_UID), "" for none.
  std::string authUid_;
};

TEST_F(BackendTest, WithoutArgumentsListsThePortsAsDevices) {
  // With no arguments, a CUPS backend lists the devices it offers instead of printing.
  BackendRun run = Backend("");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "direct tvpdf29:/SECOND \"Nimbra Creator Monitor\" \"Nimbra Creator Port SECOND\"\n"
            "direct tvpdf29:/TVPDF29 \"Nimbra Creator Monitor\" \"Nimbra Creator Port TVPDF29\"\n");
}

TEST_F(BackendTest, WrongArgumentsOrPortFail) {
  // CUPS passes a backend five or six arguments, so three are rejected with exit code 1.
  EXPECT_EQ(Backend("1 2 3").exitCode, 1);
  // The argument count is valid, but the URI names a port that is not registered.
  BackendRun run = Backend("1 root title 1 ''", "%!PS\n", "tvpdf29:/NOPORT");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("ERROR: The port of \"tvpdf29:/NOPORT\" is not a port"), std::string::npos)
      << run.err;
  // A URI with a scheme other than tvpdf29 also fails with 1.
  EXPECT_EQ(Backend("1 root title 1 ''", "%!PS\n", "file:/dev/null").exitCode, 1);
}

class BackendJobTest : public BackendTest {
 protected:
  void SetUp() override {
    if (!IsRoot()) GTEST_SKIP() << "the backend acts for the job's user only as root";
    if (!user_.Ok()) GTEST_SKIP() << "useradd is not available";
    BackendTest::SetUp();
    // As cupsd runs it for a local user it authenticated.
    authUid_ = std::to_string(user_.Account().uid);
  }
  // Creating the user needs useradd; Ok() is false without it, and SetUp then skips.
  TestUser user_{"bk"};
};

TEST_F(BackendJobTest, JobFromStandardInputOrFileIsHandedToGuiAsTheUser) {
  // A large job, so that the byte-for-byte copy check below covers more than a small write.
  const std::string data = "%!PS-Adobe-3.0\n" + std::string(200000, 'x') + "\nshowpage\n";
  WriteAll(scratch_ / "job.ps", data);
  ::chmod((scratch_ / "job.ps").c_str(), 0600);  // readable by root only, as CUPS's files are
  // The first pass sends the job on standard input; the second passes the file as the sixth
  // argument, with standard input left empty.
  for (std::string fileArgument : {std::string(""), "'" + scratch_ / "job.ps" + "'"}) {
    SCOPED_TRACE(fileArgument.empty() ? "standard input" : "file argument");
    ::unlink((scratch_ / "record/done").c_str());
    // The arguments follow CUPS's order: job id, user, title, copies and options; the title holds
    // double quotes to test quoting.
    BackendRun run = Backend("42 " + user_.Account().name + " 'Report \"Q4\"' 1 ''" +
                          (fileArgument.empty() ? "" : " " + fileArgument),
                      fileArgument.empty() ? data : "");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("INFO: Document handed to Nimbra Creator"), std::string::npos) << run.err;
    // Waits for the recording gui's "done" marker before its other records are read.
    ASSERT_EQ(WaitForOutput((scratch_ / "record/done").c_str(), 20000), 1);
    // The gui must have run under the job user's uid, not as root.
    EXPECT_EQ(ReadAll(scratch_ / "record/uid"), std::to_string(user_.Account().uid) + "\n");
    EXPECT_EQ(ReadAll(scratch_ / "record/ps.copy"), data);
    const std::string arg = ReadAll(scratch_ / "record/arg");
    // The double quotes in the title reach the gui doubled inside a quoted value.
    EXPECT_NE(arg.find(", doc=\"Report \"\"Q4\"\"\", printer=\"Nimbra_Creator\""), std::string::npos)
        << arg;
  }
}

TEST_F(BackendJobTest, UnknownUserOrMissingWorkAreaHoldTheJob) {
  // The administrator's choice for users without an account here (the default delivers them).
  registry_.SetRemoteJobs("hold", "nobody", scratch_.Path());
  BackendRun unknown = Backend("7 nimbra-no-such-user doc 1 ''", "%!PS\n");
  // Exit code 3 tells CUPS to hold the job.
  EXPECT_EQ(unknown.exitCode, 3) << unknown.err;
  EXPECT_NE(unknown.err.find("ERROR: The job's user \"nimbra-no-such-user\" has no account on "
                             "this computer; the job is held."),
            std::string::npos)
      << unknown.err;

  // rmdir only succeeds on an empty folder; without the spool folder, the work area cannot be set
  // up.
  ASSERT_EQ(::rmdir(registry_.SpoolFolder().c_str()), 0);
  BackendRun held = Backend("8 " + user_.Account().name + " doc 1 ''", "%!PS\n");
  EXPECT_EQ(held.exitCode, 3) << held.err;
  EXPECT_NE(held.err.find("ERROR: PDF Printer - Unable to create working area: The work area of user " +
                          std::to_string(user_.Account().uid) + " is not available. The folder " +
                          registry_.SpoolFolder() + " does not exist."),
            std::string::npos)
      << held.err;
  EXPECT_NE(held.err.find("ERROR: Unable to create the spool file in the work area of " +
                          user_.Account().name + "; the job is held."),
            std::string::npos)
      << held.err;
  // A held job must not reach the gui.
  EXPECT_FALSE(Exists(scratch_ / "record/done"));
}

TEST_F(BackendJobTest, CancelledJobLeavesNoSpoolFileAndHandsNothingOn) {
  const std::string fifo = scratch_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The backend reads its job from a pipe that the test keeps open, as CUPS's filters do.
  Shell("sh -c 'cd / && env AUTH_UID=" + authUid_ +
        " DEVICE_URI=tvpdf29:/TVPDF29 PRINTER=Nimbra_Creator \"" + kBackend + "\" 9 " +
        user_.Account().name + " doc 1 \"\" < \"" + fifo + "\" 2> \"" + scratch_ / "err" +
        "\" & echo $! > \"" + scratch_ / "pid" + "\"; wait $!; echo $? > \"" + scratch_ / "rc" +
        "\"' &");
  // Opening for writing waits until the backend opens the read end; keeping the writer open means
  // the backend never sees end of input.
  int writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "%!PS\n", 5), 5);
  const std::string workArea = registry_.WorkArea(user_.Account().uid);
  // A file ending in "_printer.ps" in the work area shows that the backend has started spooling.
  ASSERT_TRUE(WaitUntil([&] { return !FilesEndingWith(workArea, "_printer.ps").empty(); }, 30));
  ASSERT_TRUE(WaitUntil([&] { return !ReadAll(scratch_ / "pid").empty(); }, 30));
  // SIGTERM is how CUPS cancels a running job.
  ASSERT_EQ(::kill(std::stoi(ReadAll(scratch_ / "pid")), SIGTERM), 0);
  EXPECT_TRUE(WaitUntil([&] { return !ReadAll(scratch_ / "rc").empty(); }, 30));
  ::close(writer);
  // The cancelled backend exits with 0.
  EXPECT_EQ(ReadAll(scratch_ / "rc"), "0\n") << ReadAll(scratch_ / "err");
  // The partial spool file is removed on cancellation.
  EXPECT_TRUE(FilesEndingWith(workArea, "_printer.ps").empty());
  EXPECT_FALSE(Exists(scratch_ / "record/done"));
}

}  // namespace
}  // namespace nimbra
