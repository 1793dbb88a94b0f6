#pragma once
// Running the command-line tools (Ghostscript, qpdf, poppler) of the PDF test helpers.
#include <string>

namespace nimbra::test {

// Standard output of the command line run by /bin/sh ("" when it cannot run).
std::string PdfShell(const std::string& commandLine);
// `text` single-quoted for /bin/sh.
std::string PdfShellQuote(const std::string& text);

}  // namespace nimbra::test
