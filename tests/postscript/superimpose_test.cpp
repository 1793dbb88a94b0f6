/*
 * Tests the background (superimpose) pipeline: a "file<place>file<place>" setting is parsed into
 * numbered sections, then turned into a map from page number to the EPS file drawn under that
 * page. A Ghostscript parameter file is written that converts page 1 of a background PDF to EPS,
 * and one EPS per background is made through a runner whose Ghostscript call and capture-file
 * notice are passed in. The end-to-end tests must make the si_N.eps files before
 * PatchPostScriptFile names them through the same "#" pattern. They then add the job header,
 * render with pdfwrite and check the pixels of each page.
 */
#include "gui/postscript/superimpose.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "gui/postscript/postscript_header.h"
#include "gui/postscript/postscript_patch.h"
#include "platform/error.h"
#include "platform/files.h"
#include "tests/postscript/postscript_support.h"

namespace nimbra {
namespace {

using test::Fixture;
using test::MakeSettings;
using test::PageImage;
using test::Rgb;
using test::TempFolder;

// The table fixes the parse rules. Text before '<' is the filename, kept with its spaces. Text up
// to the closing '>' is the place, and an empty place stays empty. The nested "<ignored>" and the
// extra '>' in " a b.pdf <L1<ignored>>" yield no second item. Input with no filename at all (">>"
// or "") yields no items.
TEST(ParsePlaceList, SplitsFilesAndPlaces) {
  const struct {
    const char* text;
    std::vector<std::pair<std::string, std::string>> items;
  } cases[] = {
      {"letter.pdf", {{"letter.pdf", ""}}},
      {"a.pdf<1>b.pdf<2->", {{"a.pdf", "1"}, {"b.pdf", "2-"}}},
      {"a.pdf<>b.pdf<1>", {{"a.pdf", ""}, {"b.pdf", "1"}}},
      {" a b.pdf <L1<ignored>>", {{" a b.pdf ", "L1"}}},
      {">>", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const DictionaryPtr list = ParsePlaceList(c.text);
    // Checking the count first stops the loop below from asking for a section past the end. Items
    // are sections keyed "0", "1", ... in list order.
    ASSERT_EQ(list->Count(), c.items.size()) << c.text;
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      const DictionaryPtr item = list->Section(std::to_string(i));
      ASSERT_TRUE(item) << c.text;
      // Each item holds its two strings under the keys "filename" and "place".
      EXPECT_EQ(item->Item("filename"), c.items[i].first) << c.text;
      EXPECT_EQ(item->Item("place"), c.items[i].second) << c.text;
    }
  }
}

// The pages of a 6-page document that background 1 goes under.
std::string PagesOf(const Dictionary& map, const std::string& eps) {
  std::string pages;
  for (const auto& entry : map) {
    // Keys are page numbers and values are EPS paths. Keys whose value matches are joined with
    // commas in map order, so 1→s1, 2→s2, 5→s1 asked for s1 gives "1,5".
    if (entry.value.Text() == eps) pages += (pages.empty() ? "" : ",") + entry.key;
  }
  return pages;
}

// Place grammar on a 6-page document. Empty, "0", an unknown letter ("x5") or both parities ("OE")
// give every page. "N" gives one page, even past the end ("9"). "N-" and "-N" are open ranges, and
// "2-0" runs to the last page. Only the first range of "1-3,5" is used, and blanks are ignored.
// "L" counts from the last page, so "L1" is 6. "LE" takes the 2nd, 4th and 6th pages from the end
// (5,3,1), and "lo" takes the 1st, 3rd and 5th (6,4,2).
TEST(MakeSuperimposePageMap, PlacesAsWritten) {
  const struct {
    const char* place;
    const char* pages;
  } cases[] = {
      {"", "1,2,3,4,5,6"}, {"1", "1"},       {"2-", "2,3,4,5,6"}, {"-3", "1,2,3"},
      {"O", "1,3,5"},      {"E2-6", "2,4,6"}, {"L1", "6"},       {"LE", "1,3,5"},
      {"0", "1,2,3,4,5,6"}, {"9", "9"},      {"lo", "2,4,6"},    {"e", "2,4,6"},
      {"1-3,5", "1,2,3"},  {" 2 - 4 ", "2,3,4"}, {"OE", "1,2,3,4,5,6"}, {"F3", "3"},
      {"2-0", "2,3,4,5,6"}, {"x5", "1,2,3,4,5,6"},
  };
  for (const auto& c : cases) {
    // Wrapping the place as "a.pdf<place>" makes it the only background, number 1, so its EPS is
    // the pattern with '#' replaced by 1.
    const DictionaryPtr settings = MakeSettings({{"superimpose", (std::string("a.pdf<") + c.place + ">").c_str()}});
    const DictionaryPtr map = MakeSuperimposePageMap(*settings, "/t/si_#.eps", 6);
    EXPECT_EQ(PagesOf(*map, "/t/si_1.eps"), c.pages) << c.place;
  }
}

TEST(MakeSuperimposePageMap, LaterBackgroundsWinAndEveryPageHasAKey) {
  // a.pdf<> covers all five pages, then b.pdf takes page 1 and c.pdf pages 3 and 4. Later entries
  // overwrite earlier ones, so a keeps only 2 and 5, and every page from 1 to 5 has a key.
  const DictionaryPtr map =
      MakeSuperimposePageMap(*MakeSettings({{"superimpose", "a.pdf<>b.pdf<1>c.pdf<3-4>"}}), "s#.eps", 5);
  EXPECT_EQ(map->Keys(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(PagesOf(*map, "s1.eps"), "2,5");
  EXPECT_EQ(PagesOf(*map, "s2.eps"), "1");
  EXPECT_EQ(PagesOf(*map, "s3.eps"), "3,4");
  // With a page count of 0, only the page named explicitly gets a key.
  const DictionaryPtr none = MakeSuperimposePageMap(*MakeSettings({{"superimpose", "a.pdf<2>"}}), "s#.eps", 0);
  EXPECT_EQ(none->Keys(), (std::vector<std::string>{"2"}));
}

TEST(MakeSuperimposePageMap, SixteenBitOverflow) {
  // Each place holds a number above 32767, in a single page, a range end, or one too long for a
  // 32-bit int. Each must raise error number 6 with a message that quotes the place as written.
  for (const char* place : {"32768", "1-40000", "99999999999"}) {
    try {
      MakeSuperimposePageMap(*MakeSettings({{"superimpose", (std::string("a.pdf<") + place + ">").c_str()}}), "s#.eps", 3);
      FAIL() << place;
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), 6) << place;
      EXPECT_EQ(std::string(e.what()),
                std::string("Overflow: the background place '") + place +
                    "' holds a number above 32767.");
    }
  }
  // The page count is bounded as well: 32768 pages with an all-pages background throws. A single
  // page at 32767 is accepted, and on 3 pages it gives keys 1, 2, 3 and 32767, a count of 4.
  EXPECT_THROW(MakeSuperimposePageMap(*MakeSettings({{"superimpose", "a.pdf"}}), "s#.eps", 32768), Error);
  EXPECT_EQ(MakeSuperimposePageMap(*MakeSettings({{"superimpose", "a.pdf<32767>"}}), "s#.eps", 3)->Count(), 4u);
}

TEST(WriteSuperimposeParameters, OneArgumentPerLine) {
  TempFolder temp;
  WriteSuperimposeParameters(temp.File("p.gs"), "/bg/letter head.pdf", "/t/full 1.eps", "/t/p.out");
  // One argument per line, with '#' in place of '=' in the -s and -d options. The stdout,
  // output-file and input-PDF lines are always quoted, even without blanks. Only page 1 of the
  // background is converted, at 14400 dpi.
  EXPECT_EQ(test::ReadAll(temp.File("p.gs")),
            "-q\n-dSAFER\n-dNOPAUSE\n-dBATCH\n\"-sstdout#/t/p.out\"\n-sDEVICE#eps2write\n-r14400\n"
            "-dFirstPage#1\n-dLastPage#1\n\"-sOutputFile#/t/full 1.eps\"\n\"/bg/letter head.pdf\"\n");
  // A filename holding a newline cannot be written as one line of the file, so it raises an Error.
  EXPECT_THROW(WriteSuperimposeParameters(temp.File("p.gs"), "/bg/a\nb.pdf", "/t/f.eps", "/t/p.out"), Error);
}

SuperimposeRunner GhostscriptRunner(std::vector<std::string>* captures) {
  SuperimposeRunner runner;
  // Runs the real gs on "@parameterFile" through the shell. The second argument, the capture file,
  // is unused here. Any nonzero exit becomes kGhostscriptFailed.
  runner.runGhostscript = [](const std::string& parameterFile, const std::string&) {
    if (test::Shell("gs @" + test::Quote(parameterFile)) != 0) {
      throw Error(err::kGhostscriptFailed, "gs failed on " + parameterFile);
    }
  };
  // Records each capture file the code reports, in the order reported.
  runner.captureFileChanged = [captures](const std::string& capture) { captures->push_back(capture); };
  return runner;
}

TEST(MakeSuperimposeFiles, MissingBackgroundIsError1011) {
  TempFolder temp;
  std::vector<std::string> captures;
  try {
    // The relative name is not found, so the run raises error 1011. The message names the file
    // exactly as written in the setting.
    MakeSuperimposeFiles(*MakeSettings({{"superimpose", "no-such-background.pdf<1>"}}), temp.File("si_#.eps"),
                         temp.File("si_full_#.eps"), temp.File("si_param_#.gs"), temp.File("si_param_#.out"),
                         GhostscriptRunner(&captures));
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 1011);
    EXPECT_STREQ(e.what(), "Background PDF 'no-such-background.pdf' does not exist.");
  }
}

// The band PDF fills with (0, 0.6, 0), and 0.6 × 255 = 153, the green channel here.
constexpr Rgb kGreen{0, 153, 0};

TEST(MakeSuperimposeFiles, BackgroundsPaintUnderThePagesTheyAreMeantFor) {
  TempFolder temp;
  // A relative name is looked for in the program folder.
  setenv("NIMBRA_APP_FOLDER", temp.Path().c_str(), 1);
  // Arguments are colour (0, 0.6, 0) and then a rectangle at (0, 600) of 612 × 192 points: the top
  // band of a 792-point letter page. The corner PDF is a blue 100 × 100 square at the origin.
  test::MakeRectanglePdf(temp.File("band.pdf"), 0, 0.6, 0, 0, 600, 612, 192);
  test::MakeRectanglePdf(temp.File("corner.pdf"), 0, 0, 1, 0, 0, 100, 100);
  const DictionaryPtr settings = MakeSettings({{"superimpose", "band.pdf<O>corner.pdf<2>"},
                                               {"watermarktext", "Draft"},
                                               {"watermarklayer", "bottom"}});
  std::vector<std::string> captures;
  MakeSuperimposeFiles(*settings, temp.File("si_#.eps"), temp.File("si_full_#.eps"),
                       temp.File("si_param_#.gs"), temp.File("si_param_#.out"), GhostscriptRunner(&captures));
  unsetenv("NIMBRA_APP_FOLDER");
  // One capture file per background, numbered in list order: band is 1 and corner is 2.
  EXPECT_EQ(captures, (std::vector<std::string>{temp.File("si_param_1.out"), temp.File("si_param_2.out")}));
  EXPECT_FALSE(FileExists(temp.File("si_param_1.out")));  // capture files are not kept
  ASSERT_TRUE(FileExists(temp.File("si_1.eps")));

  // A CUPS-like three-page document: the band goes under pages 1 and 3, the corner under 2.
  const std::string document = temp.File("doc.ps");
  test::MakeMultiPageDocument(3, document);
  const std::string header = temp.File("header.ps");
  const std::string patched = temp.File("patched.ps");
  // The header must be written before the patched document, and both are passed to pdfwrite in
  // that order.
  ASSERT_TRUE(WritePostScriptHeader(header, *settings, true));
  PatchPostScriptFile(temp.TestLog(), *settings, temp.File("si_#.eps"), patched, document);
  const std::string pdf = temp.File("out.pdf");
  ASSERT_EQ(test::RunPdfwrite({header, patched}, pdf, temp.File("out.out")), 0)
      << test::ReadAll(temp.File("out.out"));
  // Markers 1, 2 and 3 show that every page was still reached with backgrounds drawn under it.
  EXPECT_EQ(test::PageMarkers(temp.File("out.out")), (std::vector<int>{1, 2, 3}));

  const std::string text = test::PdfText(pdf);
  for (int page = 1; page <= 3; ++page) {
    // Pages are rendered at 50 dpi, and AtPoint takes page points. (500, 700) lies inside the band
    // (y 600 to 792) and (50, 50) inside the corner square.
    const PageImage image(pdf, page, 50);
    const bool band = page != 2;
    // The band, where the page has no ink, and the page's own black text over it.
    EXPECT_EQ(test::Near(image.AtPoint(500, 700), kGreen, 30), band) << page;
    EXPECT_EQ(test::Near(image.AtPoint(50, 50), Rgb{0, 0, 255}, 30), !band) << page;
    // At least 21 near-black pixels in the box (72, 715) to (200, 745), inside the band, show the
    // page's text was painted over the background.
    EXPECT_GT(image.CountNear(Rgb{0, 0, 0}, 60, 72, 715, 200, 745), 20) << page;
    EXPECT_NE(text.find("Page " + std::to_string(page)), std::string::npos) << page;
  }
}

TEST(MakeSuperimposeFiles, BackgroundUnderACupsFixture) {
  TempFolder temp;
  test::MakeRectanglePdf(temp.File("band.pdf"), 0, 0.6, 0, 0, 600, 612, 192);
  std::vector<std::string> captures;
  // An absolute path with no place puts the band under every page of the fixture.
  const DictionaryPtr settings = MakeSettings({{"superimpose", temp.File("band.pdf").c_str()}});
  MakeSuperimposeFiles(*settings, temp.File("si_#.eps"), temp.File("si_full_#.eps"),
                       temp.File("si_param_#.gs"), temp.File("si_param_#.out"), GhostscriptRunner(&captures));
  const std::string header = temp.File("header.ps");
  const std::string patched = temp.File("patched.ps");
  ASSERT_TRUE(WritePostScriptHeader(header, *settings, true));
  PatchPostScriptFile(temp.TestLog(), *settings, temp.File("si_#.eps"), patched,
                      Fixture("plain.ps"));
  const std::string pdf = temp.File("out.pdf");
  ASSERT_EQ(test::RunPdfwrite({header, patched}, pdf, temp.File("out.out")), 0)
      << test::ReadAll(temp.File("out.out"));
  const PageImage with(pdf, 1, 50);
  // The same fixture rendered without a background shows where the page's own ink lies.
  ASSERT_EQ(test::RunPdfwrite({Fixture("plain.ps")}, temp.File("plain.pdf"), temp.File("plain.out")), 0);
  const PageImage without(temp.File("plain.pdf"), 1, 50);
  EXPECT_TRUE(test::Near(with.AtPoint(500, 700), kGreen, 30));
  // The page's own text (black, top left, inside the band) is drawn over the background.
  int ink = 0;
  int kept = 0;
  for (int y = 0; y < without.Height(); ++y) {
    for (int x = 0; x < without.Width(); ++x) {
      const Rgb a = without.At(x, y);
      // A pixel is ink when its channels sum to 150 or less in the plain render, and kept when its
      // sum is below 200 with the background. With 100 ink pixels, kept must exceed 90 (100 × 9 /
      // 10 in integers).
      if (a.r + a.g + a.b > 150) continue;
      ++ink;
      const Rgb b = with.At(x, y);
      if (b.r + b.g + b.b < 200) ++kept;
    }
  }
  EXPECT_GT(ink, 20);
  EXPECT_GT(kept, ink * 9 / 10);
}

// eps2write's prolog installs an error handler that prints the error, draws an error page and
// lets Ghostscript end with success. Neither an error in the document after a background nor
// one inside a background may end the run that way: the run fails and names the error.
TEST(MakeSuperimposeFiles, ErrorsAfterOrInsideABackgroundFailTheRun) {
  TempFolder temp;
  test::MakeRectanglePdf(temp.File("band.pdf"), 0, 0.6, 0, 0, 600, 612, 192);
  std::vector<std::string> captures;
  const DictionaryPtr settings = MakeSettings({{"superimpose", temp.File("band.pdf").c_str()}});
  MakeSuperimposeFiles(*settings, temp.File("si_#.eps"), temp.File("si_full_#.eps"),
                       temp.File("si_param_#.gs"), temp.File("si_param_#.out"), GhostscriptRunner(&captures));
  // A background that fails the way eps2write's would: its own handler, then an error.
  WriteTextFile(temp.File("bad_full.eps"),
                "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 612 792\n"
                "errordict /handleerror { (handled quietly) = flush } put\n1 0 div\n");
  // Background 1 of the pattern "bad_#.eps" is bad_1.eps. Its "1 0 div" raises /undefinedresult
  // inside the background procedure after its own handleerror was installed.
  CutAtShowpage(temp.File("bad_full.eps"), temp.File("bad_1.eps"));

  const std::string document = temp.File("doc.ps");
  test::MakeMultiPageDocument(3, document);
  const std::string failing = temp.File("failing.ps");
  // The document is unchanged up to an undefined operator appended after its last page.
  WriteTextFile(failing, test::ReadAll(document) + "\nnimbra_no_such_operator\n");
  const std::string header = temp.File("header.ps");
  ASSERT_TRUE(WritePostScriptHeader(header, *settings, true));
  const struct {
    const char* name;
    const char* epsPattern;
    std::string document;
    const char* error;
  } cases[] = {
      {"error after", "si_#.eps", failing, "Error: /undefined in nimbra_no_such_operator"},
      {"error inside", "bad_#.eps", document, "Error: /undefinedresult in /NimbraBackground"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string patched = temp.File("patched.ps");
    // The same patched file is overwritten in each case. Only the EPS pattern and the document
    // differ.
    PatchPostScriptFile(temp.TestLog(), *settings, temp.File(c.epsPattern), patched, c.document);
    const std::string out = temp.File("out.out");
    EXPECT_NE(test::RunPdfwrite({header, patched}, temp.File("out.pdf"), out), 0);
    const std::string output = test::ReadAll(out);
    EXPECT_NE(output.find(c.error), std::string::npos) << output;
    // "handled" must never appear: neither error may reach the background's quiet handler.
    EXPECT_EQ(output.find("handled"), std::string::npos) << output;
  }
  // Without an error the same background and document still make all three pages.
  const std::string patched = temp.File("patched.ps");
  // The good background and the untouched document are checked last to show the failures came from
  // the errors alone.
  PatchPostScriptFile(temp.TestLog(), *settings, temp.File("si_#.eps"), patched, document);
  EXPECT_EQ(test::RunPdfwrite({header, patched}, temp.File("out.pdf"), temp.File("out.out")), 0);
  EXPECT_EQ(test::PageMarkers(temp.File("out.out")), (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace nimbra
