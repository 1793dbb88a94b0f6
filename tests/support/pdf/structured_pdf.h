#pragma once
// Source documents for the tests of what a conversion keeps, made with Ghostscript (pdfmarks,
// its transparency operators) and qpdf, as an application would print them.
#include <string>

namespace nimbra::test {

// Runs a PostScript program through Ghostscript's pdfwrite into `pdf` (transparency operators
// allowed: the program is the test's own). True when the PDF was written.
bool MakePdfFromPostScript(const std::string& program, const std::string& pdf);

// Three pages: A4 with a link to page 3, a link to https://example.org/<name>, a blue band
// (y 350 to 490) under a half-transparent red square (x 100 to 250, y 300 to 450), a filled-in
// form field "name" and a 300 x 300 image one inch wide; a US Letter page turned by /Rotate 90;
// an A3 landscape page. The pages say "First page of <name>", "Letter page of <name>", "Wide
// page of <name>". A bookmark tree: "Contents <name>" (page 1) with "Letter page" (2) and
// "Wide page" (3) below it. Its own title "Source title". Readable by everyone.
bool MakeStructuredPdf(const std::string& pdf, const std::string& name);

}  // namespace nimbra::test
