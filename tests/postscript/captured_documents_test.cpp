/*
 * Tests how a capture stream of whole documents written back to back is split. DocumentStarts
 * gives the byte offsets where documents begin. KindOfDocument tells PDF from PostScript by the
 * start of a document. SplitCapture writes one numbered file per document when a cut is needed,
 * and otherwise returns the capture file itself. A missing capture or a folder path must raise
 * Error.
 */
#include "gui/postscript/captured_documents.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "tests/postscript/postscript_support.h"

namespace nimbra {
namespace {

using test::TempFolder;

// Small stand-ins for what CUPS hands the backend: whole documents one after the other.
const std::string kPdf = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< >>\nendobj\ntrailer\n<< >>\n%%EOF\n";
// An incremental update appends a second trailer and end-of-file line to the same PDF. No header
// follows the first end-of-file marker, so the whole thing stays one document.
const std::string kPdfUpdated = kPdf + "2 0 obj\n<< >>\nendobj\ntrailer\n<< /Prev 9 >>\n%%EOF\n";
// One page of PostScript ending in its own end-of-file line, used to build streams with more than
// one document.
const std::string kPostScript = "%!PS-Adobe-3.0\n%%Pages: 1\n%%Page: 1 1\nshowpage\n%%EOF\n";
// PostScript that carries an EPS after a "%%EOF" of its own (an embedded document).
const std::string kPostScriptWithEps =
    "%!PS-Adobe-3.0\n%%BeginDocument: a.eps\n%!PS-Adobe-3.0 EPSF-3.0\n%%EOF\n"
    "%%EndDocument\n%%Page: 1 1\nshowpage\n%%EOF\n%!PS-Adobe-3.0 EPSF-3.0\n%%EOF\n";

// The expected offsets show the rule. A PDF header at the start of a line after a line holding
// only an end-of-file marker starts a document; blank lines, blanks and a control-D may come
// between. A PostScript header does so only after a PDF. So back-to-back PostScript and an
// embedded EPS stay in one stream. In the last row, the blank, the control-D and the LF make
// kPostScript.size() + 3.
TEST(CapturedDocuments, DocumentsBeginAtAHeaderAfterAnEndOfFileLine) {
  const struct {
    const char* name;
    std::string stream;
    std::vector<std::size_t> starts;
  } cases[] = {
      {"empty", "", {0}},
      {"one PDF", kPdf, {0}},
      {"a PDF with an incremental update", kPdfUpdated, {0}},
      {"two PDFs", kPdf + kPdf, {0, kPdf.size()}},
      {"three PDFs, CR LF between", kPdf + "\r\n" + kPdf + kPdf,
       {0, kPdf.size() + 2, 2 * kPdf.size() + 2}},
      {"a PDF, then PostScript", kPdf + kPostScript, {0, kPdf.size()}},
      {"PostScript, then a PDF", kPostScript + kPdf, {0, kPostScript.size()}},
      {"PostScript only: its documents stay one stream", kPostScript + kPostScript, {0}},
      {"an EPS inside PostScript is no document of its own", kPostScriptWithEps, {0}},
      {"an EPS inside PostScript, then a PDF", kPostScriptWithEps + kPdf,
       {0, kPostScriptWithEps.size()}},
      {"end of file marker not on a line of its own", "%PDF-1.4\nx %%EOF\n%PDF-1.4\n%%EOF\n", {0}},
      {"a header not after an end of file marker", "%PDF-1.4\n(a)\n%PDF-1.4\n%%EOF\n", {0}},
      {"a header inside a line", "%PDF-1.4\n%%EOF\nx%PDF-1.4\n%%EOF\n", {0}},
      {"blanks and a control-D before the next", kPostScript + " \x04\n" + kPdf,
       {0, kPostScript.size() + 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DocumentStarts(c.stream), c.starts) << c.name;
  }
}

// The PDF header is looked for only in the first 1024 bytes. With 1000 leading blanks it starts at
// offset 1000, inside that range; with 1024 blanks it starts just past it. Everything else counts
// as PostScript, including the empty string and a PDF that follows PostScript.
TEST(CapturedDocuments, APdfIsKnownByItsHeaderInItsFirstKilobyte) {
  EXPECT_EQ(KindOfDocument(kPdf), DocumentKind::kPdf);
  EXPECT_EQ(KindOfDocument(std::string(1000, ' ') + kPdf), DocumentKind::kPdf);
  EXPECT_EQ(KindOfDocument(std::string(1024, ' ') + kPdf), DocumentKind::kPostScript);
  EXPECT_EQ(KindOfDocument(kPostScript), DocumentKind::kPostScript);
  EXPECT_EQ(KindOfDocument(kPostScript + kPdf), DocumentKind::kPostScript);
  EXPECT_EQ(KindOfDocument(""), DocumentKind::kPostScript);
}

// When the stream holds a PDF, document i goes to the pattern with # replaced by i + 1, so the
// files are job_document_1, job_document_2 and so on. Otherwise the single entry points at the
// capture file itself. In both cases each file must hold exactly that document's bytes, and its
// kind must match KindOfDocument.
TEST(CapturedDocuments, AStreamWithAPdfIsCutIntoItsDocumentsAnyOtherStaysWhole) {
  const struct {
    const char* name;
    std::vector<std::string> documents;
    bool cut;
  } cases[] = {
      {"one PDF", {kPdfUpdated}, false},
      {"PostScript only", {kPostScript + kPostScript}, false},
      {"two PDFs", {kPdf, kPdfUpdated}, true},
      {"PDF and PostScript", {kPdf, kPostScript}, true},
      {"PostScript and PDF", {kPostScriptWithEps, kPdf}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh temporary folder for each case keeps one case's numbered files from being read by
    // the next.
    TempFolder folder;
    const std::string capture = folder.File("job_printer.ps");
    std::string stream;
    for (const std::string& document : c.documents) stream += document;
    test::WriteAll(capture, stream);
    const std::vector<CapturedDocument> documents =
        SplitCapture(capture, folder.File("job_document_#"));
    ASSERT_EQ(documents.size(), c.documents.size());
    for (std::size_t i = 0; i < documents.size(); ++i) {
      EXPECT_EQ(documents[i].file,
                c.cut ? folder.File("job_document_" + std::to_string(i + 1)) : capture);
      EXPECT_EQ(test::ReadAll(documents[i].file), c.documents[i]);
      EXPECT_EQ(documents[i].kind, KindOfDocument(c.documents[i]));
    }
  }
}

TEST(CapturedDocuments, AMissingCaptureOrAFolderIsAFileError) {
  TempFolder folder;
  // Both the missing path and the folder path must raise Error rather than yield an empty list.
  EXPECT_THROW(SplitCapture(folder.File("missing.ps"), folder.File("d_#")), Error);
  EXPECT_THROW(SplitCapture(folder.Path(), folder.File("d_#")), Error);
}

}  // namespace
}  // namespace nimbra
