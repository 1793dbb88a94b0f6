#pragma once
// The checks of the per-job settings dialog's Save button, run on the settings the form has
// just written. The first failure has told the person and names the page and the field to
// show; the dialog stays open there.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dictionary.h"

namespace nimbra {

class Labels;

struct FieldLocation {
  std::string page;     // the page key ("general", "merge")
  std::string control;  // the control to focus
  bool operator==(const FieldLocation&) const = default;
};

struct ValidationPrompts {
  // Shows a warning.
  std::function<void(const std::string& text)> warn;
  // Asks whether the existing file may be overwritten (the overwrite question, with Yes, No
  // and Cancel); true only for Yes.
  std::function<bool(const std::string& fileName)> confirmOverwrite;
};

// In order:
//  1. "output" is empty or names a folder: "The output PDF file must be specified. ..." (general
//     page, txtPDFFileName).
//  2. A file of that name exists: unless "confirmoverwrite" is off or the name equals
//     `confirmedOutputFile` (the name the person already agreed to), the overwrite question;
//     any answer but Yes fails without a further message. No such file: its folder must exist
//     (OutputFolderExists), else "The output folder does not exist. ..." (general page).
//  3. A "mergefile" other than the output name must be an existing file: "The PDF you want to
//     append does not exist." (merge page, txtAppendFileName).
//  4. Each file of the "superimpose" list, resolved against the application folder when
//     relative, must be an existing file: "The PDF you want to use as background does not
//     exist." and the name in quotes (merge page, txtSuperimposeFileName).
// Names are tested literally ("*" and "?" are characters of the name).
std::optional<FieldLocation> ValidateJobSettings(const Labels& labels, const Dictionary& settings,
                                                 std::string_view confirmedOutputFile,
                                                 const ValidationPrompts& prompts);

}  // namespace nimbra
