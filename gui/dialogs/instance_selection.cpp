/*
 * Finds the printers on the monitor's port and narrows them to one, asking the picker only when
 * there is a choice.
 */
#include "gui/dialogs/instance_selection.h"

#include <algorithm>

#include "printers/printer_info.h"

namespace nimbra {

std::vector<std::string> InstancePrinters() {
  return PrintersOnPort(PortDeviceUri(kMonitorPortName));
}

std::optional<std::string> SelectPrinter(const std::vector<std::string>& printers,
                                         const PrinterPicker& pick) {
  if (printers.empty()) return std::string();
  if (printers.size() == 1) return printers.front();
  // The picker gets a sorted copy, so the spooler's order does not matter and the caller's vector
  // is left unchanged.
  std::vector<std::string> sorted = printers;
  std::sort(sorted.begin(), sorted.end());
  return pick(sorted);
}

std::optional<std::string> SelectPrinter(const PrinterPicker& pick) {
  return SelectPrinter(InstancePrinters(), pick);
}

}  // namespace nimbra
