/*
 * Writes a job's title, author, subject, keywords and creator into a PDF's Info dictionary and,
 * when the document already has an XMP metadata stream, into the matching XMP properties as well.
 * The kEntries table pairs each Info key with its XMP name, namespace and form, plus a pointer to
 * the DocumentInfo field, so one loop serves every field. The file is rewritten only when some
 * value actually differs, and then through an atomic replace beside the original. PdfaDeclared
 * reads the same metadata stream to tell whether the document claims PDF/A.
 */
#include "gui/render/pdf_document_info.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "gui/postscript/postscript_string.h"
#include "gui/render/xmp_metadata.h"
#include "platform/atomic_replace.h"
#include "platform/dictionary.h"
#include "platform/error.h"
#include "platform/file_descriptor.h"

namespace nimbra {
namespace {

// Named as the operation in every Error and SystemError raised here.
constexpr char kOperation[] = "ApplyDocumentInfo";
constexpr std::string_view kDublinCore = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view kAdobePdf = "http://ns.adobe.com/pdf/1.3/";
constexpr std::string_view kXmpBasic = "http://ns.adobe.com/xap/1.0/";

// `value` is a pointer to a DocumentInfo member, read as `info.*entry.value`, so the loops need no
// per-field code.
struct InfoEntry {
  const char* infoKey;
  std::string_view xmpName;
  std::string_view xmpNameSpace;
  XmpForm xmpForm;
  std::string DocumentInfo::*value;
};

// Each Info entry with its XMP copy, as PDF/A pairs them.
constexpr InfoEntry kEntries[] = {
    {"/Title", "dc:title", kDublinCore, XmpForm::kLanguageAlt, &DocumentInfo::title},
    {"/Author", "dc:creator", kDublinCore, XmpForm::kOrderedArray, &DocumentInfo::author},
    {"/Subject", "dc:description", kDublinCore, XmpForm::kLanguageAlt, &DocumentInfo::subject},
    {"/Keywords", "pdf:Keywords", kAdobePdf, XmpForm::kText, &DocumentInfo::keywords},
    {"/Creator", "xmp:CreatorTool", kXmpBasic, XmpForm::kText, &DocumentInfo::creator},
};

// An empty password opens without one; warnings are suppressed so a repairable file does not print
// them.
void OpenPdf(QPDF& pdf, const std::string& pdfPath, const std::string& password) {
  pdf.setSuppressWarnings(true);
  pdf.processFile(pdfPath.c_str(), password.empty() ? nullptr : password.c_str());
}

// The stream is decoded with qpdf's generalized level, so a Flate-compressed XMP packet comes back
// as plain text.
std::string MetadataText(QPDFObjectHandle metadata) {
  const std::shared_ptr<Buffer> data = metadata.getStreamData(qpdf_dl_generalized);
  return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// Writes the changed document next to the original and renames it over it, so a failure
// leaves the original untouched. Streams are copied as they are (no recompression), and the
// encryption of the original is kept.
void WriteOver(QPDF& pdf, const std::string& pdfPath) {
  AtomicReplaceRules rules;
  rules.mode = 0600;
  rules.modeIgnoresUmask = true;
  rules.existingMode = ExistingMode::kKeep;
  // A working file of the job: the delivery copies it and makes that copy durable.
  rules.sync = FileSync::kNone;
  // Turns a failing step into a message naming the PDF, e.g. kRename on "/a/x.pdf" gives "Cannot
  // replace /a/x.pdf".
  rules.error = [&](AtomicStep step, int errnoValue) {
    const char* what = step == AtomicStep::kCreate   ? "Cannot create a file beside "
                       : step == AtomicStep::kRename ? "Cannot replace "
                                                     : "Cannot write ";
    return SystemError(errnoValue, what + pdfPath, kOperation);
  };
  // For "/a/x.pdf" the folder is "/a/" and the name "x.pdf"; for "x.pdf" the folder is "." and
  // npos + 1 wraps to 0, so the whole path is the name.
  const std::size_t slash = pdfPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : pdfPath.substr(0, slash + 1);
  const UniqueFd folderFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // Failing to open the folder is reported as the create step, since no file can be made there.
  if (!folderFd.IsOpen()) throw rules.error(AtomicStep::kCreate, errno);
  ReplaceAtomically(folderFd.Get(), pdfPath.substr(slash + 1), [&](int fd) {
    // The writer closes its own stream; the descriptor that is synced and renamed stays open.
    UniqueFd copy(::dup(fd));
    FILE* file = copy.IsOpen() ? ::fdopen(copy.Get(), "wb") : nullptr;
    if (file == nullptr) throw rules.error(AtomicStep::kWrite, errno);
    // Ownership passes to the FILE only after fdopen succeeded; on failure `copy` still closes the
    // duplicate.
    copy.Release();
    QPDFWriter writer(pdf, pdfPath.c_str(), file, true);
    writer.setDecodeLevel(qpdf_dl_none);
    // Also keeps the new metadata stream unfiltered, as PDF/A-1 wants it.
    writer.setCompressStreams(false);
    writer.write();
  }, rules);
}

}  // namespace

DocumentInfo DocumentInfoFromSettings(const Dictionary& jobSettings) {
  DocumentInfo info;
  info.title = DocumentInfoText(jobSettings.Item("title"));
  info.author = DocumentInfoText(jobSettings.Item("author"));
  info.subject = DocumentInfoText(jobSettings.Item("subject"));
  info.keywords = DocumentInfoText(jobSettings.Item("keywords"));
  info.creator = DocumentInfoText(jobSettings.Item("creator"));
  return info;
}

bool ApplyDocumentInfo(const std::string& pdfPath, const DocumentInfo& info,
                       const std::string& password) {
  // Only non-empty settings are written, so an empty one leaves the document's own entry alone;
  // with none at all the file is not even opened.
  std::vector<const InfoEntry*> wanted;
  for (const InfoEntry& entry : kEntries) {
    if (!(info.*entry.value).empty()) wanted.push_back(&entry);
  }
  if (wanted.empty()) return false;

  try {
    QPDF pdf;
    OpenPdf(pdf, pdfPath, password);
    bool changed = false;

    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle infoDictionary = trailer.getKey("/Info");
    // A missing or malformed /Info is replaced by a new indirect dictionary, which counts as a
    // change.
    if (!infoDictionary.isDictionary()) {
      infoDictionary = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
      trailer.replaceKey("/Info", infoDictionary);
      changed = true;
    }
    for (const InfoEntry* entry : wanted) {
      const std::string& value = info.*entry->value;
      QPDFObjectHandle current = infoDictionary.getKey(entry->infoKey);
      // An entry already holding the same text is skipped, so re-applying identical settings does
      // not rewrite the file.
      if (!current.isString() || current.getUTF8Value() != value) {
        // PDFDocEncoding when the text fits it, else UTF-16BE with its byte-order mark.
        infoDictionary.replaceKey(entry->infoKey, QPDFObjectHandle::newUnicodeString(value));
        changed = true;
      }
    }

    QPDFObjectHandle metadata = pdf.getRoot().getKey("/Metadata");
    // XMP is updated only when the document already has a metadata stream; none is created.
    if (metadata.isStream()) {
      const std::string xmp = MetadataText(metadata);
      std::vector<XmpProperty> properties;
      bool xmpDiffers = false;
      for (const InfoEntry* entry : wanted) {
        const std::string& value = info.*entry->value;
        properties.push_back({entry->xmpName, entry->xmpNameSpace, entry->xmpForm, value});
        // A property that is absent (an empty optional) compares unequal, so it also triggers the
        // rewrite.
        xmpDiffers = xmpDiffers || XmpPropertyText(xmp, entry->xmpName) != value;
      }
      if (xmpDiffers) {
        const std::string updated = XmpWithProperties(xmp, properties);
        if (updated != xmp) {
          // Null filter and parameters store the new packet unfiltered.
          metadata.replaceStreamData(updated, QPDFObjectHandle::newNull(),
                                     QPDFObjectHandle::newNull());
          changed = true;
        }
      }
    }

    if (!changed) return false;
    WriteOver(pdf, pdfPath);
    return true;
  } catch (const Error&) {
    throw;
  } catch (const std::exception& e) {
    throw Error(err::kGeneral,
                "Unable to set the document information of " + pdfPath + ": " + e.what(),
                kOperation);
  }
}

bool ApplyDocumentInfo(const std::string& pdfPath, const Dictionary& jobSettings) {
  // The owner password is what opens the file when the job encrypts it.
  return ApplyDocumentInfo(pdfPath, DocumentInfoFromSettings(jobSettings),
                           jobSettings.Item("ownerpassword"));
}

bool PdfaDeclared(const std::string& pdfPath, const std::string& password) {
  try {
    QPDF pdf;
    OpenPdf(pdf, pdfPath, password);
    QPDFObjectHandle metadata = pdf.getRoot().getKey("/Metadata");
    if (!metadata.isStream()) return false;
    // Only a non-empty pdfaid:part counts; any failure, including a wrong password, yields false
    // rather than an error.
    const std::optional<std::string> part = XmpPropertyText(MetadataText(metadata), "pdfaid:part");
    return part.has_value() && !part->empty();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace nimbra
