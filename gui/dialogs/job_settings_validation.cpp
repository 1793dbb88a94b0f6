/*
 * Checks a per-job settings dictionary step by step before the dialog saves, and stops at the
 * first failure. Each failure goes through Fail, which shows a message when there is one and
 * returns the page and control to focus. A result of nullopt means every check passed.
 */
#include "gui/dialogs/job_settings_validation.h"

#include "gui/dialogs/output_name.h"
#include "gui/postscript/superimpose.h"
#include "platform/files.h"
#include "platform/text.h"
#include "settings/localisation.h"
#include "settings/settings_keys.h"

namespace nimbra {
namespace {


// An empty message means the person has just answered the overwrite question, so no second warning
// follows it.
std::optional<FieldLocation> Fail(const ValidationPrompts& prompts, std::string_view message,
                                  FieldLocation where) {
  if (!message.empty()) prompts.warn(std::string(message));
  return where;
}

}  // namespace

std::optional<FieldLocation> ValidateJobSettings(const Labels& labels, const Dictionary& settings,
                                                 std::string_view confirmedOutputFile,
                                                 const ValidationPrompts& prompts) {
  const FieldLocation outputField{"general", "txtPDFFileName"};
  const std::string output = settings.Item("output");
  if (output.empty() || IsFolder(output)) {
    return Fail(
        prompts,
        labels.Localize("[L90]The output PDF file must be specified. Please enter the path of a "
                        "valid file name or use the browse button."),
        outputField);
  }
  // If the file exists, its folder exists too, so the folder check is only needed in the else
  // branch. Matching `confirmedOutputFile` skips the question, so a name already agreed to is not
  // asked about again.
  if (IsFileNotFolder(output)) {
    if (ConfirmOverwrite(settings) && output != confirmedOutputFile &&
        !prompts.confirmOverwrite(output)) {
      return Fail(prompts, {}, outputField);
    }
  } else if (!OutputFolderExists(output)) {
    return Fail(prompts,
                labels.Localize("[L91]The output folder does not exist. Please enter the path of a "
                                "valid folder or use the browse button."),
                outputField);
  }

  const std::string append(TrimSpaces(settings.Item("mergefile")));
  // Comparing with the trimmed output name lets the append name equal an output file that does not
  // exist yet without failing.
  if (!append.empty() && append != TrimSpaces(output) && !IsFileNotFolder(append)) {
    return Fail(prompts, labels.Localize("[L92]The PDF you want to append does not exist."),
                {"merge", "txtAppendFileName"});
  }

  const std::string backgrounds(TrimSpaces(settings.Item("superimpose")));
  if (!backgrounds.empty()) {
    // Each entry's value is a dictionary whose "filename" is resolved and tested. The first
    // missing file ends the loop, and its unresolved name is quoted in the warning.
    const DictionaryPtr list = ParsePlaceList(backgrounds);
    for (const auto& entry : *list) {
      const std::string fileName = entry.value.Dict()->Item("filename");
      if (!IsFileNotFolder(ResolvePath(fileName))) {
        return Fail(prompts,
                    labels.Localize("[L93]The PDF you want to use as background does not exist.") +
                        "\n\n\"" + fileName + "\"",
                    {"merge", "txtSuperimposeFileName"});
      }
    }
  }
  return std::nullopt;
}

}  // namespace nimbra
