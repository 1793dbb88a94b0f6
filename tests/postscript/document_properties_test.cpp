/*
 * Tests reading the DSC comments of a PostScript file into a dictionary under the keys title,
 * author and creationdate, and counting its pages. %%Title gives the title and %%For the author.
 * Keywords match in any letter case, any line end is accepted, a later comment replaces an earlier
 * one, and only the first thousand lines are searched. A missing file and an unwritten FIFO raise
 * numbered errors.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "gui/postscript/postscript_properties.h"
#include "platform/error.h"
#include "tests/postscript/postscript_support.h"

namespace nimbra {
namespace {

using test::Fixture;
using test::TempFolder;
using test::WriteAll;

TEST(ReadDocumentProperties, DecodesTheCommentsOfCupsDocuments) {
  const struct {
    const char* file;
    const char* title;
  } cases[] = {
      {"form_russian.ps", "Форма заявки"},
      {"plain.ps", "notes.txt"},
      {"testpage.ps", "Test page"},
  };
  for (const auto& c : cases) {
    const DictionaryPtr properties = ReadDocumentProperties(Fixture(c.file));
    EXPECT_EQ(properties->Item("title"), c.title) << c.file;
    EXPECT_EQ(properties->Item("author"), "root") << c.file;
    EXPECT_TRUE(properties->Item("creationdate").starts_with("D:2026")) << c.file;
  }
}

// The parenthesised %%For value is read as a PostScript string, so its escaped parentheses come
// back plain. The first title's extra blanks do not matter, since the later %%Title replaces it. A
// count of 3 shows that %!PS adds no entry.
TEST(ReadDocumentProperties, ReadsPlainValuesAnyCaseAndAnyLineEnd) {
  TempFolder temp;
  const std::string file = temp.File("doc.ps");
  // CR-only, LF-only and CR LF line ends; keywords in other letter cases; the later one wins.
  WriteAll(file, "%!PS\r%%TITLE:  First \n%%for: (Jane \\(QA\\))\r\n%%Title: Report\r"
                 "%%CreationDate: D:20260101\n");
  const DictionaryPtr properties = ReadDocumentProperties(file);
  EXPECT_EQ(properties->Item("title"), "Report");
  EXPECT_EQ(properties->Item("author"), "Jane (QA)");
  EXPECT_EQ(properties->Item("creationdate"), "D:20260101");
  EXPECT_EQ(properties->Count(), 3u);
}

TEST(ReadDocumentProperties, SearchesOnlyTheFirstThousandLines) {
  TempFolder temp;
  std::string text = "%%Title: early\n";
  for (int i = 2; i <= 1000; ++i) text += "%\n";
  text += "%%Title: late\n%%For: late\n";  // lines 1001 and 1002
  WriteAll(temp.File("doc.ps"), text);
  const DictionaryPtr properties = ReadDocumentProperties(temp.File("doc.ps"));
  EXPECT_EQ(properties->Item("title"), "early");
  EXPECT_FALSE(properties->Exists("author"));
}

TEST(ReadDocumentProperties, MissingFileIsError53) {
  TempFolder temp;
  try {
    ReadDocumentProperties(temp.File("missing.ps"));
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 53);
  }
  // GetPageCount fails on a missing file too.
  EXPECT_THROW(GetPageCount(temp.File("missing.ps")), Error);
  // A FIFO nobody writes to is refused at once (75) instead of hanging the job.
  ASSERT_EQ(::mkfifo(temp.File("fifo.ps").c_str(), 0600), 0);
  try {
    ReadDocumentProperties(temp.File("fifo.ps"));
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 75);
  }
}

// The escaped \n inside the string becomes a single blank, and a 20000-character author is cut to
// 16382 characters.
TEST(ReadDocumentProperties, LineBreaksBecomeBlanksAndLongValuesAreCut) {
  TempFolder temp;
  WriteAll(temp.File("doc.ps"), "%%Title: (first\\nsecond)\n%%For: (" + std::string(20000, 'a') + ")\n");
  const DictionaryPtr properties = ReadDocumentProperties(temp.File("doc.ps"));
  EXPECT_EQ(properties->Item("title"), "first second");
  EXPECT_EQ(properties->Item("author"), std::string(16382, 'a'));
}

// Only %%Page: lines that start a line in this exact case count: the first, the one ending in CR,
// and the last one, which has no line end. The lower-case line, the one after a leading blank and
// %%PageTrailer are not counted, so the result is 3.
TEST(GetPageCount, CountsPageCommentsExactly) {
  TempFolder temp;
  WriteAll(temp.File("doc.ps"), "%!PS\n%%Pages: 3\n%%Page: 1 1\nx\r\n%%page: 2 2\n%%Page: 2 2\r"
                                " %%Page: 3 3\n%%PageTrailer\n%%Page: 3 3");
  EXPECT_EQ(GetPageCount(temp.File("doc.ps")), 3);
  EXPECT_EQ(GetPageCount(Fixture("plain.ps")), 1);
}

}  // namespace
}  // namespace nimbra
