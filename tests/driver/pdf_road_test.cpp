// Jobs that arrive as PDF, through the real gui program and the real Ghostscript: the PDF is
// rendered as PDF, so what PostScript cannot carry survives (links and their targets, the
// bookmark tree, transparency as transparency), and every setting of the PostScript road takes
// effect on it. The source documents are made here with Ghostscript's pdfmarks and qpdf.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sandbox_support.h"
#include "tests/support/pdf/page_image.h"
#include "tests/support/pdf/pdf_structure.h"
#include "tests/support/pdf/structured_pdf.h"

namespace nimbra {
namespace {

using test::Page;
using test::PdfStructure;
using test::ProgramResult;
using test::ReadPdfStructure;
using test::Sandbox;
using Settings = std::vector<std::pair<std::string, std::string>>;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Convert puts three settings in front of the caller's: no settings dialog, no viewer, and a
// status file in the sandbox's output folder that Status reads back. The settings vector is taken
// by value, so this insertion never reaches the caller's list. The sessionId keeps the runs that
// share one sandbox apart, as in "job1" or "bad2" below.
ProgramResult Convert(const Sandbox& sandbox, const std::string& spoolFile, Settings settings,
                      const std::string& sessionId = "job") {
  settings.insert(settings.begin(), {{"showsettings", "never"}, {"showpdf", "no"},
                                     {"statusfile", sandbox.out + "/status.txt"}});
  sandbox.WriteSettings(settings);
  // The spool file goes in as the ps argument; doc=Document is what the <title> macro resolves to
  // in the first test.
  return test::RunGuiProgram({"ps=" + spoolFile, "sessionid=" + sessionId, "doc=Document",
                              std::string("printer=") + test::kPrinter},
                             sandbox);
}

std::string Status(const Sandbox& sandbox) {
  return test::ReadStatusFile(sandbox.out + "/status.txt");
}

// The application documents of these tests, in the sandbox's output folder.
std::string MakeApplicationPdf(const Sandbox& sandbox, const std::string& name) {
  // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions that
  // return void; a failed build still returns the path, and the caller's checks then fail on it.
  const std::string pdf = sandbox.out + "/" + name + ".pdf";
  EXPECT_TRUE(test::MakeStructuredPdf(pdf, name)) << pdf;
  return pdf;
}

void MakePdf(const std::string& program, const std::string& pdf) {
  // ASSERT here ends only MakePdf, not the calling test, so the test goes on and fails later on
  // the missing file.
  ASSERT_TRUE(test::MakePdfFromPostScript(program, pdf)) << pdf;
}

// "WxH" of each page as a viewer shows it (its rotation applied).
std::vector<std::string> ShownSizes(const std::string& pdf, const std::string& password = {}) {
  // "-f 1 -l 999" makes pdfinfo print a size line and a rot line for each page up to 999; the user
  // password is passed only when one is given.
  const std::string info = test::CommandOutput(
      "pdfinfo -f 1 -l 999 " + (password.empty() ? "" : "-upw " + test::Quoted(password) + " ") +
      test::Quoted(pdf));
  std::vector<std::string> sizes;
  const std::regex size(R"(Page +\d+ size: +([\d.]+) x ([\d.]+) pts)");
  const std::regex rotation(R"(Page +\d+ rot: +(\d+))");
  std::istringstream lines(info);
  std::string line, width, height;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, size)) {
      // Sizes are rounded to whole points, so 841.89 becomes "842" and 612.0 stays "612".
      width = std::to_string(static_cast<int>(std::stod(m[1]) + 0.5));
      height = std::to_string(static_cast<int>(std::stod(m[2]) + 0.5));
    } else if (std::regex_search(line, m, rotation)) {
      // A page's rot line follows its size line, so the pair is complete here. A rotation of 90 or
      // 270 swaps the two, so a 612 by 792 page with rot 90 gives "792x612"; a page with no rot
      // line adds nothing.
      const bool turned = std::stoi(m[1]) % 180 != 0;
      sizes.push_back(turned ? height + "x" + width : width + "x" + height);
    }
  }
  return sizes;
}

// Image lines of `pdfimages -list` (the two header lines left out).
int ImageCount(const std::string& pdf, const std::string& password = {}) {
  std::istringstream lines(test::CommandOutput(
      "pdfimages -list " + (password.empty() ? "" : "-upw " + test::Quoted(password) + " ") +
      test::Quoted(pdf)));
  int n = 0;
  // Every non-empty line counts; subtracting the two header lines leaves the images, and empty
  // output would give -2.
  for (std::string line; std::getline(lines, line);) n += line.empty() ? 0 : 1;
  return n - 2;
}

// Widths of the images `pdfimages -list` lists.
std::vector<int> ImageWidths(const std::string& pdf) {
  std::istringstream lines(test::CommandOutput("pdfimages -list " + test::Quoted(pdf)));
  std::vector<int> widths;
  std::string line;
  for (int n = 0; std::getline(lines, line); ++n) {
    std::istringstream fields(line);
    std::string page, number, type;
    int width = 0;
    // The first two lines are headers, skipped by index; the fourth column is the width, and a
    // line that does not parse that far adds nothing.
    if (n >= 2 && fields >> page >> number >> type >> width) widths.push_back(width);
  }
  return widths;
}

std::string PageText(const std::string& pdf, int page, const std::string& password = {}) {
  const std::string p = std::to_string(page);
  // The trailing "-" makes pdftotext write the single page's text to standard output instead of a
  // file.
  return test::CommandOutput("pdftotext -f " + p + " -l " + p + " " +
                             (password.empty() ? "" : "-upw " + test::Quoted(password) + " ") +
                             test::Quoted(pdf) + " -");
}

TEST(PdfRoad, LinksBookmarksTransparencyTextAndPagesSurviveAndTheJobsInformationWins) {
  Sandbox sandbox;
  // One source carries everything this test checks: links, bookmarks, a form field, transparency,
  // three page sizes and one image.
  const std::string source = MakeApplicationPdf(sandbox, "alpha");
  const PdfStructure before = ReadPdfStructure(source);
  ASSERT_TRUE(before.readable) << before.error;
  // The source is what the checks below need it to be.
  ASSERT_EQ(before.links, (std::vector<test::PdfLink>{{1, 3, ""}, {1, 0, "https://example.org/alpha"}}));
  ASSERT_EQ(before.bookmarks, (std::vector<test::PdfBookmark>{
                                  {"Contents alpha", 0, 1}, {"Letter page", 1, 2}, {"Wide page", 1, 3}}));
  ASSERT_EQ(before.fields, std::vector<std::string>{"name"});
  ASSERT_GT(before.transparentStates, 0);
  ASSERT_EQ(ShownSizes(source), (std::vector<std::string>{"595x842", "792x612", "1191x842"}));
  ASSERT_EQ(ImageCount(source), 1);

  const std::string pdf = sandbox.out + "/printed.pdf";
  // The job's own title and author are set so the info dictionary of the result must show these
  // values.
  const ProgramResult r = Convert(sandbox, source,
                                  {{"output", pdf}, {"title", "Job title"}, {"author", "Job author"}});
  EXPECT_EQ(r.exitCode, 0) << r.stdErr;
  // ASSERT, because every check below reads the printed file.
  ASSERT_TRUE(Contains(Status(sandbox), "Errors=0")) << Status(sandbox);
  EXPECT_TRUE(Contains(Status(sandbox), "PageCount=3")) << Status(sandbox);

  const PdfStructure after = ReadPdfStructure(pdf);
  ASSERT_TRUE(after.readable) << after.error;
  // Comparing whole vectors checks count, order, pages and targets at once.
  EXPECT_EQ(after.links, before.links);
  EXPECT_EQ(after.bookmarks, before.bookmarks);
  EXPECT_GT(after.transparentStates, 0);
  // No page became an image: the one image is the source's own.
  EXPECT_EQ(ImageCount(pdf), 1);
  // Comparing shown sizes, not media boxes, also checks that each page's rotation came through.
  EXPECT_EQ(ShownSizes(pdf), ShownSizes(source));
  EXPECT_TRUE(Contains(PageText(pdf, 1), "First page of alpha"));
  EXPECT_TRUE(Contains(PageText(pdf, 2), "Letter page of alpha"));
  EXPECT_TRUE(Contains(PageText(pdf, 3), "Wide page of alpha"));
  // The form field's value stays visible, as page content.
  EXPECT_TRUE(Contains(PageText(pdf, 1), "Filled value"));
  EXPECT_EQ(test::PdfInfoField(pdf, "Title"), "Job title");
  EXPECT_EQ(test::PdfInfoField(pdf, "Author"), "Job author");

  // Without DSC comments, the title macro names the job and the author macro its user.
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  // "Document" is the doc argument Convert passes; the macros are expanded in the output file
  // name.
  const std::string named = sandbox.out + "/Document by " + user->pw_name + ".pdf";
  EXPECT_EQ(Convert(sandbox, source, {{"output", sandbox.out + "/<title> by <author>.pdf"}},
                    "named").exitCode,
            0);
  EXPECT_TRUE(test::Exists(named)) << Status(sandbox);
}

TEST(PdfRoad, EachSettingTakesEffectOnAPdfJob) {
  // Used both in the settings and, captured by reference, in the encryption check.
  const std::string kPassword = "user-secret";
  struct Case {
    const char* name;
    Settings settings;
    // What shows that the setting took effect.
    std::function<void(const Sandbox&, const std::string& pdf)> check;
  };
  // All watermark settings are fixed except the layer, so the two stamp cases differ only in
  // "bottom" against "top".
  const auto stampSettings = [](const char* layer) {
    return Settings{{"watermarktext", "CONFIDENTIAL"}, {"watermarkcolor", "#FF0000"},
                    {"watermarkoutlinewidth", "0"},  {"watermarkfontsize", "60"},
                    {"watermarkrotation", "0"},      {"watermarklayer", layer}};
  };
  const std::vector<Case> cases = {
      {"stamp under the page: hidden under the band, seen on blank paper",
       stampSettings("bottom"),
       [](const Sandbox&, const std::string& pdf) {
         const Page first(pdf, 1);
         const Page second(pdf, 2);
         ASSERT_TRUE(first.Valid() && second.Valid());
         // Page one is expected to show no red in this rectangle when the stamp is under the page,
         // while the blank second page, checked over its whole shown size, shows some.
         EXPECT_EQ(first.RedIn(0, 355, 595, 485), 0);
         EXPECT_GT(second.RedIn(0, 0, 792, 612), 20);
         EXPECT_TRUE(Contains(PageText(pdf, 1), "First page of alpha"));
       }},
      {"stamp over the page: seen over the band",
       stampSettings("top"),
       [](const Sandbox&, const std::string& pdf) {
         const Page first(pdf, 1);
         ASSERT_TRUE(first.Valid());
         // The same rectangle of page one must now show red, the stamp being drawn above the page
         // content.
         EXPECT_GT(first.RedIn(0, 355, 595, 485), 20);
         // Once on each of the three pages, not more (no stamp on a page that is not emitted).
         const std::string text = test::PdfText(pdf);
         int n = 0;
         for (std::size_t at = text.find("CONFIDENTIAL"); at != std::string::npos;
              at = text.find("CONFIDENTIAL", at + 1)) {
           ++n;
         }
         EXPECT_EQ(n, 3) << text;
       }},
      {"encryption with permissions",
       {{"ownerpassword", "owner-secret"}, {"userpassword", kPassword}, {"keylength", "128"},
        {"permissions", "-3904"}},
       [&kPassword](const Sandbox&, const std::string& pdf) {
         // qpdf exits with 0 when the file is encrypted; "echo $?" turns that exit status into the
         // output compared here.
         EXPECT_EQ(test::CommandOutput("qpdf --is-encrypted " + test::Quoted(pdf) + "; echo $?"), "0\n");
         // Without a password pdfinfo cannot open the file, so the field is empty; with the owner
         // password it reports the three pages.
         EXPECT_EQ(test::PdfInfoField(pdf, "Pages"), "");
         EXPECT_EQ(test::PdfInfoField(pdf, "Pages", "owner-secret"), "3");
         // The user password opens the structure too, and links and bookmarks are still all there.
         const PdfStructure s = ReadPdfStructure(pdf, kPassword);
         EXPECT_EQ(s.links.size(), 2u) << s.error;
         EXPECT_EQ(s.bookmarks.size(), 3u);
         // The permissions value given above is checked through qpdf's report of what the file
         // allows.
         EXPECT_TRUE(Contains(test::CommandOutput("qpdf --password=" + kPassword +
                                                  " --show-encryption " + test::Quoted(pdf)),
                              "print low resolution: not allowed"));
       }},
      // (Ghostscript 10.0 leaves the link annotations out of PDF/A: docs/print-road.md.)
      {"PDF/A: declared, the title and bookmarks kept, the transparency flattened as PDF/A-1 wants",
       {{"pdfa", "yes"}, {"title", "Archiv Übersicht"}},
       [](const Sandbox&, const std::string& pdf) {
         // The declaration is looked for in the raw bytes of the file's metadata.
         EXPECT_TRUE(Contains(test::ReadAll(pdf), "pdfaid:part")) << "no PDF/A declaration";
         // The title has a non-ASCII letter, so the check also covers its encoding.
         EXPECT_EQ(test::PdfInfoField(pdf, "Title"), "Archiv Übersicht");
         const PdfStructure s = ReadPdfStructure(pdf);
         // No transparent graphics states are left, since PDF/A-1 does not allow them.
         EXPECT_EQ(s.transparentStates, 0);
         EXPECT_EQ(s.bookmarks.size(), 3u);
       }},
      {"quality preset: screen resolution images",
       {{"target", "screen"}},
       [](const Sandbox&, const std::string& pdf) {
         const std::vector<int> widths = ImageWidths(pdf);
         // The source's one image is still the only one; the screen preset must leave it under 300
         // pixels wide.
         ASSERT_EQ(widths.size(), 1u);
         EXPECT_LT(widths[0], 300);
       }},
      {"background on the first page",
       {{"superimpose", "LETTERHEAD<1>"}},
       [](const Sandbox&, const std::string& pdf) {
         const Page first(pdf, 1);
         const Page third(pdf, 3);
         ASSERT_TRUE(first.Valid() && third.Valid());
         // The letterhead's red band covers y 772 to 842 (0 772 595 70 rectfill), so the rectangle
         // from 780 to 836 lies inside it on page one; "<1>" limits it to the first page, so page
         // three has no red.
         EXPECT_GT(first.RedIn(0, 780, 595, 836), 300);
         EXPECT_EQ(third.RedIn(0, 0, 1191, 842), 0);
         EXPECT_TRUE(Contains(PageText(pdf, 1), "First page of alpha"));
       }},
      {"appended to an existing PDF: the links go to their pages there",
       {{"mergefile", "EXISTING"}, {"mergeposition", "bottom"}},
       [](const Sandbox&, const std::string& pdf) {
         // One page of the existing file plus the three of the job.
         EXPECT_EQ(test::PdfInfoField(pdf, "Pages"), "4");
         const PdfStructure s = ReadPdfStructure(pdf);
         // The links moved from page 1 to 2 and their target from 3 to 4: the existing page stands
         // first, and the link annotations were remapped to the new page numbers.
         EXPECT_EQ(s.links, (std::vector<test::PdfLink>{{2, 4, ""}, {2, 0, "https://example.org/alpha"}}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sandbox for each case keeps outputs, status files and settings of the cases apart.
    Sandbox sandbox;
    const std::string source = MakeApplicationPdf(sandbox, "alpha");
    const std::string letterhead = sandbox.out + "/letterhead.pdf";
    // A one-page red band at the top of an A4-sized page, used by the background case.
    MakePdf("%!PS\n<< /PageSize [595 842] >> setpagedevice\n"
            "1 0 0 setrgbcolor 0 772 595 70 rectfill showpage\n", letterhead);
    const std::string existing = sandbox.out + "/existing.pdf";
    MakePdf("%!PS\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (Existing) show showpage\n",
            existing);
    const std::string pdf = sandbox.out + "/printed.pdf";
    Settings settings = {{"output", pdf}};
    // The placeholders stand for files whose paths depend on this case's sandbox; the structured
    // binding copies, so the value can be changed here.
    for (auto [key, value] : c.settings) {
      if (value == "LETTERHEAD<1>") value = letterhead + "<1>";
      if (value == "EXISTING") value = existing;
      settings.emplace_back(key, value);
    }
    const ProgramResult r = Convert(sandbox, source, settings);
    EXPECT_EQ(r.exitCode, 0) << r.stdErr;
    // ASSERT, because the case's check opens the printed file.
    ASSERT_TRUE(Contains(Status(sandbox), "Errors=0")) << Status(sandbox);
    ASSERT_TRUE(test::Exists(pdf));
    c.check(sandbox, pdf);
  }
}

TEST(PdfRoad, ImagesAFilePerPageWithTheCountOfThePdf) {
  Sandbox sandbox;
  const std::string source = MakeApplicationPdf(sandbox, "alpha");
  const ProgramResult r = Convert(
      sandbox, source, {{"device", "png16m"}, {"output", sandbox.out + "/page-<pageno,2>.png"}});
  EXPECT_EQ(r.exitCode, 0) << r.stdErr;
  const std::string status = Status(sandbox);
  EXPECT_TRUE(Contains(status, "PageCount=3")) << status;
  // FileCount must match PageCount: one image file per page.
  EXPECT_TRUE(Contains(status, "FileCount=3")) << status;
  for (const char* name : {"page-01.png", "page-02.png", "page-03.png"}) {
    // A PNG file begins with one byte followed by the letters "PNG", so bytes 1 to 3 identify the
    // format.
    EXPECT_EQ(test::ReadAll(sandbox.out + "/" + name).substr(1, 3), "PNG") << name;
  }
}

// What CUPS hands the backend for a job of several documents: their filter outputs one after
// the other in one stream.
TEST(PdfRoad, AJobOfSeveralDocumentsGivesOnePdfWithAllPagesInOrder) {
  Sandbox sandbox;
  const std::string alpha = MakeApplicationPdf(sandbox, "alpha");
  const std::string beta = MakeApplicationPdf(sandbox, "beta");
  // A one-page PostScript document with DSC comments, put before or after a PDF in the same
  // stream.
  const std::string postScript =
      "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n"
      "/Helvetica findfont 18 scalefont setfont 72 700 moveto (PostScript page) show showpage\n"
      "%%EOF\n";
  const struct {
    const char* name;
    std::string stream;
    std::vector<std::string> pageTexts;
    std::vector<test::PdfLink> links;
  } cases[] = {
      {"two PDFs", test::ReadAll(alpha) + test::ReadAll(beta),
       {"First page of alpha", "Letter page of alpha", "Wide page of alpha", "First page of beta",
        "Letter page of beta", "Wide page of beta"},
       {{1, 3, ""}, {1, 0, "https://example.org/alpha"}, {4, 6, ""}, {4, 0, "https://example.org/beta"}}},
      {"a PDF and PostScript", test::ReadAll(alpha) + postScript,
       {"First page of alpha", "Letter page of alpha", "Wide page of alpha", "PostScript page"},
       {{1, 3, ""}, {1, 0, "https://example.org/alpha"}}},
      {"PostScript and a PDF", postScript + test::ReadAll(beta),
       {"PostScript page", "First page of beta", "Letter page of beta", "Wide page of beta"},
       {{2, 4, ""}, {2, 0, "https://example.org/beta"}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own spool file and session id, so the temporary files named after the
    // session can be checked per case.
    const std::string spool = sandbox.out + "/job" + std::to_string(++n) + "_printer.ps";
    // Binary mode keeps the PDF bytes as they are.
    std::ofstream(spool, std::ios::binary) << c.stream;
    const std::string pdf = sandbox.out + "/joined" + std::to_string(n) + ".pdf";
    const ProgramResult r = Convert(sandbox, spool, {{"output", pdf}, {"title", "Joined"}},
                                    "job" + std::to_string(n));
    EXPECT_EQ(r.exitCode, 0) << r.stdErr;
    ASSERT_TRUE(Contains(Status(sandbox), "Errors=0")) << Status(sandbox);
    // The page count in the status must match the number of pages in the joined result.
    EXPECT_TRUE(Contains(Status(sandbox), "PageCount=" + std::to_string(c.pageTexts.size())));
    ASSERT_EQ(test::PdfInfoField(pdf, "Pages"), std::to_string(c.pageTexts.size()));
    for (std::size_t page = 0; page < c.pageTexts.size(); ++page) {
      EXPECT_TRUE(Contains(PageText(pdf, static_cast<int>(page) + 1), c.pageTexts[page])) << page + 1;
    }
    EXPECT_EQ(ReadPdfStructure(pdf).links, c.links);
    EXPECT_EQ(test::PdfInfoField(pdf, "Title"), "Joined");
    // The documents cut out of the stream are temporary files of the run.
    EXPECT_FALSE(test::Exists(sandbox.TempFolder() + "/job" + std::to_string(n) + "_document_1"));
  }
}

TEST(PdfRoad, APdfThatCannotBeReadOrHasTooManyPagesEndsWithAClearError) {
  Sandbox sandbox;
  const std::string locked = sandbox.out + "/locked.pdf";
  // qpdf's --encrypt takes the user password, the owner password and the key length, here 256.
  test::CommandOutput("qpdf --encrypt secret secret 256 -- " +
                      test::Quoted(MakeApplicationPdf(sandbox, "alpha")) + " " + test::Quoted(locked));
  ASSERT_TRUE(test::Exists(locked));
  const struct {
    const char* name;
    std::string content;
    std::string message;
  } cases[] = {
      {"not a PDF after its header", "%PDF-1.7\nnothing of a PDF follows\n",
       "Error 1016: The printed PDF cannot be read: "},
      {"cut off after a few bytes", "%PDF-1.4\n1 0 obj\n<<",
       "Error 1016: The printed PDF cannot be read: "},
      {"protected by a password", test::ReadAll(locked),
       "Error 1016: The printed PDF is protected by a password and cannot be read."},
      // A page tree that declares more pages than a job may have (a bomb need not hold them).
      {"more pages than a job may have",
       "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
       "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 40000 >>\nendobj\n"
       "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>\nendobj\n"
       "trailer\n<< /Root 1 0 R >>\n%%EOF\n",
       "Error 6: Overflow: a job has at most 32767 pages."},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string spool = sandbox.out + "/bad" + std::to_string(++n) + "_printer.ps";
    std::ofstream(spool, std::ios::binary) << c.content;
    const std::string pdf = sandbox.out + "/bad" + std::to_string(n) + ".pdf";
    const ProgramResult r = Convert(sandbox, spool, {{"output", pdf}}, "bad" + std::to_string(n));
    // The run ends with exit code 0 even though the job failed; the failure shows in standard
    // error and as Errors=1 in the status.
    EXPECT_EQ(r.exitCode, 0);
    // The message names the error and the step; no Ghostscript run was started for it.
    EXPECT_TRUE(Contains(r.stdErr, c.message)) << r.stdErr;
    // After a blank line the message names the step that failed.
    EXPECT_TRUE(Contains(r.stdErr, "\n\nRead the documents of the job\n")) << r.stdErr;
    EXPECT_TRUE(Contains(Status(sandbox), "Errors=1")) << Status(sandbox);
    // A failed job leaves no output file behind.
    EXPECT_FALSE(test::Exists(pdf));
  }
}

}  // namespace
}  // namespace nimbra
