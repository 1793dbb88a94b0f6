#include "gui/ui/about_panel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "gui/ui/localize_form.h"

// The one version of the project, from CMake's project() VERSION.
#ifndef NIMBRA_VERSION_MAJOR
#error "NIMBRA_VERSION_MAJOR, _MINOR and _PATCH come from the build"
#endif

namespace nimbra {
namespace {

// "File: <full path of the running program>", a line break, its last change in parentheses.
QString ProgramFileLine(const Labels& labels) {
  const QString path = QCoreApplication::applicationFilePath();
  const QFileInfo info(path);
  // The modification time is formatted for the person's locale in short form.
  return LocalizedText(labels, "[L74]File") + ": " + path + "\n(" +
         QLocale().toString(info.lastModified(), QLocale::ShortFormat) + ")";
}

}  // namespace

QString VersionLine(const Labels& labels) {
  // The three parts come from build-time macros; a build that lacks them stops at the #error.
  return LocalizedText(labels, "[L73]Version") + " " +
         QString("%1.%2.%3 ")
             .arg(NIMBRA_VERSION_MAJOR)
             .arg(NIMBRA_VERSION_MINOR)
             .arg(NIMBRA_VERSION_PATCH);
}

AboutPanel::AboutPanel(const Labels& labels, QWidget* parent) : QWidget(parent) {
  // Created with this widget as parent, so it becomes the layout that AddLabel reaches through
  // layout(); AddLabel must not run before it.
  auto* layout = new QVBoxLayout(this);
  AddLabel("lblPrinterName", "Nimbra Creator");
  AddLabel("lblVersion", VersionLine(labels));
  AddLabel("lblCopyright", QString::fromUtf8("Copyright \u00A9 the Nimbra Creator developers"));
  AddLabel("lblExeFile", ProgramFileLine(labels));
  // The stretch after the labels keeps them packed at the top.
  layout->addStretch();
  LocalizeForm(labels, *this);
}

QLabel* AboutPanel::AddLabel(const char* name, const QString& text) {
  auto* label = new QLabel(text, this);
  label->setObjectName(name);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout()->addWidget(label);
  return label;
}

}  // namespace nimbra
