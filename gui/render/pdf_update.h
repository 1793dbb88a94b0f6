#pragma once
// Changing a few objects of a PDF without writing the whole file again: the file is copied as
// it is and an update section (the changed objects, a cross-reference section naming only them,
// a trailer pointing back to the file's own) is appended, as the PDF format allows. A photo or
// an embedded font passes through untouched, at the speed of a file copy.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

namespace nimbra {

// Writes `outputFile`: the bytes of `pdfFile` (which `pdf` has read) followed by an update that
// holds the current state of `changed` (indirect objects of `pdf`: dictionaries, arrays, or
// streams whose data was replaced). The cross-reference section is of the kind the file's last
// one is (a table, or a stream for a file that uses them). False, writing nothing that stays,
// when the file is not one an update can be appended to safely: encrypted (the changed objects
// would have to be encrypted too), read only with repairs (its own cross-references are wrong),
// with bytes before its header, or without a readable "startxref" at its end; the caller then
// writes the whole document. Raises error 75/53 when a file cannot be read or written.
bool WritePdfWithUpdate(QPDF& pdf, const std::string& pdfFile, const std::string& outputFile,
                        const std::vector<QPDFObjectHandle>& changed);

}  // namespace nimbra
