#pragma once
// PDFPrinterSettings: how other programs read and write the settings files of one printer,
// above all the one-shot file ("runonce") that steers exactly the next print job. It edits the
// section "PDF Printer" of one file as it stands: keys keep their case, nothing is merged and
// no defaults are added. Files are found and written by the same code gui uses (DataFolder,
// SettingsFileName, IniFile), so a file written here is the file the next job reads.
//
// Reached by member name through Object::Invoke (the settings library tvCfg exports it under
// the ProgID "tvpdf29.PDFPrinterSettings"); the C++ members are the same operations.
#include <string>
#include <string_view>
#include <vector>

#include "platform/dictionary.h"
#include "settings/folders.h"
#include "values/object.h"

namespace nimbra {

inline constexpr long kErrorNoCompatiblePrinters = 1001;

class PDFPrinterSettings : public Object {
 public:
  // A new object runs Init.
  PDFPrinterSettings();

  // Empty settings, no printer chosen (an instance set earlier is kept).
  void Init();
  // Replaces the settings by the section "PDF Printer" of the one-shot (isRunOnce) or
  // persistent file; a missing or unreadable file, or one without the section, gives empty
  // settings (no error).
  void LoadSettings(bool isRunOnce = true);
  // Replaces the file by one section "PDF Printer" holding the settings. Failure: 1000
  // "Error writing settings file '<file>'. Error <code>: <message>".
  void WriteSettings(bool isRunOnce = true);
  // Deletes the file when it exists; a failure keeps the file system's number and text.
  void RemoveSettings(bool isRunOnce = true);
  // Stores the value under the name as given (an empty value keeps the key, empty).
  void SetValue(std::string_view name, std::string_view value);
  // The value of exactly this name, or "".
  std::string GetValue(std::string_view name) const;
  // Addresses the files of an instance: "<base>-<instance, encoded>.ini"; the printer becomes the last
  // compatible printer whose name holds "[<instance>]" (any case), else the default queue's
  // name followed by "_[<instance>]".
  void SetPrinterInstance(std::string_view instance);
  // Addresses the files of this printer ("<base>@<printer>.ini"); the name is not checked.
  void SetPrinterName(std::string_view printerName);
  // The printer addressed; chooses one when none is set (see EnsurePrinterName).
  std::string GetPrinterName();
  // The data folder + "/" + "runonce" or "settings" + "-<instance>" or "@<printer>" + ".ini"
  // (instance and printer encoded for file names).
  std::string GetSettingsFileName(bool isRunOnce = true);
  // Names of the printers on the monitor's port, in the spooler's order.
  std::vector<std::string> GetCompatiblePrinters() const;
  // The list of compatible printers as an information message (standard error: a library has
  // no window of its own).
  void ShowCompatiblePrinters() const;
  // The library's version; the three numbers also go to the arguments.
  std::string GetVersion(long& major, long& minor, long& revision) const;

  std::string ClassName() const override { return "PDFPrinterSettings"; }
  Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override;

 private:
  // Chooses a printer when none is set: the compatible printer named "Nimbra Creator" (any
  // case, "_" counts as a blank), else the first one; none at all raises 1001.
  void EnsurePrinterName();
  std::string FindInstancePrinter(std::string_view instance) const;

  // The object's own data folder, found on first use.
  Folders folders_;
  DictionaryPtr settings_;
  std::string printerName_;
  std::string instance_;
};

}  // namespace nimbra
