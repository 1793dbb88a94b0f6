// The parameter file of the PDF passes: lines, order, quoting, encryption placement, PDF/A.
#include "gui/render/pdf_parameters.h"

#include <gtest/gtest.h>

#include <sstream>

#include "gui/render/parameter_lines.h"
#include "platform/dictionary.h"
#include "platform/error.h"
#include "platform/files.h"
#include "render_world_support.h"

namespace nimbra {
namespace {

// Splits at '\n' without keeping the line ends. Text that ends in a newline gives no empty last
// element.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each test sets settings_ and calls Write, which runs WritePdfParameters into a file inside the
// RenderWorld. The two default inputs stand for the header program and the patched document of the
// rendering pass.
class PdfParametersTest : public ::testing::Test {
 protected:
  // Writes the file for these settings and returns its lines; the font path line is checked
  // here and replaced by "<fonts>", since its folders depend on the machine.
  std::vector<std::string> Write(bool appendPass = false,
                                 std::vector<std::string> inputs = {"/t/s_header.ps",
                                                                    "/t/s_patched.ps"}) {
    const std::string file = world_.Path("params.gs");
    WritePdfParameters(file, "/t/s_printer.pdf", settings_, appendPass, "/t/s_params.out", inputs,
                       world_.CacheFolder());
    const std::string text = test_support::ReadFileBytes(file);
    EXPECT_EQ(text.find('\r'), std::string::npos) << "line ends are LF only";
    EXPECT_EQ(text.back(), '\n') << "the last line is ended too";
    std::vector<std::string> lines = Lines(text);
    for (std::string& line : lines) {
      if (line.rfind("\"-sFONTPATH#", 0) == 0) {
        EXPECT_EQ(line.back(), '"');
        line = "<fonts>";
      }
    }
    return lines;
  }

  test::RenderWorld world_;
  Dictionary settings_;
};

// The expected order is the four fixed switches, the stdout file, the device, the font path, the
// output file and compatibility level 1.6. Then come "-c" and "-f", and the inputs last, each
// quoted.
TEST_F(PdfParametersTest, DefaultSettingsGiveThePlainRenderingPass) {
  EXPECT_EQ(Write(), (std::vector<std::string>{
                         "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "\"-sstdout#/t/s_params.out\"",
                         "-sDEVICE#pdfwrite", "<fonts>", "\"-sOutputFile#/t/s_printer.pdf\"",
                         "-dCompatibilityLevel#1.6", "-c", "-f", "\"/t/s_header.ps\"",
                         "\"/t/s_patched.ps\""}));
}

// The preset is written in lower case at index 5, which moves the device line to index 6.
TEST_F(PdfParametersTest, PresetIsWrittenInLowerCaseBeforeTheDevice) {
  settings_.Set("target", "Screen");
  const auto lines = Write();
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[5], "-dPDFSETTINGS#/screen");
  EXPECT_EQ(lines[6], "-sDEVICE#pdfwrite");
}

// PDF/A puts three lines before -q, shifting everything by 3. Its definition file goes after -c
// and -f and before the inputs. That gives 13 + 3 + 1 = 17 lines, with the definition file at 14
// and the inputs at 15 and 16. The file must also exist on disk.
TEST_F(PdfParametersTest, PdfaAddsItsLinesAndTheDefinitionFileBeforeTheInputs) {
  settings_.Set("pdfa", " YES ");
  const auto lines = Write();
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0], "-dPDFA");
  EXPECT_EQ(lines[1], "-sProcessColorModel=DeviceCMYK");
  EXPECT_EQ(lines[2], "-sColorConversionStrategy=CMYK");
  EXPECT_EQ(lines[3], "-q");
  EXPECT_EQ(lines[14], "\"" + PdfaDefinitionFile() + "\"");
  EXPECT_TRUE(PathExists(PdfaDefinitionFile())) << PdfaDefinitionFile();
  EXPECT_EQ(lines[15], "\"/t/s_header.ps\"");
}

// Only "yes" in any case, after trimming, enables PDF/A. "y" does not.
TEST_F(PdfParametersTest, PdfaFlagIsTrimmedAndCaseInsensitiveOnly) {
  for (const auto& [value, expected] : std::vector<std::pair<std::string, bool>>{
           {"yes", true}, {"Yes ", true}, {"no", false}, {"", false}, {"y", false}}) {
    settings_.Set("pdfa", value);
    EXPECT_EQ(PdfaEnabled(settings_), expected) << "'" << value << "'";
  }
}

// Each case fixes the order: owner password, user password, -dEncryptionR#3, key length, then
// permissions. -dEncryptionR#3 is always present. The other lines appear only when their setting
// is non-empty, and every line, the last included, ends with '\n'.
TEST_F(PdfParametersTest, EncryptionLinesFollowTheSettings) {
  struct Case {
    const char* owner;
    const char* user;
    const char* keyLength;
    const char* permissions;
    const char* expected;
  };
  for (const Case& c : {
           Case{"own", "usr", "128", "61632",
                "-sOwnerPassword#own\n-sUserPassword#usr\n-dEncryptionR#3\n-dKeyLength#128\n"
                "-dPermissions#61632\n"},
           Case{"own", "", "40", "", "-sOwnerPassword#own\n-dEncryptionR#3\n-dKeyLength#40\n"},
           Case{"own", "", "", "63700", "-sOwnerPassword#own\n-dEncryptionR#3\n-dPermissions#63700\n"},
           // Ghostscript splits a bare value at blanks: such a value is quoted as a whole, and
           // a quotation mark in it is escaped.
           Case{"my secret", "a\"b", "", "",
                "\"-sOwnerPassword#my secret\"\n\"-sUserPassword#a\\\"b\"\n-dEncryptionR#3\n"},
       }) {
    settings_.Set("ownerpassword", c.owner);
    settings_.Set("userpassword", c.user);
    settings_.Set("keylength", c.keyLength);
    settings_.Set("permissions", c.permissions);
    EXPECT_TRUE(EncryptionEnabled(settings_));
    EXPECT_EQ(EncryptionParameters(settings_), c.expected);
  }
}

// A user password without an owner password enables no encryption, so no line of the file mentions
// a password.
TEST_F(PdfParametersTest, UserPasswordAloneDoesNotEncrypt) {
  settings_.Set("userpassword", "usr");
  EXPECT_FALSE(EncryptionEnabled(settings_));
  for (const std::string& line : Write()) EXPECT_EQ(line.find("Password"), std::string::npos) << line;
}

TEST_F(PdfParametersTest, EncryptionGoesIntoTheAppendPassWhenOneFollows) {
  settings_.Set("ownerpassword", "own");
  const auto contains = [](const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  // No append pass: the rendering pass encrypts, right after the preset and before the device.
  auto lines = Write();
  ASSERT_TRUE(contains(lines, "-sOwnerPassword#own"));
  // Index 5 is right after the five fixed lines. The owner password and the revision line come
  // before the device line.
  EXPECT_EQ(lines[5], "-sOwnerPassword#own");
  EXPECT_EQ(lines[6], "-dEncryptionR#3");
  EXPECT_EQ(lines[7], "-sDEVICE#pdfwrite");

  settings_.Set("mergefile", "  /docs/existing.pdf ");
  // With a merge file set, the rendering pass (appendPass false) leaves the encryption out and the
  // append pass carries it. That way the merged result is encrypted once, at the end.
  EXPECT_FALSE(contains(Write(false), "-sOwnerPassword#own"));
  EXPECT_TRUE(contains(Write(true, {"/t/me.ps", "/a.pdf", "/b.pdf"}), "-sOwnerPassword#own"));

  settings_.Set("mergefile", "   ");  // blank counts as none
  EXPECT_TRUE(contains(Write(false), "-sOwnerPassword#own"));
}

// The last three lines are the append pass's inputs in the order given, each quoted, with the
// blank in "/old file.pdf" kept.
TEST_F(PdfParametersTest, AppendPassListsItsThreeInputsInOrder) {
  const auto lines = Write(true, {"/t/s_mergeheader.ps", "/old file.pdf", "/t/s_printer.pdf"});
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"\"/t/s_mergeheader.ps\"", "\"/old file.pdf\"",
                                      "\"/t/s_printer.pdf\""}));
}

// Whatever a settings file holds (a one-shot file may be written from untrusted input), a value
// reaches Ghostscript as exactly one argument, checked with Ghostscript's own reading of the file.
TEST_F(PdfParametersTest, EverySettingValueReachesGhostscriptAsOneArgument) {
  // Each case gives a value and the exact line expected. Values holding whitespace or a quotation
  // mark are quoted as a whole, with \" inside. An apostrophe or an inner backslash stays bare.
  const struct {
    std::string value;
    std::string line;
  } cases[] = {
      {"x\" \"-dNOSAFER", "\"-sFoo#x\\\" \\\"-dNOSAFER\""},
      {"-r300 -dNOSAFER", "\"-sFoo#-r300 -dNOSAFER\""},
      {"tab\tand\vform\ffeed", "\"-sFoo#tab\tand\vform\ffeed\""},
      {"it's", "-sFoo#it's"},
      {"back\\slash", "-sFoo#back\\slash"},
      {"\"whole\"", "\"-sFoo#\\\"whole\\\"\""},
      {"a\\b c", "\"-sFoo#a\\b c\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // ValueArgument quotes only when a value needs it. QuotedArgument, below, always quotes.
    const std::string line = ValueArgument("-sFoo#", c.value);
    EXPECT_EQ(line, c.line);
    const std::string file = world_.Path("one.gs");
    test_support::WriteFileBytes(file, line + "\n");
    // Ghostscript reads the line through @file, and then the -c program prints the string Foo.
    // print adds no newline, so the output must equal the value byte for byte.
    const test::ToolResult run = test::RunTool("gs -q -dSAFER -dNODISPLAY -dBATCH @" + file +
                                               " -c 'Foo print flush quit'");
    EXPECT_EQ(run.output, c.value);
  }
  EXPECT_EQ(QuotedArgument("-sOutputFile#", "/a b/it's \"x\".pdf"),
            "\"-sOutputFile#/a b/it's \\\"x\\\".pdf\"");
  EXPECT_EQ(ValueArgument("-sDEVICE#", "pdfwrite"), "-sDEVICE#pdfwrite");
}

// The value is refused if it holds a line break, ends in a backslash, or has a backslash before a
// quotation mark. The error is err::kGeneral, and its description names the option and the reason
// but never the value.
TEST_F(PdfParametersTest, ValuesNoArgumentCanCarryAreRefusedWithoutShowingThem) {
  const struct {
    const char* value;
    const char* reason;
  } cases[] = {
      {"x\n-dNOSAFER", "a line break"},
      {"x\r", "a line break"},
      {"secret\\", "a backslash at its end"},
      {"secret \\", "a backslash at its end"},
      {"secret\\\" -dNOSAFER", "a backslash before a quotation mark"},
  };
  for (const auto& c : cases) {
    settings_.Set("ownerpassword", c.value);
    try {
      EncryptionParameters(settings_);
      ADD_FAILURE() << "accepted: " << c.value;
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), err::kGeneral);
      EXPECT_EQ(e.Description(), std::string("A setting cannot be passed to Ghostscript as "
                                             "-sOwnerPassword#...: its value holds ") +
                                     c.reason + ".");
    }
  }
  settings_.Set("ownerpassword", "");
  // An input path with a line break in it also makes Write throw.
  EXPECT_THROW(Write(false, {"/t/evil\n-dNOSAFER.ps"}), Error);
}

// Write returns every line of the file. If the shorter PDF/A-less file did not replace the whole
// earlier one, its line count would not drop.
TEST_F(PdfParametersTest, RewritingReplacesTheWholeFile) {
  settings_.Set("pdfa", "yes");
  const std::size_t longer = Write().size();
  settings_.Set("pdfa", "no");
  EXPECT_LT(Write().size(), longer);
}

}  // namespace
}  // namespace nimbra
