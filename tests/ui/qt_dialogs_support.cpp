#include "tests/ui/qt_dialogs_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace nimbra::test {
namespace {

// One QApplication for the whole program, on the offscreen platform.
class QtEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "dialogs_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

[[maybe_unused]] testing::Environment* const kQt =
    testing::AddGlobalTestEnvironment(new QtEnvironment);

template <typename T>
T Next(std::deque<T>& queue, T fallback) {
  if (queue.empty()) return fallback;
  T value = queue.front();
  queue.pop_front();
  return value;
}

}  // namespace

DialogServices ScriptedServices::Services() {
  DialogServices s;
  s.saveAs = [this](QWidget*, const std::string&, bool) { return Next(saveAsAnswers, {}); };
  s.openPdf = [this](QWidget*, const std::string& title, const std::string&, bool) {
    openTitles.push_back(title);
    return Next(openAnswers, {});
  };
  s.pickColor = [this](QWidget*, const std::string& start) { return Next(colorAnswers, start); };
  s.pickMacro = [this](QWidget*) { return Next(macroAnswers, {}); };
  s.warn = [this](QWidget*, const std::string& text) { warnings.push_back(text); };
  s.ask = [this](QWidget*, const std::string& text, bool) {
    questions.push_back(text);
    return Next(questionAnswers, Answer::kNo);
  };
  s.overwriteQuestion = [](const std::string& file) { return "overwrite " + file + "?"; };
  return s;
}

std::string ScreenshotFolder() {
  const std::string folder = std::string(NIMBRA_BINARY_DIR) + "/test-output/dialogs";
  QDir().mkpath(QString::fromStdString(folder));
  return folder;
}

bool SaveScreenshot(QWidget* widget, const std::string& name) {
  return widget->grab().save(QString::fromStdString(ScreenshotFolder() + "/" + name + ".png"));
}

}  // namespace nimbra::test
