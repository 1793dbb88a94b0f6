// What applications print arrives intact: documents as desktop applications make them (embedded
// TrueType fonts with Latin, Cyrillic and CJK text, vector drawing, a photo, transparency, a
// form field, A4, Letter, A3 landscape and mixed page sizes), a plain text file and PostScript,
// printed with lp through a CUPS spooler of the test's own to the queue as the installation
// makes it (its printer description and filter): fonts stay fonts, every page keeps its size and
// orientation, the text is the source's, and the PDF gets the user's usual file mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/user_account.h"
#include "platform/process.h"
#include "tests/monitor/cups_fixture_support.h"
#include "tests/support/pdf/page_image.h"
#include "tests/support/pdf/pdf_structure.h"
#include "tests/support/pdf/structured_pdf.h"

namespace nimbra {
namespace {

using namespace test;
using test::Page;

const std::string kMakePdfs = std::string(NIMBRA_BINARY_DIR) + "/tests/tools/make_application_pdfs";
constexpr int kJobSeconds = 240;

// The font types pdffonts lists, one entry per font ("CID TrueType", "Type 3", ...).
std::vector<std::string> FontTypes(const std::string& pdf) {
  const std::string table = ShellOutput("pdffonts " + ShellQuote(pdf) + " 2>/dev/null");
  std::vector<std::string> types;
  const std::regex type("(CID TrueType|CID Type 0C?|TrueType|Type 1C?|Type 3)( \\(OT\\))? ");
  std::istringstream lines(table);
  std::string line;
  std::smatch m;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n >= 2 && std::regex_search(line, m, type)) types.push_back(m[1]);
  }
  return types;
}

int Count(const std::vector<std::string>& list, const std::string& item) {
  return static_cast<int>(std::count(list.begin(), list.end(), item));
}

// The text lines of a PDF (pdftotext), blanks collapsed, empty lines dropped, sorted: the
// order in which pdftotext meets separate blocks of a page is not part of the text.
std::vector<std::string> TextLines(const std::string& pdf) {
  std::istringstream lines(ShellOutput("pdftotext " + ShellQuote(pdf) + " - 2>/dev/null"));
  std::vector<std::string> result;
  std::string line;
  while (std::getline(lines, line)) {
    std::string collapsed;
    std::istringstream words(line);
    for (std::string word; words >> word;) collapsed += (collapsed.empty() ? "" : " ") + word;
    if (!collapsed.empty()) result.push_back(collapsed);
  }
  std::sort(result.begin(), result.end());
  return result;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class ApplicationPrintTest : public PrivateCupsTest {
 protected:
  // The test is built together with gui.
  ApplicationPrintTest() : PrivateCupsTest(MissingGui::kFails) {}

  void SetUp() override {
    PrivateCupsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(Exists(kMakePdfs)) << kMakePdfs;
    ::mkdir(Documents().c_str(), 0755);
    ASSERT_EQ(Shell(ShellQuote(kMakePdfs) + " " + ShellQuote(Documents()) + " 2>&1"), 0);
    Shell("chmod 0644 " + ShellQuote(Documents()) + "/*");
    ASSERT_NO_FATAL_FAILURE(StartCups());
    user_ = std::make_unique<TestUser>("app-print");
    ASSERT_TRUE(user_->Ok());
    WriteUserSettings(user_->Account().home, user_->Account().uid, user_->Account().gid);
  }
  void TearDown() override {
    cups_.reset();
    user_.reset();
  }

  std::string Documents() const { return scratch_ / "documents"; }
  std::string Pdf(const std::string& title) const {
    return user_->Account().home + "/out/" + title + ".pdf";
  }
  // Prints and waits for the finished PDF; its path, or "" (with the reason reported).
  std::string PrintAndWait(const std::string& title, const std::string& file) {
    std::remove((user_->Account().home + "/status.ini").c_str());
    const int job = cups_->Print(user_->Account().name, title, file);
    EXPECT_GT(job, 0) << title;
    if (job <= 0 || !WaitForDelivery(title)) return "";
    return Pdf(title);
  }
  // The same with lp options (a page range, more files before `file`).
  std::string PrintAndWait(const std::string& title, const std::string& file,
                           const std::string& options) {
    std::remove((user_->Account().home + "/status.ini").c_str());
    const int job = cups_->PrintOn("Nimbra_Creator", user_->Account().name, title, file, options);
    EXPECT_GT(job, 0) << title;
    if (job <= 0 || !WaitForDelivery(title)) return "";
    return Pdf(title);
  }
  // The user's settings with these lines added.
  void UseSettings(const std::string& extra) {
    WriteUserSettings(user_->Account().home, user_->Account().uid, user_->Account().gid, extra);
  }
  // The status file names the document once it has been delivered.
  bool WaitForDelivery(const std::string& title) {
    const std::string status = user_->Account().home + "/status.ini";
    const bool done =
        WaitUntil([&] { return ReadStatusFile(status).find(title + ".pdf") != std::string::npos; },
                  kJobSeconds);
    EXPECT_TRUE(done) << title << "\n" << cups_->ErrorLog();
    return done;
  }

  std::unique_ptr<TestUser> user_;
};

TEST_F(ApplicationPrintTest, ApplicationPdfsKeepTheirFontsPageSizesAndText) {
  struct Case {
    const char* document;
    std::vector<std::string> sizes;
  };
  const Case cases[] = {
      {"text", {"595x842", "595x842"}},
      {"letter", {"612x792"}},
      {"drawing", {"1191x842"}},
      {"mixed", {"595x842", "612x792", "1191x842", "420x595"}},
      {"photo", {"595x842"}},
      {"transparency", {"595x842"}},
      {"form", {"595x842"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const std::string source = Documents() + "/" + c.document + ".pdf";
    // The source itself, as the application made it.
    ASSERT_EQ(ShownPageSizes(source), c.sizes);
    const std::vector<std::string> sourceFonts = FontTypes(source);
    ASSERT_FALSE(sourceFonts.empty());
    ASSERT_EQ(Count(sourceFonts, "Type 3"), 0);

    const std::string pdf = PrintAndWait(std::string("Printed ") + c.document, source);
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(ShownPageSizes(pdf), c.sizes);
    const std::vector<std::string> fonts = FontTypes(pdf);
    EXPECT_EQ(Count(fonts, "Type 3"), 0) << ShellOutput("pdffonts " + ShellQuote(pdf));
    // Every font of the source is still there as a font (subsets may be split, not merged).
    EXPECT_GE(fonts.size(), sourceFonts.size()) << ShellOutput("pdffonts " + ShellQuote(pdf));
    EXPECT_EQ(TextLines(pdf), TextLines(source));
  }
}

TEST_F(ApplicationPrintTest, PlainTextFileBecomesSearchableTextOnTheDefaultPaper) {
  const std::string lines[] = {"Meeting notes, 3 March", "- budget: 12 500 EUR (approved)",
                               "Съешь же ещё этих мягких французских булок."};
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  const std::string notes = scratch_ / "notes.txt";
  WriteAll(notes, text);
  ::chmod(notes.c_str(), 0644);

  const std::string pdf = PrintAndWait("Notes", notes);
  ASSERT_FALSE(pdf.empty());
  // The queue's default paper (A4 in the test's queue).
  EXPECT_EQ(ShownPageSizes(pdf), std::vector<std::string>{"595x842"});
  EXPECT_EQ(Count(FontTypes(pdf), "Type 3"), 0) << ShellOutput("pdffonts " + ShellQuote(pdf));
  const std::vector<std::string> extracted = TextLines(pdf);
  for (const std::string& line : lines) {
    EXPECT_EQ(Count(extracted, line), 1) << line;
  }
}

TEST_F(ApplicationPrintTest, PostScriptFromAnApplicationKeepsItsPagesAndText) {
  // Letter pages set up by the document itself, with a standard font.
  const std::string ps = scratch_ / "letter.ps";
  WriteAll(ps,
           "%!PS-Adobe-3.0\n%%Pages: 2\n%%DocumentMedia: Letter 612 792 0 () ()\n"
           "%%EndComments\n%%BeginSetup\n<< /PageSize [612 792] >> setpagedevice\n%%EndSetup\n"
           "%%Page: 1 1\n/Helvetica findfont 14 scalefont setfont\n"
           "72 700 moveto (First page of a PostScript letter) show showpage\n"
           "%%Page: 2 2\n/Helvetica findfont 14 scalefont setfont\n"
           "72 700 moveto (Second page, same size) show showpage\n%%EOF\n");
  ::chmod(ps.c_str(), 0644);

  const std::string pdf = PrintAndWait("PostScript letter", ps);
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(ShownPageSizes(pdf), (std::vector<std::string>{"612x792", "612x792"}));
  EXPECT_EQ(TextLines(pdf), (std::vector<std::string>{"First page of a PostScript letter",
                                                      "Second page, same size"}));
}

TEST_F(ApplicationPrintTest, DeliveredPdfHasTheUsersModeAndAReplacedOneKeepsItsOwn) {
  const std::string source = Documents() + "/letter.pdf";
  const std::string pdf = PrintAndWait("Mode", source);
  ASSERT_FALSE(pdf.empty());
  // What the user's own programs would give a new file (cupsd runs its backends with 077).
  EXPECT_EQ(ModeOf(pdf), 0666 & ~LoginUmask()) << std::oct << ModeOf(pdf);

  ASSERT_EQ(::chmod(pdf.c_str(), 0640), 0);
  ASSERT_FALSE(PrintAndWait("Mode", source).empty());
  EXPECT_EQ(ModeOf(pdf), 0640u) << std::oct << ModeOf(pdf);
}

// Image lines of `pdfimages -list` (its two header lines left out).
int ImageCount(const std::string& pdf, const std::string& ownerPassword = {}) {
  std::istringstream lines(
      ShellOutput("pdfimages -list " +
                  (ownerPassword.empty() ? "" : "-opw " + ShellQuote(ownerPassword) + " ") +
                  ShellQuote(pdf) + " 2>/dev/null"));
  int n = 0;
  for (std::string line; std::getline(lines, line);) n += line.empty() ? 0 : 1;
  return n - 2;
}

std::string PageText(const std::string& pdf, int page) {
  const std::string p = std::to_string(page);
  return ShellOutput("pdftotext -f " + p + " -l " + p + " " + ShellQuote(pdf) + " - 2>/dev/null");
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A PDF as applications print it, with what PostScript cannot carry: it reaches the PDF as PDF.
TEST_F(ApplicationPrintTest, PdfKeepsLinksBookmarksAndTransparencyAndEachSettingTakesEffect) {
  const std::string source = Documents() + "/structured.pdf";
  ASSERT_TRUE(MakeStructuredPdf(source, "alpha"));
  const PdfStructure before = ReadPdfStructure(source);
  ASSERT_TRUE(before.readable) << before.error;
  ASSERT_EQ(before.links.size(), 2u);
  ASSERT_EQ(before.bookmarks.size(), 3u);
  ASSERT_GT(before.transparentStates, 0);
  const std::vector<std::string> shownSizes = {"595x842", "792x612", "1191x842"};
  ASSERT_EQ(ShownPageSizes(source), shownSizes);

  struct Case {
    const char* name;
    std::string settings;
    std::string lpOptions;
    std::function<void(const std::string& pdf)> check;
  };
  const std::vector<Case> cases = {
      {"as printed", "", "",
       [&](const std::string& pdf) {
         const PdfStructure after = ReadPdfStructure(pdf);
         EXPECT_EQ(after.links, before.links);
         EXPECT_EQ(after.bookmarks, before.bookmarks);
         EXPECT_GT(after.transparentStates, 0);
         // No new image: the one of the source, no page turned into a picture.
         EXPECT_EQ(ImageCount(pdf), 1);
         EXPECT_EQ(ShownPageSizes(pdf), shownSizes);
         EXPECT_EQ(Count(FontTypes(pdf), "Type 3"), 0);
         EXPECT_TRUE(Contains(PageText(pdf, 1), "First page of alpha"));
         EXPECT_TRUE(Contains(PageText(pdf, 3), "Wide page of alpha"));
         // The job's title wins over the document's own.
         EXPECT_EQ(PdfTitle(pdf), "as printed");
       }},
      {"pages 1 and 3", "", "-P 1,3",
       [&](const std::string& pdf) {
         EXPECT_EQ(PdfPages(pdf), 2);
         EXPECT_TRUE(Contains(PageText(pdf, 2), "Wide page of alpha"));
         // The link to the third page goes to it where it is now.
         EXPECT_EQ(ReadPdfStructure(pdf).links,
                   (std::vector<PdfLink>{{1, 2, ""}, {1, 0, "https://example.org/alpha"}}));
       }},
      {"stamp under the page, encrypted",
       "watermarktext=CONFIDENTIAL\r\nwatermarkcolor=#FF0000\r\nwatermarkoutlinewidth=0\r\n"
       "watermarkfontsize=60\r\nwatermarkrotation=0\r\nwatermarklayer=bottom\r\n"
       "ownerpassword=owner-secret\r\nkeylength=128\r\n",
       "",
       [&](const std::string& pdf) {
         EXPECT_EQ(ShellOutput("qpdf --is-encrypted " + ShellQuote(pdf) + "; echo $?"), "0\n");
         // Hidden under the band, seen on the blank page.
         const Page first(pdf, 1);
         const Page second(pdf, 2);
         ASSERT_TRUE(first.Valid() && second.Valid());
         EXPECT_EQ(first.RedIn(0, 355, 595, 485), 0);
         EXPECT_GT(second.RedIn(0, 0, 792, 612), 20);
         const PdfStructure after = ReadPdfStructure(pdf, "owner-secret");
         EXPECT_EQ(after.links, before.links) << after.error;
         EXPECT_GT(after.transparentStates, 0);
       }},
      {"Archive", "pdfa=yes\r\n", "",
       [&](const std::string& pdf) {
         EXPECT_TRUE(Contains(ShellOutput("pdfinfo -meta " + ShellQuote(pdf)), "pdfaid:part"));
         const PdfStructure after = ReadPdfStructure(pdf);
         EXPECT_EQ(after.bookmarks, before.bookmarks);
         EXPECT_EQ(after.transparentStates, 0);  // PDF/A-1 has no transparency
         EXPECT_EQ(PdfTitle(pdf), "Archive");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseSettings(c.settings);
    const std::string pdf = PrintAndWait(c.name, source, c.lpOptions);
    ASSERT_FALSE(pdf.empty());
    c.check(pdf);
  }
}

// CUPS runs the queue's filters once per document of a job and hands the backend their outputs
// one after the other; the PDF has every page, in order.
TEST_F(ApplicationPrintTest, AJobOfSeveralDocumentsGivesOnePdfWithAllPagesInOrder) {
  const std::string alpha = Documents() + "/alpha.pdf";
  const std::string beta = Documents() + "/beta.pdf";
  ASSERT_TRUE(MakeStructuredPdf(alpha, "alpha"));
  ASSERT_TRUE(MakeStructuredPdf(beta, "beta"));
  const std::string ps = scratch_ / "closing.ps";
  WriteAll(ps,
           "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n"
           "/Helvetica findfont 14 scalefont setfont 72 700 moveto (Closing PostScript page) show\n"
           "showpage\n%%EOF\n");
  ::chmod(ps.c_str(), 0644);
  const struct {
    const char* title;
    std::string first, second;
    std::vector<std::string> pages;
    std::vector<PdfLink> links;
  } cases[] = {
      {"Two PDFs", alpha, beta,
       {"First page of alpha", "Letter page of alpha", "Wide page of alpha", "First page of beta",
        "Letter page of beta", "Wide page of beta"},
       {{1, 3, ""}, {1, 0, "https://example.org/alpha"}, {4, 6, ""}, {4, 0, "https://example.org/beta"}}},
      {"PDF and PostScript", alpha, ps,
       {"First page of alpha", "Letter page of alpha", "Wide page of alpha", "Closing PostScript page"},
       {{1, 3, ""}, {1, 0, "https://example.org/alpha"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string pdf = PrintAndWait(c.title, c.second, ShellQuote(c.first));
    ASSERT_FALSE(pdf.empty());
    ASSERT_EQ(PdfPages(pdf), static_cast<int>(c.pages.size()));
    for (std::size_t page = 0; page < c.pages.size(); ++page) {
      EXPECT_TRUE(Contains(PageText(pdf, static_cast<int>(page) + 1), c.pages[page])) << page + 1;
    }
    EXPECT_EQ(ReadPdfStructure(pdf).links, c.links);
  }
}

}  // namespace
}  // namespace nimbra
