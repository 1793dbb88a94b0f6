/*
 * Lays out the controls of a settings page on one grid, row by row. Column 0 holds captions,
 * column 1 the control, columns 2 and 3 the buttons placed after it, and column 4 a widget beside
 * all rows. Each row method advances row_ and resets column_ to 2, so After and Button fill the
 * latest row from column 2 rightwards.
 */
#include "gui/ui/page_builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "gui/ui/localize_form.h"

namespace nimbra {

PageBuilder::PageBuilder(const Labels& labels, QWidget* container)
    : labels_(labels), container_(container) {
  grid_ = new QGridLayout(container);
  // Only the control column grows, so captions and the buttons after a control keep their natural
  // width.
  grid_->setColumnStretch(1, 1);
}

QLineEdit* PageBuilder::Text(const char* name, const char* label, int maxLength) {
  auto* edit = new QLineEdit(container_);
  edit->setObjectName(name);
  // Zero keeps QLineEdit's own limit.
  if (maxLength > 0) edit->setMaxLength(maxLength);
  auto* caption = new QLabel(LocalizedText(labels_, label), container_);
  // The buddy carries the caption's mnemonic to the box, and QtFormControls::SetEnabled uses it to
  // grey the caption with the box.
  caption->setBuddy(edit);
  ++row_;
  column_ = 2;
  grid_->addWidget(caption, row_, 0);
  grid_->addWidget(edit, row_, 1);
  return edit;
}

QComboBox* PageBuilder::List(const char* name, const char* label, bool acceptsTypedText) {
  auto* list = new QComboBox(container_);
  list->setObjectName(name);
  list->setEditable(acceptsTypedText);
  // Typed text stays in the edit field and is never added as an item.
  if (acceptsTypedText) list->setInsertPolicy(QComboBox::NoInsert);
  auto* caption = new QLabel(LocalizedText(labels_, label), container_);
  caption->setBuddy(list);
  ++row_;
  column_ = 2;
  grid_->addWidget(caption, row_, 0);
  grid_->addWidget(list, row_, 1);
  return list;
}

QCheckBox* PageBuilder::Check(const char* name, const char* caption) {
  auto* box = new QCheckBox(LocalizedText(labels_, caption), container_);
  box->setObjectName(name);
  ++row_;
  column_ = 2;
  // Spans columns 0 and 1, since a check box carries its own caption.
  grid_->addWidget(box, row_, 0, 1, 2);
  return box;
}

QRadioButton* PageBuilder::Option(const char* name, int member, const char* caption) {
  auto* button = new QRadioButton(LocalizedText(labels_, caption), container_);
  button->setObjectName(name);
  // Buttons of one group share `name`, and QtFormControls::Option and SetOption read this property
  // to tell them apart.
  button->setProperty("member", member);
  ++row_;
  column_ = 2;
  grid_->addWidget(button, row_, 0, 1, 2);
  return button;
}

QLabel* PageBuilder::Note(const char* text) {
  auto* note = new QLabel(LocalizedText(labels_, text), container_);
  note->setWordWrap(true);
  ++row_;
  column_ = 2;
  // Spans columns 0 to 3, leaving column 4 for Beside.
  grid_->addWidget(note, row_, 0, 1, 4);
  return note;
}

QGroupBox* PageBuilder::Frame(const char* name, const char* caption) {
  auto* frame = new QGroupBox(LocalizedText(labels_, caption), container_);
  if (name) frame->setObjectName(name);
  ++row_;
  column_ = 2;
  grid_->addWidget(frame, row_, 0, 1, 4);
  return frame;
}

QPushButton* PageBuilder::Button(const char* name, const char* caption) {
  auto* button = new QPushButton(LocalizedText(labels_, caption), container_);
  button->setObjectName(name);
  button->setAutoDefault(false);
  After(button);
  return button;
}

// The shared name "cmdMacro" lets the options dialog find every macro button, and `member` ties
// each one to its text box.
QPushButton* PageBuilder::MacroButton(int member) {
  QPushButton* button = Button("cmdMacro", "<>");
  button->setProperty("member", member);
  return button;
}

void PageBuilder::After(QWidget* widget) {
  widget->setParent(container_);
  grid_->addWidget(widget, row_, column_++);
}

void PageBuilder::Wide(QWidget* widget) {
  widget->setParent(container_);
  ++row_;
  column_ = 2;
  grid_->addWidget(widget, row_, 0, 1, 4);
}

void PageBuilder::Beside(QWidget* widget) {
  widget->setParent(container_);
  // Spans from row 0 to the current row. For example, after three rows (row_ 2) it covers rows 0
  // to 2, aligned to the top.
  grid_->addWidget(widget, 0, 4, row_ + 1, 1, Qt::AlignTop | Qt::AlignHCenter);
}

// The empty row just below the last one takes the spare height, so the rows stay packed at the
// top.
void PageBuilder::Finish() { grid_->setRowStretch(row_ + 1, 1); }

}  // namespace nimbra
