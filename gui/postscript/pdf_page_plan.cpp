#include "gui/postscript/pdf_page_plan.h"

#include <map>

#include "gui/postscript/postscript_header.h"
#include "gui/postscript/stamp.h"
#include "platform/files.h"
#include "settings/settings_keys.h"

namespace nimbra {

// The page set-up draws on a page when its "isnamed" says the page being composed is the one
// the patched PostScript named last. A PDF names none: every page that begins is drawn, with
// the page's own background. BeginPage runs again after the PDF reader sets a page's size (the
// erase that follows takes away what was drawn before); the drawing that stays is the one on
// the page as the reader composes it. Blending the stamp into the finished page is for
// PostScript that flattened its transparency; a PDF keeps its transparency, so never here.
std::string MakePdfPagePlan(const Dictionary& jobSettings, const Dictionary* pageMap) {
  const bool stampUnderPage =
      WatermarkLayer(jobSettings) == "bottom" && WatermarkEnabled(jobSettings);
  std::string drawings;
  std::string table;
  std::map<std::string, int> drawingNumbers;
  if (pageMap != nullptr) {
    for (const auto& entry : *pageMap) {
      const std::string& eps = entry.value.Text();
      if (eps.empty()) continue;
      auto [found, added] = drawingNumbers.emplace(eps, static_cast<int>(drawingNumbers.size()));
      if (added) {
        std::string drawing = ReadFile(eps);
        if (!drawing.ends_with('\n')) drawing += "\r\n";
        drawings += drawing;
      }
      table += entry.key + " " + std::to_string(found->second) + "\r\n";
    }
  }
  return "% Pages of a PDF: each page's background and the stamp under it, drawn as it begins\r\n"
         "NimbraPage /drawings [\r\n" +
         drawings + "] put\r\n" + "NimbraPage /plan <<\r\n" + table + ">> put\r\n" +
         "NimbraPage /under " + (stampUnderPage ? "true" : "false") + " put\r\n" +
         "NimbraPage /isnamed { true } bind put\r\n"
         "NimbraPage /drawpage NimbraPage /draw get put\r\n"
         "NimbraPage /draw {\r\n"
         "  NimbraPage /plan get NimbraPage /current get exec 2 copy known {\r\n"
         "    get NimbraPage /drawings get exch get\r\n"
         "  } { pop pop null } ifelse\r\n"
         "  NimbraPage exch /background exch put\r\n"
         "  NimbraPage /stamp NimbraPage /under get put\r\n"
         "  NimbraPage /blend false put\r\n"
         "  NimbraPage /drawpage get exec\r\n"
         "} bind put\r\n";
}

std::string MakeDocumentTrailer(const Dictionary& jobSettings) {
  return MakeDocInfoMark(jobSettings);
}

}  // namespace nimbra
