#pragma once
// Builds the rows of a settings page: a label (localised, its mnemonic kept) with the control it
// names as buddy, the control carrying its name as object name, and optional buttons after it.
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace nimbra {

class Labels;

class PageBuilder {
 public:
  // Rows go into `container` (a page or a frame), their captions translated by `labels`.
  PageBuilder(const Labels& labels, QWidget* container);

  QLineEdit* Text(const char* name, const char* label, int maxLength = 0);
  QComboBox* List(const char* name, const char* label, bool acceptsTypedText = false);
  QCheckBox* Check(const char* name, const char* caption);
  // A group of option buttons sharing `name`; `member` is each button's position.
  QRadioButton* Option(const char* name, int member, const char* caption);
  // A line of explanation across the row.
  QLabel* Note(const char* text);
  // A frame with its own rows; rows of the frame go through the returned builder's container.
  QGroupBox* Frame(const char* name, const char* caption);
  // A button after the control of the last row ("...", "<>").
  QPushButton* Button(const char* name, const char* caption);
  // A macro button serving the last row's text box: one of the "cmdMacro" members.
  QPushButton* MacroButton(int member);
  // A widget after the control of the last row.
  void After(QWidget* widget);
  // A widget on a row of its own, across the page.
  void Wide(QWidget* widget);
  // A widget to the right of all rows so far.
  void Beside(QWidget* widget);
  // Space that takes what is left below the rows.
  void Finish();

  QWidget* Container() const { return container_; }

 private:
  const Labels& labels_;
  QWidget* container_;
  QGridLayout* grid_;
  int row_ = -1;
  int column_ = 2;
};

}  // namespace nimbra
