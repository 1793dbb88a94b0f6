/*
 * These tests check the preparation of a printed PDF before rendering. MendTextMapping rewrites
 * ToUnicode CMap bfrange entries whose destination is an array into bfchar entries, and returns ""
 * when there is nothing to change. ReadPdfInput reads a PDF, counts its pages, and returns either
 * the original path or a copy written at the given path. The copy is made when a text map needs
 * mending or, for PDF/A, when attached files must go. It is appended as an update where the cases
 * allow, otherwise written whole. The fixtures build small PDFs through qpdf in a temporary folder
 * and check the results with qpdf and pdfdetach.
 */
#include "gui/render/pdf_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/error.h"

namespace nimbra {
namespace {

// In the first case, "<0001> <0003> [<0051> <0075> <0421>]" becomes three bfchar lines, and the
// bfrange count drops from 2 to 1. In the second case the only range is emptied, so its block
// disappears. Codes are upper-cased but keep their width: <0a> becomes <0A>, still two hex digits.
TEST(PdfInput, TextMappingRangesGivenAsArraysBecomeSingleCodes) {
  const struct {
    const char* name;
    std::string cmap;
    std::string mended;  // "" when nothing is to be mended
  } cases[] = {
      {"an array range among plain ranges",
       "begincmap\n2 beginbfrange\n<0000> <0000> <0000>\n<0001> <0003> [<0051> <0075> <0421>]\n"
       "endbfrange\nendcmap\n",
       "begincmap\n1 beginbfrange\n<0000> <0000> <0000>\nendbfrange\n3 beginbfchar\n"
       "<0001> <0051>\n<0002> <0075>\n<0003> <0421>\nendbfchar\nendcmap\n"},
      {"one-byte codes, the array on several lines, a surrogate pair",
       "1 beginbfrange <0a> <0b> [<0041>\n<D83DDE00>] endbfrange",
       "2 beginbfchar\n<0A> <0041>\n<0B> <D83DDE00>\nendbfchar\n"},
      {"an array longer than its range gives only the range's codes",
       "1 beginbfrange\n<01> <02> [<0041> <0042> <0043>]\nendbfrange\n",
       "2 beginbfchar\n<01> <0041>\n<02> <0042>\nendbfchar\n"},
      {"plain ranges only: nothing to mend",
       "2 beginbfrange\n<0000> <0000> <0000>\n<001F> <0028> <0030>\nendbfrange\n", ""},
      {"single codes only: nothing to mend", "1 beginbfchar\n<01> <0041>\nendbfchar\n", ""},
      {"a block this mending does not understand stays as it is",
       "1 beginbfrange\n<01> <02> [/a /b]\nendbfrange\n", ""},
      {"no end of the block", "1 beginbfrange\n<01> <02> [<0041> <0042>]\n", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MendTextMapping(c.cmap), c.mended) << c.name;
  }
  // More than 100 codes: blocks of at most 100 entries, as CMaps allow.
  std::string array;
  // Here 150 codes run from <0000> to <0095> (0x95 is 149). They are split into a block of 100 and
  // a block of 50, and the second block starts at code 100, which is 0x64.
  for (int i = 0; i < 150; ++i) array += "<0041>";
  const std::string mended =
      MendTextMapping("1 beginbfrange\n<0000> <0095> [" + array + "]\nendbfrange\n");
  // A result of 0 means the mended text begins with the first full block. The emptied bfrange
  // block leaves nothing in front of it.
  EXPECT_EQ(mended.find("100 beginbfchar\n<0000> <0041>\n"), 0u) << mended.substr(0, 80);
  EXPECT_NE(mended.find("endbfchar\n50 beginbfchar\n<0064> <0041>\n"), std::string::npos);
}

// Each test gets its own mkdtemp folder, which TearDown removes with everything in it.
class PdfInputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in the array in place, so after the call pattern holds the real
    // folder name.
    char pattern[] = "/tmp/nimbra-pdf-input-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
  std::string File(const std::string& name) const { return folder_ + "/" + name; }
  // A one-page PDF with a Type 0 font whose text mapping is `cmap` (written through qpdf, which
  // makes its cross-reference table).
  std::string MakePdf(const std::string& name, const std::string& cmap) const {
    const std::string raw = File(name + ".raw");
    // /Length is set to cmap.size() so that the stream's declared length matches its bytes. The
    // raw file has no cross-reference table; qpdf writes one into the .pdf.
    std::ofstream(raw, std::ios::binary)
        << "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
           "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
           "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200]"
           " /Resources << /Font << /F1 4 0 R >> >> >>\nendobj\n"
           "4 0 obj\n<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H"
           " /ToUnicode 5 0 R >>\nendobj\n"
           "5 0 obj\n<< /Length " << cmap.size() << " >>\nstream\n" << cmap
        << "\nendstream\nendobj\ntrailer\n<< /Size 6 /Root 1 0 R >>\n%%EOF\n";
    const std::string pdf = File(name + ".pdf");
    std::system(("qpdf '" + raw + "' '" + pdf + "' 2>/dev/null").c_str());
    return pdf;
  }
  static std::string ReadAll(const std::string& path) {
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
  }
  // If the path has no '/', rfind returns npos and npos + 1 wraps to 0, so the whole string is
  // returned.
  static std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }
  std::string folder_;
};

// The first PDF holds only bfchar maps. It is returned by its own path, and nothing is created at
// the mended path, since access with F_OK fails. The second holds an array range, so its copy at
// the given path is what gets rendered.
TEST_F(PdfInputFiles, AMappingToMendGivesAMendedCopyAnyOtherPdfIsRenderedAsItIs) {
  const std::string plain = MakePdf("plain", "1 beginbfchar\n<01> <0041>\nendbfchar\n");
  PdfInput input = ReadPdfInput(plain, File("mended-plain.pdf"), false);
  EXPECT_EQ(input.pages, 1);
  EXPECT_EQ(input.file, plain);
  EXPECT_NE(::access(File("mended-plain.pdf").c_str(), F_OK), 0);

  const std::string arrays = MakePdf("arrays", "1 beginbfrange\n<01> <02> [<0041> <0042>]\nendbfrange\n");
  input = ReadPdfInput(arrays, File("mended.pdf"), false);
  EXPECT_EQ(input.pages, 1);
  ASSERT_EQ(input.file, File("mended.pdf"));
  // Read back through qpdf, uncompressed: the map is the mended one.
  std::system(("qpdf --qdf --object-streams=disable '" + File("mended.pdf") + "' '" +
               File("mended.qdf") + "' 2>/dev/null").c_str());
  std::ostringstream qdf;
  qdf << std::ifstream(File("mended.qdf"), std::ios::binary).rdbuf();
  EXPECT_NE(qdf.str().find("2 beginbfchar\n<01> <0041>\n<02> <0042>\nendbfchar"), std::string::npos)
      << qdf.str();
}

// The mended maps are appended to a copy of the file as an update (the file's own bytes stay as
// they are, whatever they hold); a file an update cannot safely go after is written whole.
TEST_F(PdfInputFiles, TheMendedMapsAreAnUpdateAppendedToTheFileWhereThatIsSafe) {
  // One PDF needing mending is turned into four variants: a cross-reference stream, no line end
  // after %%EOF, encrypted, and a broken startxref.
  const std::string arrays =
      MakePdf("arrays", "1 beginbfrange\n<01> <02> [<0041> <0042>]\nendbfrange\n");
  const std::string streams = File("streams.pdf");
  // --object-streams=generate makes qpdf write a cross-reference stream instead of a table.
  std::system(("qpdf --object-streams=generate '" + arrays + "' '" + streams + "'").c_str());
  const std::string unended = File("unended.pdf");
  {
    std::string bytes = ReadAll(arrays);
    while (bytes.back() == '\n') bytes.pop_back();
    std::ofstream(unended, std::ios::binary) << bytes;
  }
  const std::string encrypted = File("encrypted.pdf");
  // Encrypted with an empty user password, the owner password "owner", and 256-bit keys.
  std::system(("qpdf --encrypt '' owner 256 -- '" + arrays + "' '" + encrypted + "'").c_str());
  const std::string repaired = File("repaired.pdf");
  {
    // A cross-reference table that points wrong: qpdf reads the file only by repairing it.
    std::string bytes = ReadAll(arrays);
    const std::size_t at = bytes.rfind("startxref\n");
    ASSERT_NE(at, std::string::npos);
    // startxref is pointed at offset 9, where no cross-reference section starts.
    std::ofstream(repaired, std::ios::binary) << bytes.substr(0, at) << "startxref\n9\n%%EOF\n";
  }
  const struct {
    const char* name;
    std::string file;
    bool appended;
  } cases[] = {
      {"cross-reference table", arrays, true},
      {"cross-reference stream", streams, true},
      {"no line end after %%EOF", unended, true},
      {"encrypted: written whole", encrypted, false},
      {"read only by repair: written whole", repaired, false},
  };
  for (const auto& c : cases) {
    const std::string mended = File(std::string("m-") + FileNameOf(c.file));
    const PdfInput input = ReadPdfInput(c.file, mended, false);
    ASSERT_EQ(input.file, mended) << c.name;
    EXPECT_EQ(input.pages, 1) << c.name;
    const std::string original = ReadAll(c.file);
    const std::string copy = ReadAll(mended);
    // "Appended" means the original bytes are an exact prefix of the copy. For the files written
    // whole, they must not be.
    EXPECT_EQ(copy.compare(0, original.size(), original) == 0, c.appended) << c.name;
    // qpdf --check returns exit status 0 only when it finds no errors in the copy.
    EXPECT_EQ(std::system(("qpdf --check '" + mended + "' >/dev/null 2>&1").c_str()), 0) << c.name;
    // Read back through qpdf, uncompressed: the map is the mended one.
    std::system(("qpdf --qdf --object-streams=disable --password=owner '" + mended + "' '" +
                 mended + ".qdf' 2>/dev/null").c_str());
    EXPECT_NE(ReadAll(mended + ".qdf").find("2 beginbfchar\n<01> <0041>\n<02> <0042>\nendbfchar"),
              std::string::npos)
        << c.name;
  }
}

// The input has a plain text map and one attached file. Without PDF/A it is returned as is, and
// its attachment is still listed. For PDF/A a copy without attachments is written and returned.
TEST_F(PdfInputFiles, ForPdfaTheAttachedFilesAreLeftOutOfTheCopy) {
  const std::string pdf = MakePdf("plain", "1 beginbfchar\n<01> <0041>\nendbfchar\n");
  const std::string attached = File("attached.pdf");
  const std::string note = File("note.txt");
  std::ofstream(note) << "a note\n";
  std::system(("qpdf '" + pdf + "' --add-attachment '" + note + "' -- '" + attached + "'").c_str());
  const struct {
    bool forPdfa;
    bool copied;
  } cases[] = {{false, false}, {true, true}};
  for (const auto& c : cases) {
    const std::string copy = File(c.forPdfa ? "pdfa.pdf" : "normal.pdf");
    const PdfInput input = ReadPdfInput(attached, copy, c.forPdfa);
    EXPECT_EQ(input.file, c.copied ? copy : attached) << c.forPdfa;
    // The first line of pdfdetach -list is the count of embedded files, which is all that is
    // compared.
    std::FILE* list = ::popen(("pdfdetach -list '" + input.file + "'").c_str(), "r");
    char line[200] = {};
    ASSERT_NE(std::fgets(line, sizeof line, list), nullptr);
    ::pclose(list);
    EXPECT_EQ(std::string(line), c.forPdfa ? "0 embedded files\n" : "1 embedded files\n");
  }
}

// The header is valid but there are no objects. ReadPdfInput must throw an Error whose number is
// err::kUnreadableDocument and whose description starts with the fixed prefix. ADD_FAILURE is
// reached only if nothing was thrown.
TEST_F(PdfInputFiles, AFileThatIsNoReadablePdfIsError1016) {
  std::ofstream(File("broken.pdf"), std::ios::binary) << "%PDF-1.4\nno objects at all\n";
  try {
    ReadPdfInput(File("broken.pdf"), File("m.pdf"), false);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), err::kUnreadableDocument);
    EXPECT_EQ(e.Description().rfind("The printed PDF cannot be read: ", 0), 0u) << e.Description();
  }
}

}  // namespace
}  // namespace nimbra
