/*
 * Builds the lines that hand a page's stamp choices to the header's page set-up.
 */
#include "gui/postscript/page_setup.h"

#include "gui/postscript/postscript_header.h"
#include "gui/postscript/postscript_resources.h"
#include "gui/postscript/postscript_template.h"

namespace nimbra {

// For example, (true, false) gives "true false userdict /NimbraDrawPage get exec".
std::string PageDrawingCall(bool stampUnderPage, bool blendStamp) {
  return std::string(stampUnderPage ? "true" : "false") + (blendStamp ? " true" : " false") +
         " userdict /NimbraDrawPage get exec";
}

// The check is case-sensitive: the line must begin "%%Creator:" and contain "(ps2write)"
// somewhere.
bool BlendsStampUnderPage(std::string_view creatorLine) {
  return creatorLine.starts_with("%%Creator:") &&
         creatorLine.find("(ps2write)") != std::string_view::npos;
}

// The program, and why it does what it does, is resources/page_setup.ps.
std::string MakePageSetupProgram() { return FillTemplate(kPageSetupResource, {}); }

}  // namespace nimbra
