/*
 * Opens a PDF with qpdf and gathers what the tests compare: each page's rotation and link
 * annotations, the outline tree, form field names and a count of partly transparent graphics
 * states. Pages are numbered first, in a map from object identity to 1-based page number, because
 * link and bookmark targets name page objects. TargetPage and ActionTarget turn destinations into
 * those numbers. Any exception qpdf raises is caught and its message kept, with readable left
 * false.
 */
#include "tests/support/pdf/pdf_structure.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <exception>
#include <map>

namespace nimbra::test {
namespace {

using PageNumbers = std::map<QPDFObjGen, int>;

// The page an explicit or named destination goes to (0 for none).
int TargetPage(QPDFObjectHandle dest, QPDFOutlineDocumentHelper& outlines,
               const PageNumbers& pages) {
  // A named destination is looked up first. It may resolve to a dictionary whose /D holds the
  // array.
  if (dest.isName() || dest.isString()) dest = outlines.resolveNamedDest(dest);
  if (dest.isDictionary() && dest.hasKey("/D")) dest = dest.getKey("/D");
  if (!dest.isArray() || dest.getArrayNItems() == 0) return 0;
  QPDFObjectHandle page = dest.getArrayItem(0);
  // An integer in place of a page object is taken as a 0-based page index, so 0 gives page 1.
  if (page.isInteger()) return static_cast<int>(page.getIntValue()) + 1;
  const auto found = pages.find(page.getObjGen());
  return found == pages.end() ? 0 : found->second;
}

int ActionTarget(QPDFObjectHandle annotation, QPDFOutlineDocumentHelper& outlines,
                 const PageNumbers& pages, std::string& uri) {
  // A /Dest key wins over an /A action. A URI action fills `uri` and returns 0, and any other
  // action kind counts as going nowhere.
  if (annotation.hasKey("/Dest")) return TargetPage(annotation.getKey("/Dest"), outlines, pages);
  QPDFObjectHandle action = annotation.getKey("/A");
  if (!action.isDictionary()) return 0;
  QPDFObjectHandle kind = action.getKey("/S");
  if (kind.isName() && kind.getName() == "/URI" && action.getKey("/URI").isString()) {
    uri = action.getKey("/URI").getUTF8Value();
    return 0;
  }
  if (kind.isName() && kind.getName() == "/GoTo") {
    return TargetPage(action.getKey("/D"), outlines, pages);
  }
  return 0;
}

void AddBookmarks(std::vector<QPDFOutlineObjectHelper> level, int depth,
                  QPDFOutlineDocumentHelper& outlines, const PageNumbers& pages,
                  std::vector<PdfBookmark>& out) {
  for (QPDFOutlineObjectHelper& item : level) {
    QPDFObjectHandle node = item.getObjectHandle();
    std::string ignored;
    // Each item is added before its children, so the list is depth first with parents ahead of
    // their kids.
    out.push_back({item.getTitle(), depth, ActionTarget(node, outlines, pages, ignored)});
    AddBookmarks(item.getKids(), depth + 1, outlines, pages, out);
  }
}

bool BelowOne(QPDFObjectHandle value) {
  // Starting at 1 makes a missing or non-numeric key count as opaque.
  double number = 1;
  return value.getValueAsNumber(number) && number < 1;
}

}  // namespace

PdfStructure ReadPdfStructure(const std::string& pdf, const std::string& password) {
  PdfStructure result;
  try {
    QPDF file;
    file.setSuppressWarnings(true);
    // An empty password opens the file without one.
    file.processFile(pdf.c_str(), password.empty() ? nullptr : password.c_str());
    QPDFPageDocumentHelper pageHelper(file);
    QPDFOutlineDocumentHelper outlines(file);
    std::vector<QPDFPageObjectHelper> pageList = pageHelper.getAllPages();
    PageNumbers pages;
    for (std::size_t i = 0; i < pageList.size(); ++i) {
      pages[pageList[i].getObjectHandle().getObjGen()] = static_cast<int>(i) + 1;
    }
    for (std::size_t i = 0; i < pageList.size(); ++i) {
      QPDFObjectHandle rotate = pageList[i].getAttribute("/Rotate", false);
      result.rotations.push_back(rotate.isInteger() ? static_cast<int>(rotate.getIntValue()) : 0);
      for (QPDFAnnotationObjectHelper& annotation : pageList[i].getAnnotations("/Link")) {
        PdfLink link;
        link.page = static_cast<int>(i) + 1;
        link.targetPage = ActionTarget(annotation.getObjectHandle(), outlines, pages, link.uri);
        result.links.push_back(link);
      }
    }
    AddBookmarks(outlines.getTopLevelOutlines(), 0, outlines, pages, result.bookmarks);
    QPDFAcroFormDocumentHelper form(file);
    for (QPDFFormFieldObjectHelper& field : form.getFormFields()) {
      result.fields.push_back(field.getFullyQualifiedName());
    }
    for (QPDFObjectHandle& object : file.getAllObjects()) {
      if (!object.isDictionary()) continue;
      // Every dictionary getAllObjects returns is checked, whatever its /Type, and one with both
      // alphas below 1 still counts once.
      if (BelowOne(object.getKey("/ca")) || BelowOne(object.getKey("/CA"))) {
        ++result.transparentStates;
      }
    }
    result.readable = true;
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  return result;
}

}  // namespace nimbra::test
