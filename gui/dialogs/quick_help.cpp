/*
 * Maps options-dialog controls and pages to help topics and turns a topic's localised text into a
 * heading and a body. QuickHelpTopic looks a control name up in a fixed table, and PageHelpTopic
 * derives a page's topic from its key. QuickHelp fetches and splits the text for either kind of
 * topic.
 */
#include "gui/dialogs/quick_help.h"

#include <utility>

#include "settings/localisation.h"

namespace nimbra {
namespace {

// Control name to topic, searched in order by exact, case-sensitive name. Several controls share a
// topic: the three browse buttons all lead to "browsepdf", and the four watermark position
// controls to "watermarkposition".
constexpr std::pair<std::string_view, std::string_view> kTopics[] = {
    {"txtPDFFileName", "pdffilename"},
    {"cmdBrowsePDFFileName", "browsepdf"},
    {"cmdAppendFileName", "browsepdf"},
    {"cmdSuperimposeFileName", "browsepdf"},
    {"chkConfirmOverwrite", "confirmoverwrite"},
    {"chkRememberLastFileName", "rememberlastfilename"},
    {"chkRememberLastFolderName", "rememberlastfoldername"},
    {"optShowPDF", "showpdf"},
    {"optShowDialog", "showsaveas"},
    {"rbShowSettings", "showsettings"},
    {"chkSuppressErrors", "suppresserrors"},
    {"txtAuthor", "author"},
    {"txtTitle", "title"},
    {"txtSubject", "subject"},
    {"txtKeywords", "keywords"},
    {"chkUseDefaultAuthor", "usedefaultauthor"},
    {"chkUseDefaultTitle", "usedefaulttitle"},
    {"cbQuality", "quality"},
    {"txtWatermarkText", "watermarktext"},
    {"cbWatermarkFontName", "watermarkfontname"},
    {"txtWatermarkColor", "watermarkcolor"},
    {"cmdBrowseWatermarkColor", "watermarkcolor"},
    {"txtWatermarkFontSize", "watermarkfontsize"},
    {"txtWatermarkOutlineWidth", "watermarkoutlinewidth"},
    {"cbWatermarkLayer", "watermarklayer"},
    {"cbWatermarkRotation", "watermarkrotation"},
    {"cbWatermarkVerticalPosition", "watermarkposition"},
    {"cbWatermarkHorizontalPosition", "watermarkposition"},
    {"txtWatermarkVerticalAdjustment", "watermarkposition"},
    {"txtWatermarkHorizontalAdjustment", "watermarkposition"},
    {"txtAppendFileName", "appendfilename"},
    {"cbAppendPosition", "appendposition"},
    {"txtSuperimposeFileName", "superimposefilename"},
    {"txtOwnerPassword", "ownerpassword"},
    {"txtUserPassword", "userpassword"},
    {"cbKeyLength", "keylength"},
    {"chkPermissions", "setpermissions"},
    {"cbPermissionsPrint", "permissionsprint"},
    {"chkPermissionsCopy", "permissionscopy"},
    {"cbZoom", "zoom"},
    {"chkOpenFolder", "openfolder"},
    {"cmdMacro", "macros"},
    {"cmdReset", "defaults"},
    {"cmdOK", "ok"},
    {"cmdCancel", "cancel"},
};

}  // namespace

QuickHelpText QuickHelp(const Labels& labels, std::string_view topic) {
  std::string text = labels.Localize("[QH_" + std::string(topic) + "]");
  if (text.empty()) {
    // When the topic has no text, the fallback puts the bracketed topic on a second line, so the
    // split below makes it the body; topic "zoom" gives body "[zoom]".
    text = labels.Localize("[L87]No Help Available") + "\n[" + std::string(topic) + "]";
  }
  const std::size_t lineBreak = text.find('\n');
  if (lineBreak == std::string::npos) return {text, {}};
  std::string heading = text.substr(0, lineBreak);
  // Strips the carriage return of a CRLF line end, so "Zoom\r\nText" gives heading "Zoom" and body
  // "Text". Line ends inside the body are left as they are.
  if (!heading.empty() && heading.back() == '\r') heading.pop_back();
  return {heading, text.substr(lineBreak + 1)};
}

std::string QuickHelpTopic(std::string_view control) {
  for (const auto& [name, topic] : kTopics) {
    if (name == control) return std::string(topic);
  }
  // A control that is not in the table gets an empty topic.
  return {};
}

std::string PageHelpTopic(std::string_view pageKey) { return "tab_" + std::string(pageKey); }

}  // namespace nimbra
