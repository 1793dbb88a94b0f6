#pragma once
// Answers for the modal windows the settings dialogs open (message boxes, file dialogs, the
// macro picker), given before the click that opens them.
#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace nimbra::test {

// Presses `button` in the next message box; its text is added to `texts` when given.
void AnswerNextMessage(QMessageBox::StandardButton button, QStringList* texts = nullptr);

// Chooses `fileName` in the next file dialog, as if typed into its name field with Enter.
void ChooseInNextFileDialog(const QString& fileName);

// Chooses line `row` of the next macro picker with Enter; row -1 closes it with Esc.
void ChooseInNextMacroPicker(int row);

}  // namespace nimbra::test
