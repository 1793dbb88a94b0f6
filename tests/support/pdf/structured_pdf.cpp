/*
 * Builds test source PDFs. A PostScript program is written beside the target, run through
 * Ghostscript's pdfwrite, then removed. MakeStructuredPdf writes its pages that way into a
 * temporary plain PDF and lets qpdf produce the final file from it with page 2 turned.
 */
#include "tests/support/pdf/structured_pdf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "tests/support/pdf/pdf_shell.h"

namespace nimbra::test {

bool MakePdfFromPostScript(const std::string& program, const std::string& pdf) {
  const std::string source = pdf + ".src.ps";
  std::ofstream(source, std::ios::binary) << program;
  // Removing any old output first makes the final access check report this run only. Ghostscript's
  // messages are merged into the output, which is ignored.
  std::remove(pdf.c_str());
  PdfShell("gs -q -dNOPAUSE -dBATCH -dALLOWPSTRANSPARENCY -sDEVICE=pdfwrite -sOutputFile=" +
           PdfShellQuote(pdf) + " " + PdfShellQuote(source) + " 2>&1");
  std::remove(source.c_str());
  return ::access(pdf.c_str(), R_OK) == 0;
}

bool MakeStructuredPdf(const std::string& pdf, const std::string& name) {
  const std::string plain = pdf + ".plain.pdf";
  // /Count 2 makes the next two /OUT entries children of the Contents bookmark. The image's
  // DataSource hands out 900 bytes a call, one row of 300 RGB pixels, with byte i being i * 7 mod
  // 256.
  const bool made = MakePdfFromPostScript(
      "%!PS\n"
      "[ /Title (Contents " + name + ") /Count 2 /Page 1 /View [/XYZ null null null] /OUT pdfmark\n"
      "[ /Title (Letter page) /Page 2 /View [/XYZ null null null] /OUT pdfmark\n"
      "[ /Title (Wide page) /Page 3 /View [/Fit] /OUT pdfmark\n"
      "[ /Title (Source title) /Author (Source author) /DOCINFO pdfmark\n"
      "<< /PageSize [595 842] >> setpagedevice\n"
      "/Helvetica findfont 18 scalefont setfont\n"
      "72 760 moveto (First page of " + name + ") show\n"
      "[ /Rect [72 700 300 720] /Border [0 0 0] /Page 3 /View [/Fit] /Subtype /Link /ANN pdfmark\n"
      "[ /Rect [72 650 300 670] /Border [0 0 0] /Action << /S /URI /URI (https://example.org/" +
      name + ") >> /Subtype /Link /ANN pdfmark\n"
      "0 0 1 setrgbcolor 0 350 595 140 rectfill\n"
      "0.5 .setfillconstantalpha 1 0 0 setrgbcolor 100 300 150 150 rectfill\n"
      "1 .setfillconstantalpha\n"
      "[ /_objdef {field} /Subtype /Widget /FT /Tx /T (name) /V (Filled value) "
      "/Rect [72 100 300 130] /F 4 /DA (/Helv 12 Tf 0 g) /ANN pdfmark\n"
      "[ {Catalog} << /AcroForm << /Fields [ {field} ] /DA (/Helv 12 Tf 0 g) >> >> /PUT pdfmark\n"
      "gsave 400 150 translate 72 72 scale /DeviceRGB setcolorspace\n"
      "<< /ImageType 1 /Width 300 /Height 300 /BitsPerComponent 8 /Decode [0 1 0 1 0 1]\n"
      "   /ImageMatrix [300 0 0 -300 0 300] /DataSource { 900 string 0 1 899\n"
      "   { 1 index exch dup 7 mul 256 mod put } for } >> image grestore\n"
      "showpage\n"
      "<< /PageSize [612 792] >> setpagedevice /Helvetica findfont 18 scalefont setfont\n"
      "72 700 moveto (Letter page of " + name + ") show showpage\n"
      "<< /PageSize [1191 842] >> setpagedevice /Helvetica findfont 18 scalefont setfont\n"
      "72 700 moveto (Wide page of " + name + ") show showpage\n",
      plain);
  if (!made) return false;
  std::remove(pdf.c_str());
  // --rotate=+90:2 sets /Rotate 90 on page 2 only. If qpdf fails, no file exists and the check
  // below returns false.
  PdfShell("qpdf " + PdfShellQuote(plain) + " --rotate=+90:2 " + PdfShellQuote(pdf) + " 2>&1");
  std::remove(plain.c_str());
  ::chmod(pdf.c_str(), 0644);
  return ::access(pdf.c_str(), R_OK) == 0;
}

}  // namespace nimbra::test
