#include "gui/dialogs/output_name.h"

#include "gui/dialogs/dialog_text.h"
#include "platform/files.h"
#include "settings/folders.h"

namespace nimbra {
namespace {

constexpr std::string_view kPdfExtension = ".pdf";

bool EndsInPdf(std::string_view text) {
  return text.size() >= kPdfExtension.size() &&
         dialog_text::Lower(text.substr(text.size() - kPdfExtension.size())) == kPdfExtension;
}

}  // namespace

std::string DefaultOutputFolder(std::string_view output) {
  if (output.find('/') != std::string_view::npos) return FolderOf(output);
  return SpecialFolder(kDocuments) + "/";
}

std::string CompleteOutputName(std::string_view text) {
  std::string name(text);
  if (name.empty() || IsFolder(name) || EndsInPdf(name)) return name;
  return name + std::string(kPdfExtension);
}

std::string OutputNameForSave(std::string_view text, std::string_view defaultFolder) {
  std::string name = dialog_text::Trim(text);
  if (!name.empty() && !EndsInPdf(name)) name += kPdfExtension;
  if (name.find('/') == std::string::npos) name = std::string(defaultFolder) + name;
  return name;
}

bool OutputFolderExists(std::string_view outputName) {
  const std::string folder = FolderOf(outputName);
  return !folder.empty() && IsFolder(folder);
}

}  // namespace nimbra
