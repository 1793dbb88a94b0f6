#pragma once
// What the header adds for a job that holds PDF. A PDF cannot be patched the way the captured
// PostScript is (a background and the stamp under the page named after each "%%Page:"); the
// page set-up (postscript_header.h) draws them instead when each page begins, taking the page's
// background from a table of the job's pages. The document information follows the documents
// in a file of its own: a PDF's own information would win over what comes before it.
#include <cstdint>
#include <string>

#include "platform/dictionary.h"

namespace nimbra {

// What comes before the header for such a job. A PDF page keeps the orientation it has: the
// reader applies its /Rotate, and pdfwrite must not turn the page again by the direction of its
// text (a landscape page of portrait text would be shown upright). Only before the page device
// is first set up does pdfwrite take it.
inline constexpr char kPdfPageOrientation[] =
    "<< /AutoRotatePages /None >> setdistillerparams\r\n";

// The PostScript that follows the header for such a job: every background drawing once, the
// table of pages ("1" ... to the drawing, from MakeSuperimposePageMap; null for none) and the
// page set-up's drawing of each page as it begins (background, then the stamp when it lies
// under the page). Raises the file errors of reading a drawing.
std::string MakePdfPagePlan(const Dictionary& jobSettings, const Dictionary* pageMap);

// What follows the documents: the job's document information (MakeDocInfoMark).
std::string MakeDocumentTrailer(const Dictionary& jobSettings);

}  // namespace nimbra
