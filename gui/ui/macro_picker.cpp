#include "gui/ui/macro_picker.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/ui/localize_form.h"
#include "settings/macros.h"

namespace nimbra {

QString MacroLine(const QString& name, const QString& description) {
  const auto blanks = std::max<qsizetype>(0, 13 - name.size());
  return "<" + name + "> " + QString(blanks, ' ') + "\t" + description;
}

MacroPicker::MacroPicker(const Labels& labels, QWidget* owner)
    : QDialog(owner), list_(new QListWidget(this)) {
  setWindowTitle("[L72]Macros");
  setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint);
  setModal(true);
  list_->setObjectName("lstMacros");
  // A fixed-pitch font: every name part has the same number of characters, so every
  // description starts at the same tab stop.
  list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
  LocalizeForm(labels, *this);

  const DictionaryPtr macros = MacroList(labels);  // kept alive for the loop
  for (const auto& entry : *macros) {
    const QString name = QString::fromStdString(entry.key);
    names_ << name;
    list_->addItem(MacroLine(name, QString::fromStdString(entry.value.Text())));
  }
  if (list_->count() > 0) list_->setCurrentRow(0);
  // Wide enough for the longest line, so no description is cut off.
  const int lineWidth = list_->sizeHintForColumn(0) + 2 * list_->frameWidth() +
                        list_->verticalScrollBar()->sizeHint().width();
  resize(std::max(324, lineWidth), 205);

  list_->installEventFilter(this);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Choose(); });
}

// The window sees Enter and Esc before the list does.
bool MacroPicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Choose();
      return true;
    }
    if (key == Qt::Key_Escape) {
      ChooseNone();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void MacroPicker::Choose() {
  const int row = list_->currentRow();
  if (row < 0 || row >= names_.size()) return;
  macro_ = "<" + names_[row] + ">";
  accept();
}

void MacroPicker::ChooseNone() {
  macro_.clear();
  reject();
}

void PickMacroInto(const Labels& labels, QLineEdit& target) {
  MacroPicker picker(labels, target.window());
  picker.exec();
  if (!picker.macro().isEmpty()) target.setText(target.text() + picker.macro());
}

}  // namespace nimbra
