#pragma once
// The window "Select Instance": the printers on the monitor's port, sorted, the first selected.
// Double-click or Enter chooses the selected printer; Esc or the close box cancels.
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QListWidget;

namespace nimbra {

class Labels;

class InstanceListDialog : public QDialog {
  Q_OBJECT

 public:
  InstanceListDialog(const Labels& labels, const std::vector<std::string>& sortedNames,
                     QWidget* parent = nullptr);
  // The chosen printer, "" when none was chosen.
  const std::string& Chosen() const { return chosen_; }

 private:
  void Choose();
  QListWidget* list_;
  std::string chosen_;
};

// The picker for SelectPrinter: shows the window modally and returns the choice, nullopt when
// the window was cancelled.
std::optional<std::string> PickPrinter(const Labels& labels,
                                       const std::vector<std::string>& sortedNames,
                                       QWidget* parent = nullptr);

}  // namespace nimbra
