/*
 * Tests WriteStatusFile. It writes a status file to the path in the "statusfile" setting: UTF-16LE
 * text with no byte order mark and CRLF line ends, made of the sections [Status], [Files] and [PDF
 * Printer]. Each test starts from the fixture's settings, which hold a status path inside a fresh
 * scratch folder and an output path, and from an empty shared log. The tests then read the file
 * back as raw bytes. They compare those bytes with UTF-16 strings that are built here,
 * independently of the code under test.
 */
#include "gui/driver/status_file.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "tests/driver/delivery_support.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

using delivery_test::CountLogLines;
using delivery_test::DeliveryEnvironment;
using delivery_test::EmptyLog;
using delivery_test::PathExists;
using delivery_test::TestLog;
using test_support::ReadFileBytes;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

// Registers DeliveryEnvironment once for the whole test binary; gtest takes ownership of the
// pointer, and the variable only exists so the registration runs during static initialisation.
[[maybe_unused]] auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new DeliveryEnvironment);

// UTF-16LE of ASCII text, written out byte by byte so the test does not share the encoder.
std::string Utf16Ascii(const std::string& text) {
  // Pairs each byte with a zero byte, so "A\r" becomes 'A',0,'\r',0; this is right only for ASCII,
  // and a byte of 0x80 or more would not give its real UTF-16 code.
  std::string out;
  for (char c : text) {
    out += c;
    out += '\0';
  }
  return out;
}

class StatusFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is shared by all tests, so it is emptied first; CountLogLines then sees only this
    // test's lines.
    EmptyLog();
    statusPath = dir / "status.txt";
    settings->Set("statusfile", statusPath);
    settings->Set("output", "/home/u/Desktop/Report.pdf");
  }
  ScratchFolder dir;
  std::string statusPath;
  DictionaryPtr settings = Dictionary::New();
};

TEST_F(StatusFileTest, SuccessWritesTheExactLinesInUtf16WithoutByteOrderMark) {
  // Success true is what gives Errors=0 (false gives Errors=1, as the next test shows); 3 and 1
  // are the page and file counts, and the last argument is copied into [Files].
  WriteStatusFile(TestLog(), true, *settings, 3, 1, "  File1=/home/u/Desktop/Report.pdf");
  // The [PDF Printer] lines follow the order in which SetUp set the settings: statusfile first,
  // then output.
  const std::string expected =
      "[Status]\r\n"
      "  Errors=0\r\n"
      "  PageCount=3\r\n"
      "  FileCount=1\r\n"
      "\r\n"
      "[Files]\r\n"
      "  File1=/home/u/Desktop/Report.pdf\r\n"
      "\r\n"
      "[PDF Printer]\r\n"
      "  statusfile=" + statusPath + "\r\n"
      "  output=/home/u/Desktop/Report.pdf\r\n";
  // The whole file is compared byte for byte, so any byte order mark or trailing byte would fail
  // the test.
  EXPECT_EQ(ReadFileBytes(statusPath), Utf16Ascii(expected));
  EXPECT_EQ(CountLogLines("Create status file " + statusPath), 1);
}

TEST_F(StatusFileTest, FailureWithoutFilesHasAnEmptyFileSection) {
  // With an empty file text, the [Files] header is followed directly by the blank separator line.
  WriteStatusFile(TestLog(), false, *settings, 0, 0, "");
  std::string text = ReadFileBytes(statusPath);
  EXPECT_NE(text.find(Utf16Ascii("  Errors=1\r\n  PageCount=0\r\n  FileCount=0\r\n\r\n[Files]\r\n"
                                 "\r\n[PDF Printer]\r\n")),
            std::string::npos);
}

TEST_F(StatusFileTest, PageFilesAreListedOneLineEachWhateverTheLineBreak) {
  // The first line ends in "\n", the second in "\r\n" and the third has no ending; all three must
  // come out as separate CRLF-terminated lines.
  WriteStatusFile(TestLog(), true, *settings, 2, 3,
                  "  File1=/o/a-1.png\n  File2=/o/a-2.png\r\n  File3=/o/a-3.png");
  EXPECT_NE(ReadFileBytes(statusPath)
                .find(Utf16Ascii("[Files]\r\n  File1=/o/a-1.png\r\n  File2=/o/a-2.png\r\n"
                                 "  File3=/o/a-3.png\r\n\r\n[PDF Printer]")),
            std::string::npos);
}

TEST_F(StatusFileTest, ReplacesALongerPreviousFileCompletely) {
  // A 100000-byte file already exists; the new, much shorter content must truncate it, not
  // overwrite its start.
  WriteFileBytes(statusPath, std::string(100000, 'x'));
  WriteStatusFile(TestLog(), true, *settings, 1, 1, "  File1=a");
  std::string text = ReadFileBytes(statusPath);
  EXPECT_EQ(text.find("xxxx"), std::string::npos);
  EXPECT_LT(text.size(), 1000u);
  // The last four bytes are CRLF in UTF-16, so nothing of the old content follows the last
  // settings line.
  EXPECT_EQ(text.substr(text.size() - 4), Utf16Ascii("\r\n"));
}

TEST_F(StatusFileTest, PathIsTrimmedAndEmptySettingWritesNothing) {
  // Blanks around the path are trimmed, so the file is created at the plain path.
  settings->Set("statusfile", "  " + statusPath + "  ");
  WriteStatusFile(TestLog(), true, *settings, 1, 1, "");
  EXPECT_TRUE(PathExists(statusPath));

  EmptyLog();
  // A value of blanks only trims to empty, which writes no file and logs no "Create status file"
  // line.
  settings->Set("statusfile", "   ");
  WriteStatusFile(TestLog(), true, *settings, 1, 1, "");
  EXPECT_EQ(CountLogLines("Create status file"), 0);
}

TEST_F(StatusFileTest, TextBeyondAsciiIsWrittenAsUtf16) {
  // The setting is given in UTF-8 and must be transcoded, not widened byte by byte as Utf16Ascii
  // does.
  settings->Set("title", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");  // é € and an emoji
  WriteStatusFile(TestLog(), true, *settings, 1, 1, "");
  const std::string bytes = ReadFileBytes(statusPath);
  // The emoji lies outside the 16-bit range, so it takes two UTF-16 units, which is four bytes.
  const std::string expected = Utf16Ascii("  title=Caf") + std::string("\xE9\x00", 2) +
                               Utf16Ascii(" ") + std::string("\xAC\x20", 2) + Utf16Ascii(" ") +
                               std::string("\x3D\xD8\x00\xDE", 4) + Utf16Ascii("\r\n");
  EXPECT_NE(bytes.find(expected), std::string::npos);
}

TEST_F(StatusFileTest, PasswordsAreLeftOutOfTheSettings) {
  settings->Set("ownerpassword", "owner-secret");
  settings->Set("userpassword", "user-secret");
  settings->Set("keylength", "128");
  WriteStatusFile(TestLog(), true, *settings, 1, 1, "");
  const std::string text = ReadFileBytes(statusPath);
  // Neither the password values nor the key names may appear in the file.
  EXPECT_EQ(text.find(Utf16Ascii("secret")), std::string::npos);
  EXPECT_EQ(text.find(Utf16Ascii("password")), std::string::npos);
  EXPECT_NE(text.find(Utf16Ascii("  keylength=128\r\n")), std::string::npos);
  // Only the written file leaves the passwords out; the dictionary passed in keeps them.
  EXPECT_EQ(settings->Item("ownerpassword"), "owner-secret");  // the job keeps them
}

TEST_F(StatusFileTest, UnwritablePathRaisesWithTheDocumentedDescription) {
  // The parent folder does not exist, so the file cannot be created.
  const std::string missing = dir / "no-such-folder/status.txt";
  settings->Set("statusfile", missing);
  try {
    WriteStatusFile(TestLog(), false, *settings, 0, 0, "");
    FAIL() << "no error raised";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), err::kFileNotFound);
    EXPECT_EQ(e.Source(), "WriteStatusFile");
    // rfind with start 0 checks for a prefix; the text after "Error 53: " is not fixed by the
    // test.
    EXPECT_EQ(e.Description().rfind("Error writing status file '" + missing + "'. Error 53: ", 0),
              0u)
        << e.Description();
  }
}

}  // namespace
}  // namespace nimbra
