#pragma once
// The file dialogs of gui and the overwrite question: Save As of a job ("Save PDF Document As",
// the dialog's own overwrite prompt off, ours on), the open dialog of the browse buttons.
#include <QString>
#include <functional>

class QFileDialog;
class QWidget;

namespace nimbra {

class Labels;

// Shows one file dialog modally; true when it was accepted. Tests put their own driver here.
using FileDialogRunner = std::function<bool(QFileDialog&)>;
// Asks the overwrite question (Yes/No); true for Yes.
using OverwriteAsker = std::function<bool(const QString& question)>;

// The overwrite question for `fileName`: label 94 of the language file with every "%1" replaced
// by the name, else "The PDF file already exists.", the name and "Do you want to overwrite it?"
// separated by blank lines.
QString OverwriteQuestion(const Labels& labels, const QString& fileName);

// "PDF Documents (*.pdf)" and "All Files (*)", localised.
QString PdfFileFilters(const Labels& labels);

// The save dialog with our own overwrite confirmation. An `initial` naming an existing folder
// starts there with an empty name; otherwise `initial` is the proposed name (with its folder).
// A chosen file that exists is questioned when `confirmOverwrite`: No shows the dialog again.
// Returns the chosen name, or "" when cancelled.
QString ShowSaveFileDialog(const Labels& labels, const QString& initial, bool confirmOverwrite,
                           const FileDialogRunner& run, const OverwriteAsker& ask,
                           QWidget* parent = nullptr);

// The open dialog of the browse buttons; `mustExist` for a background file.
QString ShowOpenFileDialog(const Labels& labels, const QString& title, const QString& initial,
                           bool mustExist, const FileDialogRunner& run, QWidget* parent = nullptr);

// Save As of a job: an empty proposal becomes "*.pdf"; `setForeground` brings the dialog to the
// front. The real dialog and message box are used.
QString SaveAs(const Labels& labels, const QString& proposedName, bool confirmOverwrite,
               bool setForeground);

}  // namespace nimbra
