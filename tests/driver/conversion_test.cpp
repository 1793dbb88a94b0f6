// Whole print jobs through the real gui program and the real Ghostscript: the fixtures as CUPS
// delivers them, the output formats, and the ways a job can fail. PDFs are checked with poppler
// and qpdf.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "sandbox_support.h"

namespace nimbra {
namespace {

using test::ProgramResult;
using test::RunOptions;
using test::Sandbox;
using Settings = std::vector<std::pair<std::string, std::string>>;

// NIMBRA_TEST_DATA is a preprocessor macro naming the folder of test inputs; the result is that
// folder, a slash and the name, so Fixture("plain.ps") gives "<data folder>/plain.ps".
std::string Fixture(const std::string& name) { return std::string(NIMBRA_TEST_DATA) + "/" + name; }

// Reads the fixture's DSC comments to get the page count a job must produce. Only lines that begin
// with "%%Page:" count, so a "%%Pages: 2" header line is skipped because its seventh character is
// 's', not ':'.
int DscPageCount(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string line;
  int n = 0;
  while (std::getline(f, line)) n += line.rfind("%%Page:", 0) == 0;
  return n;
}

// Writes the printer's settings (never a dialog, a status file in the output folder) and runs
// gui on the PostScript file as the monitor would.
ProgramResult Convert(const Sandbox& sandbox, const std::string& postScriptFile,
                      const std::string& sessionId, Settings settings,
                      const RunOptions& options = {}) {
  // The settings arrive by value, so the caller's list is unchanged; these two entries are placed
  // before the test's own entries in the written list.
  settings.insert(settings.begin(), {{"showsettings", "never"},
                                     {"statusfile", sandbox.out + "/status.txt"}});
  sandbox.WriteSettings(settings);
  // Each item is its own argument, the shell-split form, with the session id naming the run's
  // files in the temporary folder.
  return test::RunGuiProgram({"ps=" + postScriptFile, "sessionid=" + sessionId,
                              "doc=Document", std::string("printer=") + test::kPrinter},
                             sandbox, options);
}

// Reads the file that Convert named in the "statusfile" setting.
std::string Status(const Sandbox& sandbox) {
  return test::ReadStatusFile(sandbox.out + "/status.txt");
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// substr from 0 never throws: a file shorter than n gives a shorter string, so a magic-number
// comparison fails instead of aborting.
std::string FileStart(const std::string& path, std::size_t n) {
  return test::ReadAll(path).substr(0, n);
}

// Four fixtures times two sets of document information give eight runs, each in a fresh Sandbox so
// no output or status file carries over.
TEST(Conversion, EachFixtureBecomesAPdfWithTheDocumentInformationOfTheSettings) {
  struct Info {
    const char* title;
    const char* author;
    const char* subject;
    const char* keywords;
  };
  // The first set is Cyrillic UTF-8; the second is full of parentheses and backslashes, which
  // PostScript and PDF strings treat specially, and it must come back unchanged.
  const std::vector<Info> infos = {
      {"Отчёт за квартал", "Иван Петров", "Тема: бюджет", "ключ, слово"},
      {R"(Q3 (draft) \ C:\temp\x [1] {2})", R"(A. (B) \ C)", "Sub (1)", R"(k1, (k2), \k3)"},
  };
  const std::vector<std::string> fixtures = {"testpage.ps", "plain.ps", "form_russian.ps",
                                             "two_pages.ps"};
  for (const auto& fixture : fixtures) {
    for (const auto& info : infos) {
      SCOPED_TRACE(fixture + " / " + info.title);
      Sandbox sandbox;
      const std::string pdf = sandbox.out + "/doc.pdf";
      ProgramResult r = Convert(sandbox, Fixture(fixture), "job1",
                                {{"output", pdf}, {"title", info.title},
                                 {"author", info.author}, {"subject", info.subject},
                                 {"keywords", info.keywords}});
      EXPECT_EQ(r.exitCode, 0) << r.stdErr;
      EXPECT_EQ(r.stdErr, "");
      // Turned into text to compare with pdfinfo's "Pages" field.
      const std::string pages = std::to_string(DscPageCount(Fixture(fixture)));
      EXPECT_EQ(test::PdfInfoField(pdf, "Pages"), pages);
      EXPECT_EQ(test::PdfInfoField(pdf, "Title"), info.title);
      EXPECT_EQ(test::PdfInfoField(pdf, "Author"), info.author);
      EXPECT_EQ(test::PdfInfoField(pdf, "Subject"), info.subject);
      EXPECT_EQ(test::PdfInfoField(pdf, "Keywords"), info.keywords);
      // qpdf's output is discarded and only its exit status is echoed, so "0\n" means the
      // structural check passed.
      EXPECT_EQ(test::CommandOutput("qpdf --check " + test::Quoted(pdf) + " >/dev/null 2>&1; echo $?"),
                "0\n");

      const std::string status = Status(sandbox);
      // A prefix test: the file must start with exactly these sections, in this order, with CRLF
      // line ends and two-space indents. The later [PDF Printer] section is only searched for.
      EXPECT_EQ(status.rfind("[Status]\r\n  Errors=0\r\n  PageCount=" + pages +
                                 "\r\n  FileCount=1\r\n\r\n[Files]\r\n  File1=" + pdf + "\r\n\r\n",
                             0),
                0u)
          << status;
      EXPECT_TRUE(Contains(status, "[PDF Printer]\r\n")) << status;
      EXPECT_TRUE(Contains(status, std::string("  title=") + info.title + "\r\n")) << status;
      // A successful run leaves nothing of its own in the temporary folder.
      EXPECT_FALSE(test::Exists(sandbox.LogFile("job1")));
      EXPECT_FALSE(test::Exists(sandbox.TempFolder() + "/job1_printer.pdf"));
    }
  }
  // The text of the document survives.
  Sandbox sandbox;
  const std::string pdf = sandbox.out + "/doc.pdf";
  Convert(sandbox, Fixture("two_pages.ps"), "job2", {{"output", pdf}});
  const std::string text = test::PdfText(pdf);
  EXPECT_TRUE(Contains(text, "First page")) << text;
  EXPECT_TRUE(Contains(text, "Second page")) << text;
}

// Titles as a document may carry them: a line break (which made the document information
// fail the job), a 1 MB title, and one that with ".pdf" is longer than a file name may be.
TEST(Conversion, AnyTitleGivesItsPdfWithTheTitleFittedToPdfAndFileName) {
  const std::string plain = test::ReadAll(Fixture("plain.ps"));
  const std::string titleLine = "%%Title: (notes.txt)";
  // A failed ASSERT stops here, before replace would be handed npos.
  ASSERT_NE(plain.find(titleLine), std::string::npos);
  const struct {
    const char* what;
    std::string dscTitle;
    std::string pdfTitle;
    std::string fileName;
  } cases[] = {
      {"line break", "(first\\nsecond\\r\\nthird)", "first second third", "first second third.pdf"},
      {"1 MB", "(" + std::string(1 << 20, 'A') + ")", std::string(16382, 'A'),
       std::string(251, 'A') + ".pdf"},
      {"253 bytes", "(" + std::string(253, 'B') + ")", std::string(253, 'B'),
       std::string(251, 'B') + ".pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox sandbox;
    std::string postScript = plain;
    postScript.replace(postScript.find(titleLine), titleLine.size(), "%%Title: " + c.dscTitle);
    const std::string input = sandbox.root + "/job.ps";
    std::ofstream(input, std::ios::binary) << postScript;
    // "<title>" in both settings makes the file name and the PDF title come from the document's
    // own DSC title.
    ProgramResult r = Convert(sandbox, input, "title1",
                              {{"output", sandbox.out + "/<title>.pdf"}, {"title", "<title>"}});
    EXPECT_EQ(r.exitCode, 0) << r.stdErr;
    EXPECT_EQ(r.stdErr, "");
    const std::string pdf = sandbox.out + "/" + c.fileName;
    // ASSERT so the Title check does not run against a missing file; the status file is printed to
    // show why.
    ASSERT_TRUE(test::Exists(pdf)) << test::ReadAll(sandbox.out + "/status.txt");
    EXPECT_EQ(test::PdfInfoField(pdf, "Title"), c.pdfTitle);
    EXPECT_EQ(Status(sandbox).rfind("[Status]\r\n  Errors=0\r\n", 0), 0u);
  }
}

TEST(Conversion, PdfVariants) {
  {
    SCOPED_TRACE("target=screen");
    Sandbox sandbox;
    const std::string pdf = sandbox.out + "/screen.pdf";
    // The value is given in mixed case, "Screen".
    ProgramResult r = Convert(sandbox, Fixture("testpage.ps"), "s", {{"output", pdf},
                                                                      {"target", "Screen"}});
    EXPECT_EQ(r.stdErr, "");
    EXPECT_EQ(test::PdfInfoField(pdf, "Pages"), "1");
    EXPECT_TRUE(Contains(Status(sandbox), "  Errors=0\r\n"));
  }
  {
    SCOPED_TRACE("pdfa=yes with Unicode and escaped information");
    Sandbox sandbox;
    const std::string pdf = sandbox.out + "/archive.pdf";
    ProgramResult r = Convert(sandbox, Fixture("form_russian.ps"), "a",
                              {{"output", pdf}, {"pdfa", "yes"}, {"title", "Архив (копия) \\ 1"},
                               {"author", "Мария"}});
    // Ghostscript announces on standard error when it gives up PDF/A.
    EXPECT_EQ(r.stdErr, "");
    EXPECT_EQ(test::PdfInfoField(pdf, "Title"), "Архив (копия) \\ 1");
    EXPECT_EQ(test::PdfInfoField(pdf, "Author"), "Мария");
    // -meta prints the XMP metadata, where the PDF/A identification and the title appear apart
    // from the Info dictionary.
    const std::string meta = test::CommandOutput("pdfinfo -meta " + test::Quoted(pdf));
    EXPECT_TRUE(Contains(meta, "pdfaid:part")) << meta;
    EXPECT_TRUE(Contains(meta, "Архив (копия)")) << meta;
  }
  {
    // Owner and user passwords with a permission value; the checks below read back the value and
    // two of the restrictions it sets.
    SCOPED_TRACE("owner and user password, permissions 61632");
    Sandbox sandbox;
    const std::string pdf = sandbox.out + "/secret.pdf";
    Convert(sandbox, Fixture("two_pages.ps"), "e",
            {{"output", pdf}, {"ownerpassword", "own er"}, {"userpassword", "user"},
             {"permissions", "61632"}, {"title", "Geheim"}});
    // Without a password the file does not open.
    EXPECT_EQ(test::PdfInfoField(pdf, "Pages"), "");
    // The owner password holds a blank, so it must pass through the quoting intact.
    EXPECT_EQ(test::PdfInfoField(pdf, "Pages", "own er"), "2");
    EXPECT_EQ(test::PdfInfoField(pdf, "Title", "own er"), "Geheim");
    // 2>&1 puts qpdf's error text into the same string, so a wrong password shows up in the
    // failure message.
    const std::string enc = test::CommandOutput("qpdf --show-encryption --password=user " +
                                                test::Quoted(pdf) + " 2>&1");
    EXPECT_TRUE(Contains(enc, "P = 61632")) << enc;
    EXPECT_TRUE(Contains(enc, "print high resolution: not allowed")) << enc;
    EXPECT_TRUE(Contains(enc, "extract for any purpose: not allowed")) << enc;
  }
}

TEST(Conversion, ImageOutput) {
  {
    SCOPED_TRACE("png16m, one file per page");
    Sandbox sandbox;
    // "<PageNo,3>" puts the page number padded to three digits in each name, giving doc-001.png
    // and doc-002.png; a low resolution keeps the images small.
    ProgramResult r = Convert(sandbox, Fixture("two_pages.ps"), "png",
                              {{"output", sandbox.out + "/doc-<PageNo,3>.png"},
                               {"device", "png16m"}, {"res", "30"}});
    EXPECT_EQ(r.stdErr, "");
    for (const char* name : {"/doc-001.png", "/doc-002.png"}) {
      // The eight-byte PNG signature.
      EXPECT_EQ(FileStart(sandbox.out + name, 8), "\x89PNG\r\n\x1a\n") << name;
    }
    // Two pages must give exactly two files, none extra.
    EXPECT_FALSE(test::Exists(sandbox.out + "/doc-003.png"));
    const std::string status = Status(sandbox);
    // The files are listed in page order, numbered File1 and File2.
    EXPECT_EQ(status.rfind("[Status]\r\n  Errors=0\r\n  PageCount=2\r\n  FileCount=2\r\n\r\n"
                           "[Files]\r\n  File1=" + sandbox.out + "/doc-001.png\r\n  File2=" +
                               sandbox.out + "/doc-002.png\r\n\r\n",
                           0),
              0u)
        << status;
  }
  struct Case {
    const char* device;
    const char* name;
    std::string magic;
  };
  // The JPEG start-of-image bytes and the little-endian TIFF header; the TIFF string is given a
  // length of 4 because it holds a NUL, at which a plain literal would end.
  const std::vector<Case> cases = {
      {"jpeg", "/doc.jpg", "\xff\xd8\xff"},
      {"tiffg4", "/doc.tif", std::string("II*\0", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    Sandbox sandbox;
    Convert(sandbox, Fixture("testpage.ps"), "img",
            {{"output", sandbox.out + c.name}, {"device", c.device}, {"res", "30"}});
    EXPECT_EQ(FileStart(sandbox.out + c.name, c.magic.size()), c.magic);
    const std::string status = Status(sandbox);
    EXPECT_TRUE(Contains(status, "  Errors=0\r\n  PageCount=1\r\n  FileCount=1\r\n")) << status;
    EXPECT_TRUE(Contains(status, "  File1=" + sandbox.out + c.name + "\r\n")) << status;
  }
}

// Follow-up programs that append one line to a file in the output folder each time they run.
Settings FollowUpPrograms(const Sandbox& sandbox) {
  // The expected lines below show %1 as the output path and %2 and %3 as the PageCount and
  // FileCount of the status file, e.g. "after 2 0" for two pages and no file delivered.
  return {{"runonerror", "echo error \"%1\" >> " + test::Quoted(sandbox.out + "/onerror.txt")},
          {"afterprintprogram", "echo after %2 %3 >> " + test::Quoted(sandbox.out + "/after.txt")},
          {"runonsuccess", "echo success >> " + test::Quoted(sandbox.out + "/onsuccess.txt")}};
}

// All four cases share one sandbox and differ in input, settings and run options.
TEST(Conversion, GhostscriptFailures) {
  Sandbox sandbox;
  const std::string broken = sandbox.out + "/broken.ps";
  // nosuchoperator is not a PostScript operator, so Ghostscript stops with an error after the page
  // has begun.
  std::ofstream(broken) << "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n"
                           "/Helvetica findfont 12 scalefont setfont 72 72 moveto\n"
                           "(before the fault) show\nnosuchoperator\nshowpage\n%%EOF\n";
  // Ghostscript is still busy after one second, and ends by itself soon after.
  const std::string slow = sandbox.out + "/slow.ps";
  // realtime counts milliseconds, so the loop spins about 2.5 seconds, longer than the one-second
  // timeout the case sets.
  std::ofstream(slow) << "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n"
                         "realtime 2500 add { dup realtime le { exit } if } loop pop\n"
                         "showpage\n%%EOF\n";
  const std::string empty = sandbox.out + "/empty.ps";
  // A zero-byte PostScript file, which draws no page.
  std::ofstream(empty).close();
  struct Case {
    const char* name;
    std::string postScript;
    Settings extra;
    RunOptions options;
    std::string error;
    std::string step;
  };
  // Named rather than written as {} in the table: GCC 12 otherwise warns (falsely) that the
  // environment map of a default RunOptions may be used uninitialised.
  const RunOptions defaults;
  RunOptions noGhostscript;
  // PATH names only a folder inside the sandbox, so Ghostscript cannot be found on it.
  noGhostscript.environment["PATH"] = sandbox.root + "/empty-path";
  const std::vector<Case> cases = {
      {"no Ghostscript", Fixture("two_pages.ps"), {}, noGhostscript,
       "Error 1005: Unable to locate Ghostscript installation.", "Run Ghost to create PDF file"},
      {"Ghostscript fails", broken, {}, defaults,
       "Error 1007: An error occured while running Ghostscript", "Run Ghost to create PDF file"},
      {"Ghostscript times out", slow, {{"ghostscripttimeout", "1"}}, defaults,
       "Error 1008: Ghostscript timed out", "Run Ghost to create PDF file"},
      {"empty job", empty, {}, defaults, "Error 1014: The print job has no pages: its document draws none.",
       "Run Ghost to create PDF file"},
  };
  // Gives each case its own session id, fail1 to fail4, so each keeps its own log file.
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sessionId = "fail" + std::to_string(++run);
    // The follow-up programs append, so the previous case's lines must be removed first, and so
    // must its status file.
    for (const char* f : {"/onerror.txt", "/after.txt", "/onsuccess.txt", "/status.txt"}) {
      std::filesystem::remove(sandbox.out + f);
    }
    Settings settings = FollowUpPrograms(sandbox);
    settings.emplace_back("output", sandbox.out + "/doc.pdf");
    settings.insert(settings.end(), c.extra.begin(), c.extra.end());
    // A failed job still ends with exit code 0; the failure shows in the message on standard error
    // and in the status file.
    ProgramResult r = Convert(sandbox, c.postScript, sessionId, settings, c.options);
    EXPECT_EQ(r.exitCode, 0);
    // The message names the error and the step.
    EXPECT_TRUE(Contains(r.stdErr, "Nimbra Creator [error]\nAn error occured.\n\n" + c.error))
        << r.stdErr;
    // The step name stands after a blank line, on a line of its own.
    EXPECT_TRUE(Contains(r.stdErr, "\n\n" + c.step + "\n")) << r.stdErr;
    EXPECT_FALSE(test::Exists(sandbox.out + "/doc.pdf"));
    const std::string status = Status(sandbox);
    // Errors=1 with no pages, no files and an empty [Files] section.
    EXPECT_EQ(status.rfind("[Status]\r\n  Errors=1\r\n  PageCount=0\r\n  FileCount=0\r\n\r\n"
                           "[Files]\r\n\r\n[PDF Printer]\r\n",
                           0),
              0u)
        << status;
    // The failed run keeps its log, with the handler's line.
    const std::string log = test::ReadAll(sandbox.LogFile(sessionId));
    EXPECT_TRUE(Contains(log, "Error handler. " + c.error)) << log;
    // The error programs ran exactly once each; the success program not at all.
    EXPECT_EQ(test::WaitForLines(sandbox.out + "/onerror.txt", 1), 1);
    EXPECT_EQ(test::WaitForLines(sandbox.out + "/after.txt", 1), 1);
    EXPECT_EQ(test::ReadAll(sandbox.out + "/onerror.txt"),
              "error " + sandbox.out + "/doc.pdf\n");
    // Zero pages and zero files, since Ghostscript produced nothing.
    EXPECT_EQ(test::ReadAll(sandbox.out + "/after.txt"), "after 0 0\n");
    EXPECT_FALSE(test::Exists(sandbox.out + "/onsuccess.txt"));
    // Only the 1007 case has a Ghostscript report of its own to check.
    if (c.error.find("1007") != std::string::npos) {
      // Ghostscript's own report is in the log and in the message.
      EXPECT_TRUE(Contains(log, "Ghostscript returned exit code")) << log;
      EXPECT_TRUE(Contains(log, "nosuchoperator")) << log;
      EXPECT_TRUE(Contains(r.stdErr, "nosuchoperator")) << r.stdErr;
    }
  }
}

// No other place is tried when the work area cannot be had: the job fails and says why.
TEST(Conversion, WithoutItsWorkAreaAJobFailsNamingTheCause) {
  Sandbox sandbox;
  RunOptions options;
  // The spool folder variable names a folder that does not exist, so the work area cannot be had.
  options.environment["NIMBRA_SPOOL_FOLDER"] = sandbox.root + "/no-spool";
  ProgramResult r = Convert(sandbox, Fixture("two_pages.ps"), "noarea",
                            {{"output", sandbox.out + "/doc.pdf"}}, options);
  EXPECT_EQ(r.exitCode, 0);
  // The message gives the user's numeric id and the missing folder.
  EXPECT_TRUE(Contains(r.stdErr, "No folder for temporary files could be found or created. The "
                                 "work area of user " + std::to_string(::getuid()) +
                                 " is not available. The folder " + sandbox.root +
                                 "/no-spool does not exist."))
      << r.stdErr;
  EXPECT_FALSE(test::Exists(sandbox.out + "/doc.pdf"));
  EXPECT_TRUE(Contains(Status(sandbox), "  Errors=1\r\n")) << Status(sandbox);
}

TEST(Conversion, DestinationFolderMissingFailsAtOnce) {
  Sandbox sandbox;
  Settings settings = FollowUpPrograms(sandbox);
  const std::string destination = sandbox.out + "/missing/doc.pdf";
  settings.emplace_back("output", destination);
  ProgramResult r = Convert(sandbox, Fixture("two_pages.ps"), "nofolder", settings);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(test::Exists(destination));
  const std::string status = Status(sandbox);
  // PageCount=2 because the conversion itself succeeded; the destination is listed as File1 though
  // FileCount is 0.
  EXPECT_EQ(status.rfind("[Status]\r\n  Errors=1\r\n  PageCount=2\r\n  FileCount=0\r\n\r\n"
                         "[Files]\r\n  File1=" + destination + "\r\n\r\n",
                         0),
            0u)
      << status;
  // The run's log stays and says why nothing was delivered; the copy was tried once (no
  // retries for a missing folder).
  const std::string log = test::ReadAll(sandbox.LogFile("nofolder"));
  EXPECT_TRUE(Contains(log, destination)) << log;
  EXPECT_EQ(test::WaitForLines(sandbox.out + "/onerror.txt", 1), 1);
  EXPECT_EQ(test::WaitForLines(sandbox.out + "/after.txt", 1), 1);
  // Two pages converted, no file delivered.
  EXPECT_EQ(test::ReadAll(sandbox.out + "/after.txt"), "after 2 0\n");
  EXPECT_FALSE(test::Exists(sandbox.out + "/onsuccess.txt"));
}

TEST(Conversion, UnwritableDestinationFailsAfterItsRetries) {
  Sandbox sandbox;
  RunOptions options;
  const std::string locked = sandbox.out + "/locked";
  // The job's user reads the spool file; the checkout's test data may be out of their reach.
  const std::string spool = sandbox.out + "/two_pages.ps";
  std::filesystem::copy_file(Fixture("two_pages.ps"), spool);
  // Permission bits do not stop root, so as root the job runs as "nobody", and the destination
  // folder stays root's.
  if (geteuid() == 0) {
    // Root writes anywhere: the job runs as an unprivileged user who owns everything of the
    // sandbox except the destination folder.
    auto nobody = test::NobodyUser();
    if (!nobody) GTEST_SKIP() << "no user 'nobody' to run the job as";
    sandbox.GiveTo(nobody->first, nobody->second);
    options.user = nobody;
    std::filesystem::create_directory(locked);
  } else {
    std::filesystem::create_directory(locked);
    // 0555 lets the folder be read and entered but not written.
    chmod(locked.c_str(), 0555);
  }
  Settings settings = FollowUpPrograms(sandbox);
  settings.emplace_back("output", locked + "/doc.pdf");
  settings.emplace_back("debug", "yes");  // keep the run's log to count the attempts
  ProgramResult r = Convert(sandbox, spool, "locked", settings, options);
  EXPECT_EQ(r.exitCode, 0) << r.stdErr;
  EXPECT_FALSE(test::Exists(locked + "/doc.pdf"));
  const std::string status = Status(sandbox);
  EXPECT_TRUE(Contains(status, "  Errors=1\r\n  PageCount=2\r\n  FileCount=0\r\n")) << status;
  // The run's log is in the work area of the user the job ran as.
  const std::string log = test::ReadAll(
      options.user ? sandbox.tmp + "/" + std::to_string(options.user->first) + "/locked_printer.log"
                   : sandbox.LogFile("locked"));
  std::size_t retries = 0;
  // Counts every occurrence of the retry line; searching on from at + 1 moves past each match.
  for (std::size_t at = log.find("Possible file lock"); at != std::string::npos;
       at = log.find("Possible file lock", at + 1)) {
    ++retries;
  }
  // Many attempts before giving up, unlike the missing folder, which is tried only once.
  EXPECT_GT(retries, 10u) << log;
  EXPECT_TRUE(Contains(log, "Error copying PDF to destination (")) << log;
  EXPECT_EQ(test::WaitForLines(sandbox.out + "/onerror.txt", 1), 1);
  EXPECT_EQ(test::WaitForLines(sandbox.out + "/after.txt", 1), 1);
}

}  // namespace
}  // namespace nimbra
