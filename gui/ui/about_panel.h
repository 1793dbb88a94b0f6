#pragma once
// The about panel of the settings dialogs: product name, version, copyright and the program file
// with its date, filled when the panel is made.
#include <QString>
#include <QWidget>

class QLabel;

namespace nimbra {

class Labels;

// "Version" (localised), a blank, major.minor.revision of the build, a blank.
QString VersionLine(const Labels& labels);

class AboutPanel : public QWidget {
  Q_OBJECT

 public:
  explicit AboutPanel(const Labels& labels, QWidget* parent = nullptr);

 private:
  QLabel* AddLabel(const char* name, const QString& text);
};

}  // namespace nimbra
