#pragma once
// Which printer's options to edit when the program starts without a job: the printers whose
// device URI is the monitor's port. With none or one nothing is asked; with several the person
// picks one from the list.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nimbra {

// The port whose printers are instances of this program.
inline constexpr char kMonitorPortName[] = "TVPDF29";

// The printers on the monitor's port, in the spooler's order (empty when the spooler cannot be
// reached).
std::vector<std::string> InstancePrinters();

// Shows the list of printer names (sorted, the first selected) and returns the chosen one, or
// nullopt when the person cancelled.
using PrinterPicker =
    std::function<std::optional<std::string>(const std::vector<std::string>& sortedNames)>;

// No printer: "" without asking; one: that one without asking; several: the picker's answer
// (nullopt: cancelled, nothing is to be edited).
std::optional<std::string> SelectPrinter(const std::vector<std::string>& printers,
                                         const PrinterPicker& pick);
// The same for InstancePrinters().
std::optional<std::string> SelectPrinter(const PrinterPicker& pick);

}  // namespace nimbra
