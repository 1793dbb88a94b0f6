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
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/user_account.h"
#include "tests/monitor/cups_support.h"
#include "tests/monitor/monitor_support.h"

namespace nimbra {
namespace {

using namespace test;

const std::string kBackend = std::string(NIMBRA_BINARY_DIR) + "/monitor/backend/tvpdf29";
const std::string kGui = std::string(NIMBRA_BINARY_DIR) + "/gui/ui/gui";
const std::string kMakePdfs = std::string(NIMBRA_BINARY_DIR) + "/tests/tools/make_application_pdfs";
constexpr int kJobSeconds = 240;

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The font types pdffonts lists, one entry per font ("CID TrueType", "Type 3", ...).
std::vector<std::string> FontTypes(const std::string& pdf) {
  const std::string table = ShellOutput("pdffonts " + Quote(pdf) + " 2>/dev/null");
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
  std::istringstream lines(ShellOutput("pdftotext " + Quote(pdf) + " - 2>/dev/null"));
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

class ApplicationPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsRoot()) GTEST_SKIP() << "the backend runs as root under cupsd; the test needs root";
    if (!Exists("/usr/sbin/cupsd")) GTEST_SKIP() << "cupsd is not installed";
    ASSERT_TRUE(Exists(kGui)) << kGui;
    ASSERT_TRUE(Exists(kMakePdfs)) << kMakePdfs;
    ASSERT_TRUE(InstallGui(scratch_ / "app"));
    registry_.SetPorts({"TVPDF29"});
    registry_.SetAppFolder(scratch_ / "app");
    ::chmod((scratch_ / "registry.reg").c_str(), 0644);
    ::mkdir(Documents().c_str(), 0755);
    ASSERT_EQ(Shell(Quote(kMakePdfs) + " " + Quote(Documents()) + " 2>&1"), 0);
    Shell("chmod 0644 " + Quote(Documents()) + "/*");
    cups_.emplace(scratch_, kBackend, scratch_ / "registry.reg");
    ASSERT_TRUE(cups_->Ok()) << cups_->ErrorLog();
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
  // The status file names the document once it has been delivered.
  bool WaitForDelivery(const std::string& title) {
    const std::string status = user_->Account().home + "/status.ini";
    const bool done =
        WaitUntil([&] { return ReadStatusFile(status).find(title + ".pdf") != std::string::npos; },
                  kJobSeconds);
    EXPECT_TRUE(done) << title << "\n" << cups_->ErrorLog();
    return done;
  }

  ScratchFolder scratch_;
  TestRegistry registry_{scratch_};
  std::optional<PrivateCups> cups_;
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
    EXPECT_EQ(Count(fonts, "Type 3"), 0) << ShellOutput("pdffonts " + Quote(pdf));
    // Every font of the source is still there as a font (subsets may be split, not merged).
    EXPECT_GE(fonts.size(), sourceFonts.size()) << ShellOutput("pdffonts " + Quote(pdf));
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
  EXPECT_EQ(Count(FontTypes(pdf), "Type 3"), 0) << ShellOutput("pdffonts " + Quote(pdf));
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

}  // namespace
}  // namespace nimbra
