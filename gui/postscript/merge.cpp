/*
 * Reads the job's merge settings: a non-empty trimmed merge file enables merging, and the position
 * sets the order of the two PDFs.
 */
#include "gui/postscript/merge.h"

#include "platform/text.h"

namespace nimbra {

std::string MergeFile(const Dictionary& jobSettings) {
  return std::string(TrimSpaces(jobSettings.Item("mergefile")));
}

bool MergeEnabled(const Dictionary& jobSettings) { return !MergeFile(jobSettings).empty(); }

MergeInputs MergeOrder(const Dictionary& jobSettings, const std::string& newPdf) {
  const std::string position = AsciiLowerCase(jobSettings.Item("mergeposition"));
  const std::string existing = MergeFile(jobSettings);
  // Only "top", in any case, lists the new PDF first.
  if (position == "top") return {newPdf, existing};
  return {existing, newPdf};
}

}  // namespace nimbra
