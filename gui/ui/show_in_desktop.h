#pragma once
// What the finished-job notification's actions do: open the PDF with the person's default
// viewer, or show it in the file manager.
#include <QString>
#include <functional>

#include "settings/log.h"

namespace nimbra {

struct DesktopActions {
  std::function<void(const QString& file)> openFile;
  std::function<void(const QString& file)> showInFolder;
};

// openFile: xdg-open on the file. showInFolder: the file manager's ShowItems
// (org.freedesktop.FileManager1 on the session bus) with the file selected where a file manager
// answers; else xdg-open on the file's folder.
// What the desktop could not open is written to `log`.
DesktopActions SystemDesktopActions(RunLog& log);

// Asks a file manager on the session bus to show `file` selected in its folder; false when none
// answers (no bus, no such service, an error reply).
bool ShowItemInFileManager(const QString& file);

}  // namespace nimbra
