#include "settingsapi/pdf_printer_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"
#include "printers/printer_info.h"
#include "settings/folders.h"
#include "settings/ini_file.h"
#include "settings/settings_file_names.h"

#ifndef NIMBRA_VERSION_MAJOR
#define NIMBRA_VERSION_MAJOR 0
#define NIMBRA_VERSION_MINOR 0
#define NIMBRA_VERSION_PATCH 0
#endif

namespace nimbra {
namespace {

constexpr char kSection[] = "PDF Printer";
constexpr char kMonitorPort[] = "TVPDF29";
// The printer preferred when several are on the port, and the queue name an instance
// name is added to when no printer of that instance exists (queue names hold no blanks).
constexpr char kProductPrinter[] = "nimbra creator";
constexpr char kDefaultQueue[] = "Nimbra_Creator";

// A queue name compared with the product's printer name: any case, "_" counts as a blank.
bool IsProductPrinter(std::string_view name) {
  std::string lowered = AsciiLowerCase(name);
  for (char& c : lowered) {
    if (c == '_') c = ' ';
  }
  return lowered == kProductPrinter;
}

}  // namespace

PDFPrinterSettings::PDFPrinterSettings() { Init(); }

void PDFPrinterSettings::Init() {
  settings_ = Dictionary::New();
  printerName_.clear();
}

void PDFPrinterSettings::EnsurePrinterName() {
  if (!printerName_.empty()) return;
  const std::vector<std::string> printers = GetCompatiblePrinters();
  if (printers.empty()) {
    throw Error(kErrorNoCompatiblePrinters, "No compatible printers found.", "EnsurePrinterName");
  }
  printerName_ = printers.front();
  for (const std::string& printer : printers) {
    if (IsProductPrinter(printer)) {
      printerName_ = printer;
      break;
    }
  }
}

std::string PDFPrinterSettings::FindInstancePrinter(std::string_view instance) const {
  const std::string wanted = "[" + AsciiLowerCase(instance) + "]";
  std::string found;
  for (const std::string& printer : GetCompatiblePrinters()) {
    if (AsciiLowerCase(printer).find(wanted) != std::string::npos) found = printer;
  }
  if (!found.empty()) return found;
  return std::string(kDefaultQueue) + "_[" + std::string(instance) + "]";
}

std::string PDFPrinterSettings::GetSettingsFileName(bool isRunOnce) {
  try {
    EnsurePrinterName();
  } catch (Error& e) {
    throw e.PassedOn("GetSettingsFileName");
  }
  const std::string base = isRunOnce ? "runonce" : "settings";
  // The instance is encoded for file names like the printer name: that is the name under which
  // gui looks for an instance's file (and moves it to the printer's), and a "/" in it cannot
  // lead out of the data folder.
  const std::string name = instance_.empty() ? SettingsFileName(base, printerName_, true)
                                             : SettingsFileName(base, instance_, false);
  return folders_.DataFolder() + "/" + name;
}

void PDFPrinterSettings::LoadSettings(bool isRunOnce) {
  const std::string file = GetSettingsFileName(isRunOnce);
  settings_ = Dictionary::New();
  IniFile ini;
  if (!ini.Load(file)) return;
  if (DictionaryPtr section = ini.data()->Section(kSection)) settings_ = section;
}

void PDFPrinterSettings::WriteSettings(bool isRunOnce) {
  const std::string file = GetSettingsFileName(isRunOnce);
  auto document = Dictionary::New();
  document->Set(kSection, settings_);
  IniFile ini;
  ini.set_data(document);
  if (!ini.SavePrivate(file)) {
    throw Error(err::kGeneral,
                "Error writing settings file '" + file + "'. Error " +
                    std::to_string(ini.LastError()) + ": " + ini.LastErrorMessage(),
                "WriteSettings");
  }
}

void PDFPrinterSettings::RemoveSettings(bool isRunOnce) {
  const std::string file = GetSettingsFileName(isRunOnce);
  // Only a file (or a link, never followed) is removed; a folder standing at the path is not
  // a settings file, so there is nothing to remove.
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;
  if (::unlink(file.c_str()) != 0 && errno != ENOENT && errno != EISDIR) {
    throw SystemError(errno, {}, "RemoveSettings");
  }
}

void PDFPrinterSettings::SetValue(std::string_view name, std::string_view value) {
  settings_->Set(name, std::string(value));
}

std::string PDFPrinterSettings::GetValue(std::string_view name) const {
  if (name.empty()) return {};
  return settings_->Item(name);
}

void PDFPrinterSettings::SetPrinterInstance(std::string_view instance) {
  instance_ = std::string(instance);
  printerName_ = FindInstancePrinter(instance);
}

void PDFPrinterSettings::SetPrinterName(std::string_view printerName) {
  instance_.clear();
  printerName_ = std::string(printerName);
}

std::string PDFPrinterSettings::GetPrinterName() {
  try {
    EnsurePrinterName();
  } catch (Error& e) {
    throw e.PassedOn("GetPrinterName");
  }
  return printerName_;
}

std::vector<std::string> PDFPrinterSettings::GetCompatiblePrinters() const {
  return PrintersOnPort(PortDeviceUri(kMonitorPort));
}

void PDFPrinterSettings::ShowCompatiblePrinters() const {
  std::string text = "List of compatible printers:\n\n";
  const std::vector<std::string> printers = GetCompatiblePrinters();
  for (const std::string& printer : printers) text += printer + "\n";
  if (printers.empty()) text += "No compatible printers were found!\n";
  std::cerr << "Compatible Printers [information]\n" << text << std::flush;
}

std::string PDFPrinterSettings::GetVersion(long& major, long& minor, long& revision) const {
  major = NIMBRA_VERSION_MAJOR;
  minor = NIMBRA_VERSION_MINOR;
  revision = NIMBRA_VERSION_PATCH;
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision);
}

}  // namespace nimbra
