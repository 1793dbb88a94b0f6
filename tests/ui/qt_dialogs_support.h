#pragma once
// The Qt application of the dialog tests (offscreen platform, made once per program), scripted
// answers for the dialogs' file dialogs, pickers and message boxes, and where screenshots go.
#include <QString>
#include <deque>
#include <string>
#include <vector>

#include "gui/ui/dialog_services.h"

class QWidget;

namespace nimbra::test {

// Records what the dialogs asked and answers from queues (empty queue: cancel / No).
struct ScriptedServices {
  std::deque<std::string> saveAsAnswers;
  std::deque<std::string> openAnswers;
  std::deque<std::string> colorAnswers;
  std::deque<std::string> macroAnswers;
  std::deque<Answer> questionAnswers;
  std::vector<std::string> warnings;
  std::vector<std::string> questions;
  std::vector<std::string> openTitles;

  // Services that answer from this script (which must outlive them).
  DialogServices Services();
};

// <build>/test-output/dialogs: screenshots of the dialog pages.
std::string ScreenshotFolder();
// Saves the widget's picture as <ScreenshotFolder()>/<name>.png; false when that failed.
bool SaveScreenshot(QWidget* widget, const std::string& name);

}  // namespace nimbra::test
