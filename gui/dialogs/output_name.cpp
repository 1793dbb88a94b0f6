/*
 * Turns typed output names into full paths and checks where they would go, treating "/" as the
 * only separator and ".pdf" in any case as the extension.
 */
#include "gui/dialogs/output_name.h"

#include "platform/files.h"
#include "platform/text.h"
#include "settings/folders.h"

namespace nimbra {
namespace {

constexpr std::string_view kPdfExtension = ".pdf";

bool EndsInPdf(std::string_view text) { return EndsWithIgnoringAsciiCase(text, kPdfExtension); }

}  // namespace

std::string DefaultOutputFolder(std::string_view output) {
  // Any "/" means the value carries its own folder; "x.pdf" has none and falls back to the
  // documents folder.
  if (output.find('/') != std::string_view::npos) return FolderOf(output);
  return SpecialFolder(kDocuments) + "/";
}

std::string CompleteOutputName(std::string_view text) {
  std::string name(text);
  if (name.empty() || IsFolder(name) || EndsInPdf(name)) return name;
  return name + std::string(kPdfExtension);
}

std::string OutputNameForSave(std::string_view text, std::string_view defaultFolder) {
  std::string name(TrimSpaces(text));
  if (!name.empty() && !EndsInPdf(name)) name += kPdfExtension;
  // This runs after the extension is added; e.g. " report " with "/docs/" becomes "report", then
  // "report.pdf", then "/docs/report.pdf".
  if (name.find('/') == std::string::npos) name = std::string(defaultFolder) + name;
  return name;
}

bool OutputFolderExists(std::string_view outputName) {
  const std::string folder = FolderOf(outputName);
  // A name without "/" yields an empty folder and fails before IsFolder is consulted.
  return !folder.empty() && IsFolder(folder);
}

}  // namespace nimbra
