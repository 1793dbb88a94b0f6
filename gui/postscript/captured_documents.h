#pragma once
// The documents of a captured job. CUPS runs the queue's filters once per document of a job and
// hands the backend one stream of all their outputs: a job of two PDFs arrives as two whole PDF
// files one after the other, a PDF and a PostScript file as the PDF followed by the PostScript.
// PostScript alone is rendered as the stream it is (Ghostscript reads documents one after the
// other); a stream with a PDF in it is cut into its documents, each rendered as what it is.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra {

enum class DocumentKind { kPostScript, kPdf };

struct CapturedDocument {
  std::string file;
  DocumentKind kind = DocumentKind::kPostScript;
};

// A PDF announces itself with "%PDF-" within its first 1024 bytes (readers allow bytes before
// it); a document that begins with "%!" is PostScript.
DocumentKind KindOfDocument(std::string_view start);

// The kind of the first document of a captured file (its first 1024 bytes); PostScript when the
// file cannot be read (the PostScript road then reports the file error).
DocumentKind KindOfCapture(const std::string& captureFile);

// Offsets at which the documents of `stream` begin (always 0 first, for an empty stream too). A
// new document begins where, after a line "%%EOF" and nothing but white space, "%PDF-" starts a
// line; after a PDF, "%!" starting a line begins one too. Inside PostScript, "%!" after "%%EOF"
// may be an embedded EPS and is no boundary; inside a PDF, "%%EOF" ends an incremental update,
// which goes on with objects, not with a document header.
std::vector<std::size_t> DocumentStarts(std::string_view stream);

// The documents of the captured file: the file itself when it holds one document or only
// PostScript; otherwise each document copied into a file of its own, named by `partPattern`
// with "#" replaced by 1, 2, ... Raises the file errors (53 missing, 75 access).
std::vector<CapturedDocument> SplitCapture(const std::string& captureFile,
                                           const std::string& partPattern);

}  // namespace nimbra
