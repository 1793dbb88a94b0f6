#pragma once
// The macro picker: a small tool window listing the macros that file names and document
// properties may contain, one line each ("<name>", blanks to a common width, a tab, the
// description). Enter or a double-click chooses the selected macro, Esc chooses none.
#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;
class QListWidget;

namespace nimbra {

class Labels;

// The picker's line for one macro: "<", the name, "> ", 13 minus the name's length blanks (none
// for longer names), a tab and the description.
QString MacroLine(const QString& name, const QString& description);

class MacroPicker : public QDialog {
  Q_OBJECT

 public:
  explicit MacroPicker(const Labels& labels, QWidget* owner = nullptr);

  // "<name>" of the chosen macro; empty when none was chosen (Esc, closed).
  const QString& macro() const { return macro_; }
  QListWidget& list() { return *list_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Choose();
  void ChooseNone();

  QListWidget* list_;
  QStringList names_;
  QString macro_;
};

// Shows the picker modally with `target`'s window as owner and appends the chosen macro to
// `target`; when none is chosen the text box stays as it was.
void PickMacroInto(const Labels& labels, QLineEdit& target);

}  // namespace nimbra
