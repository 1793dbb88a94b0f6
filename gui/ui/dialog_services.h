#pragma once
// What the settings dialogs ask of the rest of the user interface: file dialogs, the colour
// and macro pickers and message boxes. Each dialog gets them from its creator, so tests can
// answer them without a person.
#include <functional>
#include <string>

class QWidget;

namespace nimbra {

enum class Answer { kYes, kNo, kCancel };

struct DialogServices {
  // The Save As dialog with the current name: the chosen name, "" when cancelled.
  std::function<std::string(QWidget* parent, const std::string& initial, bool confirmOverwrite)>
      saveAs;
  // The file-open dialog for a PDF: the chosen name, "" when cancelled.
  std::function<std::string(QWidget* parent, const std::string& title, const std::string& initial,
                            bool mustExist)>
      openPdf;
  // The colour picker started at a colour text: the chosen colour text (the start colour when
  // cancelled).
  std::function<std::string(QWidget* parent, const std::string& colorText)> pickColor;
  // The macro picker: "<name>", or "" when cancelled.
  std::function<std::string(QWidget* parent)> pickMacro;
  // A warning with the product name as caption.
  std::function<void(QWidget* parent, const std::string& text)> warn;
  // A question with Yes, No and Cancel; `warning` chooses the warning icon over the question.
  std::function<Answer(QWidget* parent, const std::string& text, bool warning)> ask;
  // The text of the overwrite question for a file.
  std::function<std::string(const std::string& fileName)> overwriteQuestion;
};

}  // namespace nimbra
