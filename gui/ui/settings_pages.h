#pragma once
// The pages of the two settings dialogs with every control named as "hidecontrols" and
// "disablecontrols" name them. Each page carries its key ("general", "document", ...) in the
// property "pageKey"; its captions are translated by the labels passed in.
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

namespace nimbra {

class Labels;

using SettingsPageList = std::vector<std::pair<std::string, QWidget*>>;

// general, document, watermark, merge, security, other, about.
SettingsPageList BuildJobSettingsPages(const Labels& labels, QWidget* parent);
// general, dialogs, document, watermark, merge, security, other, about.
SettingsPageList BuildOptionsPages(const Labels& labels, QWidget* parent);

}  // namespace nimbra
