/*
 * Tests PatchPostScriptFile, which copies a PostScript file to a new path and appends a
 * document-information trailer. On the way it rewrites the %%Title and %%For header comments from
 * the job settings, and it inserts per-page backgrounds and a stamp call after %%Page lines. Most
 * tests compare the output, with the trailer removed, to the exact bytes expected, so any change
 * to untouched bytes fails. File errors and more than 32767 pages are expected as numbered errors.
 */
#include <gtest/gtest.h>

#include "gui/postscript/page_setup.h"
#include "gui/postscript/postscript_header.h"
#include "gui/postscript/postscript_patch.h"
#include "platform/error.h"
#include "tests/postscript/postscript_support.h"

namespace nimbra {
namespace {

using test::Fixture;
using test::MakeSettings;
using test::ReadAll;
using test::TempFolder;
using test::WriteAll;

// The patched text up to the document-information trailer that follows the document.
std::string WithoutTrailer(const std::string& patched) {
  // rfind takes the last marker, which is the appended trailer, so a matching line earlier in the
  // body does not cut the text short. Without a marker the whole text is returned.
  const auto trailer = patched.rfind("% Document information\r\n");
  return trailer == std::string::npos ? patched : patched.substr(0, trailer);
}

// Replaces only the first occurrence, and returns the text unchanged when from is absent.
std::string ReplaceLine(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The expected text is the fixture with its whole %%Title line (up to, not including, the LF) and
// its %%For: (root) line rewritten. The job's values are written plain, not as parenthesised
// strings.
TEST(PatchPostScriptFile, KeepsEveryByteOfTheFixturesButTitleAndAuthor) {
  TempFolder temp;
  const DictionaryPtr settings = MakeSettings({{"title", "Quarterly report"}, {"author", "Jane"}});
  for (const char* name : {"plain.ps", "testpage.ps", "form_russian.ps"}) {
    const std::string patched = temp.File("patched.ps");
    PatchPostScriptFile(temp.TestLog(), *settings, "", patched, Fixture(name));
    std::string expected = ReadAll(Fixture(name));
    const auto titleStart = expected.find("%%Title: ");
    expected.replace(titleStart, expected.find('\n', titleStart) - titleStart, "%%Title: Quarterly report");
    expected = ReplaceLine(expected, "%%For: (root)", "%%For: Jane");
    // The fixtures end with a Ctrl-D and no line end; the trailer starts on a line of its own.
    EXPECT_EQ(WithoutTrailer(ReadAll(patched)), expected + "\r\n") << name;
  }
}

// Before the first %%Page, every comment spelt exactly %%Title: or %%For: is replaced and its own
// line end is kept; the upper-case %%TITLE: is left alone. After %%Page nothing changes. With no
// author setting, %%For: is emptied rather than kept.
TEST(PatchPostScriptFile, ReplacesHeaderCommentsOnlyBeforeTheFirstPage) {
  TempFolder temp;
  const std::string input = temp.File("in.ps");
  WriteAll(input,
           "%!PS-Adobe-3.0\n%%Title: old\n%%For: someone\n%%TITLE: other case\n%%Title: again\r\n"
           "%%Page: 1 1\n%%Title: inside\n%%For: inside\n");
  const DictionaryPtr settings = MakeSettings({{"title", "New (1)"}});
  PatchPostScriptFile(temp.TestLog(), *settings, "", temp.File("out.ps"), input);
  EXPECT_EQ(WithoutTrailer(ReadAll(temp.File("out.ps"))),
            "%!PS-Adobe-3.0\n%%Title: New (1)\n%%For: \n%%TITLE: other case\n%%Title: New (1)\r\n"
            "%%Page: 1 1\n%%Title: inside\n%%For: inside\n");
}

// The CR LF pair in the title becomes a single blank, so the text after it stays inside the
// comment instead of starting a PostScript line.
TEST(PatchPostScriptFile, ALineBreakInTheTitleCannotEndTheComment) {
  TempFolder temp;
  WriteAll(temp.File("in.ps"), "%!PS\n%%Title: x\n");
  const DictionaryPtr settings = MakeSettings({{"title", "a\r\n/x 1 def"}});
  PatchPostScriptFile(temp.TestLog(), *settings, "", temp.File("out.ps"), temp.File("in.ps"));
  EXPECT_EQ(WithoutTrailer(ReadAll(temp.File("out.ps"))), "%!PS\n%%Title: a /x 1 def\n");
}

// A 3 MB line, NUL and high bytes, and CR, CR LF and LF ends must all pass through byte for byte.
// The input ends without a line end, so a CR LF is added before the trailer, and the output ends
// with the pdfmark line.
TEST(PatchPostScriptFile, CopiesLongLinesAndOddLineEndsUnchanged) {
  TempFolder temp;
  std::string input = "%!PS\r";
  input += std::string(3 * 1024 * 1024, 'x') + "\n";  // a line of 3 MB
  input += std::string("bin\0ary\x80\xFF", 10) + "\r\n\r\r\n\n%%EOF";
  WriteAll(temp.File("in.ps"), input);
  PatchPostScriptFile(temp.TestLog(), *MakeSettings({}), "", temp.File("out.ps"),
                      temp.File("in.ps"));
  const std::string patched = ReadAll(temp.File("out.ps"));
  EXPECT_EQ(WithoutTrailer(patched), input + "\r\n");
  EXPECT_TRUE(patched.ends_with("/DOCINFO pdfmark\r\n"));
}

// A stamp call follows each %%Page line only when the layer is "bottom" in any letter case with no
// leading blank, and the text is not empty. The blended form of PageDrawingCall is used only when
// the Creator line names ps2write. Each call comes after null, since there are no backgrounds.
TEST(PatchPostScriptFile, NamesTheStampUnderEveryPageOnlyForTheBottomLayer) {
  TempFolder temp;
  const std::string body = "%%Page: 1 1\npage1\n%%Page: 2 2\npage2\n";
  const std::string ps2write = "%!PS\n%%Creator: GPL Ghostscript 10000 (ps2write)\n";
  const std::string cairo = "%!PS\n%%Creator: cairo 1.16.0 (https://cairographics.org)\n";
  // Only ps2write's pages (transparency drawn as one opaque page image) get the stamp blended in.
  const struct {
    const char* layer;
    const char* text;
    std::string head;
    bool inserted;
    bool blended;
  } cases[] = {
      {"bottom", "Draft", "%!PS\n", true, false},  {"Bottom", "Draft", cairo, true, false},
      {"bottom", "Draft", ps2write, true, true},    {" bottom", "Draft", ps2write, false, false},
      {"top", "Draft", ps2write, false, false},     {"bottom", "", "%!PS\n", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layer) + "/" + c.text + "/" + c.head);
    WriteAll(temp.File("in.ps"), c.head + body);
    const DictionaryPtr settings = MakeSettings({{"watermarklayer", c.layer}, {"watermarktext", c.text}});
    PatchPostScriptFile(temp.TestLog(), *settings, "", temp.File("out.ps"), temp.File("in.ps"));
    const std::string call = "null\r\n" + PageDrawingCall(true, c.blended) + "\r\n";
    const std::string expected =
        c.inserted ? c.head + "%%Page: 1 1\n" + call + "page1\n%%Page: 2 2\n" + call + "page2\n"
                   : c.head + body;
    EXPECT_EQ(WithoutTrailer(ReadAll(temp.File("out.ps"))), expected);
  }
}

// superimpose lists a.pdf for page 1 and b.pdf for page 3. The background files are numbered in
// list order, so si_1.eps goes to page 1, si_2.eps to page 3, and page 2 gets null. A background
// without a line end, like BACKGROUND-TWO, gets a CR LF before the drawing call.
TEST(PatchPostScriptFile, InsertsTheBackgroundOfEachPageFromThePageMap) {
  TempFolder temp;
  WriteAll(temp.File("in.ps"), "%!PS\n%%Page: 1 1\np1\n%%Page: 2 2\np2\n%%Page: 3 3\np3\n");
  WriteAll(temp.File("si_1.eps"), "BACKGROUND-ONE\r\n");
  WriteAll(temp.File("si_2.eps"), "BACKGROUND-TWO");
  const DictionaryPtr settings = MakeSettings({{"superimpose", "a.pdf<1>b.pdf<3>"},
                                               {"watermarktext", "X"},
                                               {"watermarklayer", "bottom"}});
  PatchPostScriptFile(temp.TestLog(), *settings, temp.File("si_#.eps"), temp.File("out.ps"),
                      temp.File("in.ps"));
  const std::string with = PageDrawingCall(true, false) + "\r\n";
  EXPECT_EQ(WithoutTrailer(ReadAll(temp.File("out.ps"))),
            "%!PS\n%%Page: 1 1\nBACKGROUND-ONE\r\n" + with + "p1\n%%Page: 2 2\nnull\r\n" + with +
                "p2\n%%Page: 3 3\nBACKGROUND-TWO\r\n" + with + "p3\n");
}

// superimpose names a background, but no none_#.eps file exists. So even the existing input fails
// with error 53, the same as the missing one.
TEST(PatchPostScriptFile, MissingBackgroundOrInputIsAFileError) {
  TempFolder temp;
  WriteAll(temp.File("in.ps"), "%!PS\n%%Page: 1 1\n");
  const DictionaryPtr settings = MakeSettings({{"superimpose", "a.pdf"}});
  for (const std::string& input : {temp.File("in.ps"), temp.File("missing.ps")}) {
    try {
      PatchPostScriptFile(temp.TestLog(), *settings, temp.File("none_#.eps"), temp.File("out.ps"),
                          input);
      FAIL() << "no error for " << input;
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), 53) << input;
    }
  }
}

// 32768 %%Page lines must raise error 6. After one line is removed, 32767 must pass.
TEST(PatchPostScriptFile, MoreThan32767PagesOverflow) {
  TempFolder temp;
  std::string input = "%!PS\n";
  for (int i = 0; i < 32768; ++i) input += "%%Page: x\n";
  WriteAll(temp.File("in.ps"), input);
  try {
    PatchPostScriptFile(temp.TestLog(), *MakeSettings({}), "", temp.File("out.ps"),
                        temp.File("in.ps"));
    FAIL() << "no overflow";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 6);
  }
  input.resize(input.size() - std::string("%%Page: x\n").size());
  WriteAll(temp.File("in.ps"), input);
  EXPECT_NO_THROW(PatchPostScriptFile(temp.TestLog(), *MakeSettings({}), "", temp.File("out.ps"),
                                      temp.File("in.ps")));
}

// Here the whole output is compared, trailer included. The input already ends with an LF, so the
// trailer from MakeDocInfoMark follows the copied text with no added line end, and the title is
// written without escaping.
TEST(PatchPostScriptFile, EndsWithTheJobsDocumentInformation) {
  TempFolder temp;
  WriteAll(temp.File("in.ps"), "%!PS\n%%Title: (x)\n");
  const DictionaryPtr settings = MakeSettings({{"title", "Отчёт"}, {"keywords", "k"}});
  PatchPostScriptFile(temp.TestLog(), *settings, "", temp.File("out.ps"), temp.File("in.ps"));
  EXPECT_EQ(ReadAll(temp.File("out.ps")), "%!PS\n%%Title: Отчёт\n" + MakeDocInfoMark(*settings));
}

}  // namespace
}  // namespace nimbra
