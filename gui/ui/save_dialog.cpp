#include "gui/ui/save_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "gui/ui/message_box.h"
#include "settings/localisation.h"

namespace nimbra {
namespace {

QString Localized(const Labels& labels, const char* labelled) {
  return QString::fromStdString(labels.Localize(labelled));
}

// The desktop's own dialog where Qt's platform integration offers one (the GTK or KDE
// integration, or the desktop portal when QT_QPA_PLATFORMTHEME asks for it), else Qt's own; the
// dialog's own overwrite prompt is off, ours asks instead (with the same text everywhere).
void SetUpFileDialog(const Labels& labels, QFileDialog& dialog, const QString& title,
                     const QString& initial) {
  dialog.setWindowTitle(title);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilters(PdfFileFilters(labels).split(";;"));
  const QFileInfo info(initial);
  if (!initial.isEmpty() && info.isDir()) {
    dialog.setDirectory(initial);
    dialog.selectFile(QString());
  } else if (!initial.isEmpty()) {
    if (initial.contains('/')) dialog.setDirectory(info.absolutePath());
    dialog.selectFile(initial.contains('/') ? info.fileName() : initial);
  }
}

}  // namespace

QString OverwriteQuestion(const Labels& labels, const QString& fileName) {
  // The name goes in after the translation: "%1" in a file name stays as it is.
  QString text = QString::fromStdString(labels.Localize(
      "[L94]The PDF file already exists.\r\n\r\n%1\r\n\r\nDo you want to overwrite it?"));
  return text.replace("%1", fileName);
}

QString PdfFileFilters(const Labels& labels) {
  return Localized(labels, "[L76]PDF Documents") + " (*.pdf);;" +
         Localized(labels, "[L77]All Files") + " (*)";
}

QString ShowSaveFileDialog(const Labels& labels, const QString& initial, bool confirmOverwrite,
                           const FileDialogRunner& run, const OverwriteAsker& ask,
                           QWidget* parent) {
  QString proposal = initial;
  for (;;) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    SetUpFileDialog(labels, dialog, Localized(labels, "[L75]Save PDF Document As"), proposal);
    if (!run(dialog) || dialog.selectedFiles().isEmpty()) return {};
    const QString chosen = dialog.selectedFiles().first();
    if (!confirmOverwrite || !QFileInfo::exists(chosen)) return chosen;
    if (ask(OverwriteQuestion(labels, chosen))) return chosen;
    proposal = chosen;  // No: the dialog again, where it was
  }
}

QString ShowOpenFileDialog(const Labels& labels, const QString& title, const QString& initial,
                           bool mustExist, const FileDialogRunner& run, QWidget* parent) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  SetUpFileDialog(labels, dialog, title, initial);
  if (!run(dialog) || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString SaveAs(const Labels& labels, const QString& proposedName, bool confirmOverwrite,
               bool setForeground) {
  const QString initial = proposedName.isEmpty() ? QString("*.pdf") : proposedName;
  auto run = [setForeground](QFileDialog& dialog) {
    if (setForeground) {
      dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
      dialog.show();
      ForceForeground(dialog);
    }
    return dialog.exec() == QDialog::Accepted;
  };
  auto ask = [](const QString& question) {
    return ShowMessageBox(question, MessageIcon::kExclamation, MessageButtons::kYesNo, true) ==
           MessageResult::kYes;
  };
  return ShowSaveFileDialog(labels, initial, confirmOverwrite, run, ask);
}

}  // namespace nimbra
