#include "gui/driver/show_document.h"

#include "gui/user_interface/user_interface.h"
#include "platform/text.h"
#include "settings/localisation.h"

namespace nimbra {
namespace {

bool EndsWithPdf(const std::string& path) { return EndsWithIgnoringAsciiCase(path, ".pdf"); }

}  // namespace

std::string ShowDocumentMessage(const Labels& labels, const std::string& path,
                                ShellOpenStatus status) {
  switch (status) {
    case ShellOpenStatus::kOpened:
      return {};
    case ShellOpenStatus::kNoAssociation:
      if (!EndsWithPdf(path)) {
        return ReplaceAll(
            labels.Localize("[L164]The program was unable to show the document. The "
                            "extension of your document file name should be PDF. Please "
                            "change that and try again.\n\nFile name: %1"),
            "%1", path);
      }
      return labels.Localize(
          "[L125]The printer was unable to open the PDF document.\n\nMake sure you "
          "have a PDF document reader installed on your computer.\n\nFree PDF "
          "readers can be installed from your system's software centre or package "
          "manager.");
    case ShellOpenStatus::kFailed:
      break;
  }
  // xdg-open reports no error code of its own beyond "no application" (above), so there is no
  // code and system text to name; the file is named instead.
  return labels.Localize("[L126]Error opening the PDF Document.") +
         "\n\nThe desktop could not open '" + path + "' with its default application.";
}

void ShowDocument(const Labels& labels, const std::string& path, UserInterface& ui,
                  const DocumentOpener& open) {
  ShellOpenStatus status;
  try {
    status = open(path);
  } catch (...) {
    status = ShellOpenStatus::kFailed;
  }
  std::string message = ShowDocumentMessage(labels, path, status);
  if (message.empty()) return;
  try {
    ui.ShowMessage(message, MessageIcon::kExclamation);
  } catch (...) {
    // Showing the document is a courtesy: its failure must not fail the job.
  }
}

}  // namespace nimbra
