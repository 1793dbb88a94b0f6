#pragma once
// A PDF the job holds, read before Ghostscript renders it: its page count (which bounds the job
// and places backgrounds, as the "%%Page:" comments do for PostScript), and a copy mended where
// Ghostscript would lose its text.
//
// Ghostscript 10.0 misreads the text mapping (ToUnicode) of fonts whose map gives a range of
// codes as an array of texts ("<0001> <0003> [<0051> <0075> <0061>]", as Qt and other
// applications write it): the PDF it writes maps those glyphs to wrong characters, and the text
// can no longer be searched or copied (Cyrillic and CJK came out as garbage). Written as single
// codes ("<0001> <0051>"), the same map is read right.
#include <cstdint>
#include <string>
#include <string_view>

namespace nimbra {

struct PdfInput {
  std::int64_t pages = 0;
  std::string file;  // what to render: the PDF itself, or its mended copy
};

// Reads `pdfFile`; when a text mapping needs mending, writes the mended copy to `mendedFile`
// (the file's bytes as they are, the mended maps appended as an update) and names it. `forPdfa`: the job makes
// PDF/A, which allows no attached files; Ghostscript 10.0 meets one by silently giving up PDF/A
// for the whole document, so the copy leaves the document's attached files out instead. A file that cannot be read
// as a PDF (damaged beyond repair, or opened only with a password) raises error 1016 naming the
// reason.
PdfInput ReadPdfInput(const std::string& pdfFile, const std::string& mendedFile, bool forPdfa);

// The text mapping with every range given as an array of texts written as single codes; ""
// when it has none (nothing to mend).
std::string MendTextMapping(std::string_view cmap);

}  // namespace nimbra
