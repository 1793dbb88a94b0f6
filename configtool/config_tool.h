#pragma once
// The config tool: changes the one-shot settings of the next print job from a command line.
//
//   config /S name value   set a setting        (LoadSettings, SetValue, WriteSettings)
//   config /R name         remove a setting     (stored with an empty value)
//   config /C              clear all settings   (RemoveSettings)
//
// Each argument is one name (the shell has already split the line and removed the quotation
// marks, so a value with blanks arrives as one argument when it was quoted). Only the command
// word loses one leading "-" or "/"; setting names and values stay whole ("-20" and "-c2c" are
// stored as given, a value starting with "/" is a path). The command word compares without
// regard to case. A name given twice is rejected (error 457) before anything
// is written.
//
// The tool does nothing with files itself: it creates the settings object by its ProgID
// "tvpdf29.PDFPrinterSettings" and calls it by member name; the object picks the printer.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "values/object.h"

namespace nimbra {

inline constexpr char kSettingsProgId[] = "tvpdf29.PDFPrinterSettings";

// Exit codes of the tool.
inline constexpr int kConfigDone = 0;         // the command was carried out
inline constexpr int kConfigFailed = 1;       // the settings object raised an error (or could not be made)
inline constexpr int kConfigBadCommand = 2;   // not one of the three forms: usage shown, or a name given twice

enum class ConfigAction { kUsage, kSet, kRemove, kClear };

struct ConfigCommand {
  ConfigAction action = ConfigAction::kUsage;
  std::string name;
  std::string value;
};

// The names of the arguments (argv[1..]); a name given twice raises 457.
std::vector<std::string> ConfigNames(int argc, const char* const argv[]);
// The command the names ask for; anything but the three forms is kUsage.
ConfigCommand ParseConfigCommand(const std::vector<std::string>& names);
// The usage text, one line per line of the message.
std::string ConfigUsage();
// Carries out a set, remove or clear command on a new object made by `create`.
void RunConfigCommand(const ConfigCommand& command, const std::function<ObjectPtr()>& create);

// The whole program: usage to `out`, "Error <number>: <description>" to `err`; the exit code.
int ConfigMain(int argc, const char* const argv[], std::ostream& out, std::ostream& err,
               const std::function<ObjectPtr()>& create);

}  // namespace nimbra
