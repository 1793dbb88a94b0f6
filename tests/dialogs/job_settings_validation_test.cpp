// The Save button's checks: each failure tells the person, names the page and field to show,
// and later checks do not run.
#include <gtest/gtest.h>

#include <vector>

#include "gui/dialogs/job_settings_validation.h"
#include "platform/files.h"
#include "settings/localisation.h"
#include "settings/settings_keys.h"
#include "tests/support/env_guard.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

using test_support::ScopedEnv;
using test_support::ScratchFolder;

class Validation : public testing::Test {
 protected:
  void SetUp() override {
    WriteTextFile(scratch_ / "existing.pdf", "%PDF");
    WriteTextFile(scratch_ / "append.pdf", "%PDF");
    MkDirRecurse(scratch_ / "app/forms");
    WriteTextFile(scratch_ / "app/forms/letter.pdf", "%PDF");
    // Default settings with the output set to a file that does not exist yet in an existing
    // folder, so this baseline passes every check.
    settings_ = DefaultSettings();
    settings_->Set("output", scratch_ / "new.pdf");
  }

  // Runs the Save checks with prompts that record each warning and each overwrite question,
  // answering the question with answer_. It returns the page and field to show on failure, or
  // nullopt when saving may go ahead. confirmed is a name already accepted in the Save As dialog.
  std::optional<FieldLocation> Validate(std::string_view confirmed = {}) {
    ValidationPrompts prompts;
    prompts.warn = [this](const std::string& text) { warnings_.push_back(text); };
    prompts.confirmOverwrite = [this](const std::string& file) {
      questions_.push_back(file);
      return answer_;
    };
    return ValidateJobSettings(labels_, *settings_, confirmed, prompts);
  }

  ScratchFolder scratch_{"dialogs-validation"};
  ScopedEnv appFolder_{"NIMBRA_APP_FOLDER", scratch_ / "app"};
  const Labels labels_;  // no language file: the English messages
  DictionaryPtr settings_;
  std::vector<std::string> warnings_;
  std::vector<std::string> questions_;
  bool answer_ = false;
};

// Each case changes one key from the baseline. A folder path, with or without a slash, counts as a
// missing file name, and a missing folder or an smb URL counts as no folder. The append name is
// trimmed, but a wildcard is not matched against files. The background value lists files, each
// with a page range in angle brackets, and the warning adds a blank line and the missing name in
// quotes.
TEST_F(Validation, EachFailureNamesItsPageAndField) {
  const FieldLocation output{"general", "txtPDFFileName"};
  const FieldLocation append{"merge", "txtAppendFileName"};
  const FieldLocation background{"merge", "txtSuperimposeFileName"};
  const std::string noFile =
      "The output PDF file must be specified. Please enter the path of a valid file name or use "
      "the browse button.";
  const std::string noFolder =
      "The output folder does not exist. Please enter the path of a valid folder or use the "
      "browse button.";
  const std::string noAppend = "The PDF you want to append does not exist.";
  const std::string noBackground = "The PDF you want to use as background does not exist.";
  struct Case {
    const char* key;
    std::string value;
    std::optional<FieldLocation> failure;
    std::string warning;  // "" when none is shown
  };
  for (const Case& c : {
           Case{"output", "", output, noFile},
           Case{"output", scratch_.Path(), output, noFile},
           Case{"output", scratch_.Path() + "/", output, noFile},
           Case{"output", scratch_ / "missing/new.pdf", output, noFolder},
           Case{"output", "smb://server/share/x.pdf", output, noFolder},
           Case{"output", scratch_ / "new.pdf", std::nullopt, ""},
           Case{"mergefile", scratch_ / "nothing.pdf", append, noAppend},
           Case{"mergefile", " " + scratch_ / "append.pdf" + " ", std::nullopt, ""},
           Case{"mergefile", scratch_ / "*.pdf", append, noAppend},
           Case{"superimpose", "forms/nothing.pdf<1>", background,
                noBackground + "\n\n\"forms/nothing.pdf\""},
           Case{"superimpose", "forms/letter.pdf<1>" + scratch_ / "append.pdf" + "<2->",
                std::nullopt, ""},
           Case{"superimpose", scratch_ / "append.pdf" + ">" + scratch_ / "gone.pdf", background,
                noBackground + "\n\n\"" + scratch_ / "gone.pdf" + "\""},
       }) {
    // SetUp is called again for every case, so the settings are fresh and the previous case's
    // value is gone.
    SetUp();
    warnings_.clear();
    settings_->Set(c.key, c.value);
    EXPECT_EQ(Validate(), c.failure) << c.key << "=" << c.value;
    if (c.warning.empty()) {
      EXPECT_TRUE(warnings_.empty()) << c.key << "=" << c.value;
    } else {
      EXPECT_EQ(warnings_, std::vector<std::string>{c.warning}) << c.key << "=" << c.value;
    }
    // No case here has an existing output, so the overwrite question is never asked.
    EXPECT_TRUE(questions_.empty());
  }
}

// With confirmation on, an existing output asks once per validation. A "no" fails at the output
// field without a warning, and a "yes" lets saving go ahead.
TEST_F(Validation, AnExistingOutputIsQuestionedUnlessConfirmedOrConfirmationIsOff) {
  const std::string existing = scratch_ / "existing.pdf";
  settings_->Set("output", existing);
  EXPECT_EQ(Validate(), (FieldLocation{"general", "txtPDFFileName"}));
  EXPECT_EQ(questions_, std::vector<std::string>{existing});
  EXPECT_TRUE(warnings_.empty());

  answer_ = true;
  EXPECT_EQ(Validate(), std::nullopt);
  EXPECT_EQ(questions_.size(), 2u);

  // The name chosen (and confirmed) in the Save As dialog is not asked about again.
  answer_ = false;
  // The same path passed as already confirmed skips the question, even though the answer would now
  // be "no".
  EXPECT_EQ(Validate(existing), std::nullopt);
  EXPECT_EQ(questions_.size(), 2u);

  // "no", "0" and "NO" all turn confirmation off, so "no" is matched without regard to case.
  for (const char* off : {"no", "0", "NO"}) {
    settings_->Set("confirmoverwrite", off);
    EXPECT_EQ(Validate(), std::nullopt) << off;
  }
  EXPECT_EQ(questions_.size(), 2u);
}

TEST_F(Validation, AnAppendNameEqualToTheOutputIsNotCheckedForExistence) {
  // The append name is the output's name after its leading blank is trimmed. That file does not
  // exist yet, but the check still passes.
  settings_->Set("mergefile", " " + settings_->Item("output"));
  EXPECT_EQ(Validate(), std::nullopt);
}

// Both the output and the append name are bad, but only the output failure is reported, with one
// warning.
TEST_F(Validation, TheFirstFailureEndsTheChecks) {
  settings_->Set("output", "");
  settings_->Set("mergefile", scratch_ / "nothing.pdf");
  EXPECT_EQ(Validate(), (FieldLocation{"general", "txtPDFFileName"}));
  EXPECT_EQ(warnings_.size(), 1u);
}

}  // namespace
}  // namespace nimbra
