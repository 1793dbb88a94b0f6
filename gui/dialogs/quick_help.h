#pragma once
// The quick-help panel of the options dialog: each topic's text is the language file's label
// "QH_" + topic; its first line is the heading, the rest the body.
#include <string>
#include <string_view>

namespace nimbra {

class Labels;

struct QuickHelpText {
  std::string heading;
  std::string body;
  bool operator==(const QuickHelpText&) const = default;
};

// The text of a topic. Without a text in the language file: "No Help Available" (localised)
// and the topic in square brackets as body.
QuickHelpText QuickHelp(const Labels& labels, std::string_view topic);

// The topic of a control of the options dialog ("txtPDFFileName" -> "pdffilename",
// "cmdMacro" -> "macros", ...); "" for a control without one.
std::string QuickHelpTopic(std::string_view control);

// The topic shown with a page: "tab_" + page key.
std::string PageHelpTopic(std::string_view pageKey);

}  // namespace nimbra
