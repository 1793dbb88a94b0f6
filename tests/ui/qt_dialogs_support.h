#pragma once
// Answers for the modal windows the settings dialogs open (message boxes, file dialogs, the
// macro picker), given before the click that opens them.
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <string>

#include "settings/folders.h"
#include "settings/localisation.h"
#include "settings/log.h"
#include "tests/support/env_guard.h"

namespace nimbra::test {

// A person of the test's own: configuration, home, application folder, registry and temporary
// folder below `folder`, a fresh log and Folders, and the build's language file of
// `language` (with the quick-help texts), the locale of the run saying so. Everything is put
// back when it ends.
class DialogUser {
 public:
  explicit DialogUser(const std::string& folder, const std::string& language = "en");
  // The person's run's log (session "test") and folders (found in the folder given).
  RunLog& TestLog() { return log_; }
  Folders& TestFolders() { return folders_; }
  // The person's run's labels: the build's language file of `language`.
  const Labels& TestLabels() const { return labels_; }

 private:
  test_support::ScopedEnv env_;
  // Found on first use, after the constructor set the environment.
  Folders folders_;
  RunLog log_{folders_};
  Labels labels_;
};

// Presses `button` in the next message box; its text is added to `texts` when given.
void AnswerNextMessage(QMessageBox::StandardButton button, QStringList* texts = nullptr);

// Chooses `fileName` in the next file dialog, as if typed into its name field with Enter.
void ChooseInNextFileDialog(const QString& fileName);

// Chooses line `row` of the next macro picker with Enter; row -1 closes it with Esc.
void ChooseInNextMacroPicker(int row);

}  // namespace nimbra::test
