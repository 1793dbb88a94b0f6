#pragma once
// The pages of the two settings dialogs with every control named as "hidecontrols" and
// "disablecontrols" name them. Each page carries its key ("general", "document", ...) in the
// property "pageKey".
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

namespace nimbra {

using SettingsPageList = std::vector<std::pair<std::string, QWidget*>>;

// general, document, watermark, merge, security, other, about.
SettingsPageList BuildJobSettingsPages(QWidget* parent);
// general, dialogs, document, watermark, merge, security, other, about.
SettingsPageList BuildOptionsPages(QWidget* parent);

}  // namespace nimbra
