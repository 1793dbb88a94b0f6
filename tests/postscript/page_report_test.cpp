// Real Ghostscript runs (pdfwrite) of the header and the patched document, as the rendering pass
// makes them: every emitted page is reported on the capture file, and the job's document
// information reaches the PDF.
#include <gtest/gtest.h>

#include <numeric>

#include "gui/postscript/postscript_header.h"
#include "gui/postscript/postscript_patch.h"
#include "tests/postscript/postscript_support.h"

namespace nimbra {
namespace {

using test::Fixture;
using test::MakeSettings;
using test::PageMarkers;
using test::PdfInfoField;
using test::PdfPages;
using test::RunPdfwrite;
using test::TempFolder;

// Result of one pdfwrite run. status starts at -1, so a run that never happened cannot look like
// success (0). pdf and capture are the paths of the output PDF and of the page-marker capture.
struct Rendered {
  int status = -1;
  std::string pdf;
  std::string capture;
};

// Writes the header and the patched input into the temp folder, then runs pdfwrite on the header
// first and the patched document after it. Backgrounds are looked up through the si_#.eps pattern.
// Each call uses the same file names, so a later render overwrites an earlier one's files.
Rendered Render(const TempFolder& temp, const Dictionary& settings, const std::string& input) {
  Rendered r;
  const std::string header = temp.File("header.ps");
  const std::string patched = temp.File("patched.ps");
  // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns a
  // value. A failure is reported and the run still goes ahead.
  EXPECT_TRUE(WritePostScriptHeader(header, settings, true));
  PatchPostScriptFile(temp.TestLog(), settings, temp.File("si_#.eps"), patched, input);
  r.pdf = temp.File("out.pdf");
  r.capture = temp.File("params.out");
  r.status = RunPdfwrite({header, patched}, r.pdf, r.capture);
  return r;
}

// Builds the expected marker list 1 to n; for n = 3 it is {1, 2, 3}.
std::vector<int> OneTo(int n) {
  std::vector<int> pages(static_cast<std::size_t>(n));
  std::iota(pages.begin(), pages.end(), 1);
  return pages;
}

// Each fixture has one page, so the capture must hold exactly marker 1 and the PDF one page.
TEST(PageReport, EveryFixtureReportsItsPage) {
  TempFolder temp;
  for (const char* name : {"plain.ps", "testpage.ps", "form_russian.ps"}) {
    const Rendered r = Render(temp, *MakeSettings({}), Fixture(name));
    ASSERT_EQ(r.status, 0) << name;
    EXPECT_EQ(PageMarkers(r.capture), OneTo(1)) << name;
    EXPECT_EQ(PdfPages(r.pdf), 1) << name;
  }
}

// The three settings are no stamp, a stamp on the top layer and a stamp on the bottom layer. In
// each, the markers must run from 1 to 36, so a stamp neither drops nor repeats a page report.
TEST(PageReport, ThirtySixPagesReportThirtySixWithAndWithoutStamps) {
  TempFolder temp;
  const std::string document = temp.File("doc36.ps");
  test::MakeMultiPageDocument(36, document);
  const DictionaryPtr cases[] = {
      MakeSettings({}),
      MakeSettings({{"watermarktext", "Draft"}}),  // top layer: its own EndPage chained
      MakeSettings({{"watermarktext", "Draft"}, {"watermarklayer", "bottom"}}),
  };
  for (const DictionaryPtr& settings : cases) {
    const Rendered r = Render(temp, *settings, document);
    // On failure the capture is printed, to show which markers did come out.
    ASSERT_EQ(r.status, 0) << test::ReadAll(r.capture);
    // The layer value is streamed only to tell the three cases apart in a failure.
    EXPECT_EQ(PageMarkers(r.capture), OneTo(36)) << settings->Item("watermarklayer");
    EXPECT_EQ(PdfPages(r.pdf), 36);
  }
}

TEST(PageReport, CountsOnAcrossPageSizeChangesAndCopies) {
  TempFolder temp;
  // The page device's own count restarts at every setpagedevice; copypage emits a page too.
  const std::string document = temp.File("sizes.ps");
  test::WriteAll(document,
                 "%!PS\n%%Page: 1 1\n<< /PageSize [612 792] >> setpagedevice showpage\n"
                 "%%Page: 2 2\n<< /PageSize [842 595] >> setpagedevice copypage showpage\n"
                 "%%Page: 3 3\n<< /PageSize [612 792] >> setpagedevice showpage\n");
  // Three showpage calls and one copypage make four pages. The markers must go on from 1 to 4
  // across the page-size changes instead of starting again.
  const Rendered r = Render(temp, *MakeSettings({}), document);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(PageMarkers(r.capture), OneTo(4));
  EXPECT_EQ(PdfPages(r.pdf), 4);
}

// The job's title and author must replace the fixture's own comments in the PDF's document
// information. The rows cover Cyrillic, CJK, a character above U+FFFF and the PostScript
// delimiters ( ) [ ] { }; subject and keywords come only from the settings.
TEST(DocumentInformation, TheJobsTextReachesThePdfInAnyLanguage) {
  TempFolder temp;
  const struct {
    const char* title;
    const char* author;
  } cases[] = {
      {"Квартальный отчёт", "Jürgen Groß"},
      {"Q3 (draft) [v2] {x}", "Jane"},
      {"報告書 😀", "李"},
  };
  for (const auto& c : cases) {
    const DictionaryPtr settings =
        MakeSettings({{"title", c.title}, {"author", c.author}, {"subject", "Тема"}, {"keywords", "k1 k2"}});
    // The fixture's own %%Title: is Cyrillic too, and its %%For: is root.
    const Rendered r = Render(temp, *settings, Fixture("form_russian.ps"));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(PdfInfoField(r.pdf, "Title"), c.title);
    EXPECT_EQ(PdfInfoField(r.pdf, "Author"), c.author);
    EXPECT_EQ(PdfInfoField(r.pdf, "Subject"), "Тема");
    EXPECT_EQ(PdfInfoField(r.pdf, "Keywords"), "k1 k2");
  }
}

// Runs Ghostscript directly with the PDF/A options: the definition file first, then the header,
// then the patched document. The test is skipped when the definition file is not found relative to
// the test data folder.
TEST(DocumentInformation, PdfaOutputStaysPdfa) {
  const std::string definition = std::string(NIMBRA_TEST_DATA) + "/../../data/PDFA_def.ps";
  if (test::Shell("test -f " + test::Quote(definition)) != 0) GTEST_SKIP() << "no " << definition;
  TempFolder temp;
  const DictionaryPtr settings = MakeSettings({{"pdfa", "yes"},
                                               {"title", "Q3 (draft)"},
                                               {"author", "Jürgen"},
                                               {"subject", "Plain"},
                                               {"watermarktext", "Draft"},
                                               {"watermarklayer", "bottom"}});
  const std::string header = temp.File("header.ps");
  const std::string patched = temp.File("patched.ps");
  ASSERT_TRUE(WritePostScriptHeader(header, *settings, true));
  // No superimpose setting is given, so the background pattern is left empty.
  PatchPostScriptFile(temp.TestLog(), *settings, "", patched, Fixture("plain.ps"));
  const std::string pdf = temp.File("out.pdf");
  const std::string capture = temp.File("params.out");
  // The PDF/A arguments of the rendering pass; the page markers go to -sstdout as there.
  const int status = test::Shell(
      "gs -dPDFA -sProcessColorModel=DeviceCMYK -sColorConversionStrategy=CMYK -q -dSAFER -dNOPAUSE "
      "-dBATCH -sstdout=" + test::Quote(capture) + " -sDEVICE=pdfwrite -sOutputFile=" + test::Quote(pdf) +
          " -c -f " + test::Quote(definition) + " " + test::Quote(header) + " " + test::Quote(patched),
      temp.File("stderr.out"));
  ASSERT_EQ(status, 0) << test::ReadAll(temp.File("stderr.out"));
  // A zero exit status alone does not show that PDF/A was kept, so stderr must also lack the
  // "reverting to normal PDF" message.
  EXPECT_EQ(test::ReadAll(temp.File("stderr.out")).find("reverting to normal PDF"), std::string::npos)
      << test::ReadAll(temp.File("stderr.out"));
  EXPECT_EQ(PageMarkers(capture), OneTo(1));
  EXPECT_EQ(PdfInfoField(pdf, "Subject"), "Plain");
}

}  // namespace
}  // namespace nimbra
