/*
 * Reads a printer's settings by layering the global file over the one-shot or persistent per-user
 * file, then converts legacy watermark keys and fills in defaults. It also writes settings files,
 * reads and writes single per-user INI values, and renames older per-instance files. LoadConfig,
 * WriteConfig and GetConfigContent route Error through PassOn, so each error carries the operation
 * as its source. The user-value functions raise their own sourced errors through LoadUserFile.
 * Every INI access goes through IniFile, with the document's sections held as nested dictionaries.
 */
#include "settings/settings_store.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/colors.h"
#include "platform/conversions.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/system_info.h"
#include "platform/text.h"
#include "settings/folders.h"
#include "settings/ini_file.h"
#include "settings/log.h"
#include "settings/settings_file_names.h"
#include "settings/settings_keys.h"

namespace nimbra {
namespace {

// Passes an error on: an error raised here without a source gets the operation as its source,
// one from below gets "::" + operation appended.
[[noreturn]] void PassOn(Error error, std::string_view operation) {
  // Example: kSettingsLoad thrown by LoadConfigImpl has no source and leaves with source
  // "LoadConfig"; an error that already carries a source is extended rather than replaced.
  if (error.Source().empty()) throw Error(error.Number(), error.Description(), std::string(operation));
  throw error.PassedOn(operation);
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder + "/" + name;
}

// Loads `path` into `ini`; on failure gives the reader's error code and message.
bool LoadIni(IniFile& ini, const std::string& path, long& code, std::string& message) {
  // The out parameters are written only on failure, so callers read them only after a false
  // return.
  if (ini.Load(path)) return true;
  code = ini.LastError();
  message = ini.LastErrorMessage();
  return false;
}

// Copies every key of the section, lower-cased, into the result (a later key wins).
void MergeSection(const Dictionary& section, Dictionary& result) {
  for (const auto& entry : section) {
    // Nested dictionaries (sub-sections) are skipped; keys are lower-cased, so "Output" and
    // "output" land on one entry and whichever comes later keeps its value.
    if (!entry.value.IsDictionary()) result.Set(AsciiLowerCase(entry.key), entry.value.Text());
  }
}

// The section "PDF Printer" of a loaded file, or null after logging that it is missing.
DictionaryPtr SettingsSection(RunLog& log, const IniFile& ini, const std::string& path) {
  DictionaryPtr section = ini.data()->Section(kSettingsSection);
  if (!section) {
    log.Write("No [" + std::string(kSettingsSection) + "] section found in the settings file '" +
              path + "'.");
  }
  return section;
}

// The global file of the printer, read from the application folder. It is optional: a missing
// or unreadable file is ignored.
void ApplyGlobalFile(RunLog& log, std::string_view printerName, Dictionary& result) {
  const std::string appFolder = ProgramFolder();
  // The per-printer name is tried first; the older per-instance name is tried only when the first
  // is not a file.
  std::string gpath = InFolder(appFolder, SettingsFileName("global", printerName, true));
  if (!IsFileNotFolder(gpath)) {
    gpath = InFolder(appFolder, SettingsFileName("global", InstanceName(printerName), false));
  }
  if (!IsFileNotFolder(gpath)) return;
  IniFile ini;
  // A load failure returns silently, unlike the per-user file, which raises 1002.
  if (!ini.Load(gpath)) return;
  if (DictionaryPtr section = SettingsSection(log, ini, gpath)) MergeSection(*section, result);
}

// Older settings stored the watermark's transparency (0..100) instead of its colour, and its
// size in other units; both are turned into today's keys when today's key is empty.
void ConvertLegacyKeys(Dictionary& settings) {
  const std::string color = settings.Item("watermarkcolor");
  // Writing the value back makes the key present even when it was missing, as "", so
  // AddMissingDefaults later leaves it alone.
  settings.Set("watermarkcolor", color);
  if (color.empty() && settings.Exists("watermarktransparency")) {
    // Worked example: transparency "50" gives 50 / 100 * 255 = 127.5, rounded to 128, and the grey
    // 128 in each of the three bytes; values outside 0..100 set no colour but are still removed.
    const double t = std::floor(LeadingNumber(settings.Item("watermarktransparency")));
    if (t >= 0 && t <= 100) {
      // nearbyint rounds halves to the even neighbour (the default rounding mode).
      const int grey = static_cast<int>(std::nearbyint(t / 100.0 * 255.0));
      settings.Set("watermarkcolor", ColorToHex(grey | (grey << 8) | (grey << 16)));
    }
    settings.Remove("watermarktransparency");
  }

  const std::string size = settings.Item("watermarkfontsize");
  settings.Set("watermarkfontsize", size);
  if (size.empty() && settings.Exists("watermarksize")) {
    const double v = LeadingNumber(settings.Item("watermarksize"));
    // Worked example: a legacy size of 3 gives floor(3 / 6 * 45) = floor(22.5) = 22; a negative
    // size is dropped without setting a font size.
    if (v >= 0) settings.Set("watermarkfontsize", NumberText(std::floor(v / 6.0 * 45.0)));
    settings.Remove("watermarksize");
  }
}

void AddMissingDefaults(Dictionary& settings) {
  const DictionaryPtr defaults = DefaultSettings();
  for (const auto& entry : *defaults) {
    // Only absent keys are filled; a key present with an empty value keeps the empty value.
    if (!settings.Exists(entry.key)) settings.Set(entry.key, entry.value);
  }
}

DictionaryPtr LoadConfigImpl(RunLog& log, Folders& folders, std::string_view printerName,
                             bool ignoreRunonce, std::string& fileName, bool* runonceUsed) {
  const std::string dataFolder = folders.DataFolder();
  std::string path = InFolder(dataFolder, SettingsFileName("runonce", printerName, true));
  log.Write("Look for settings in " + path);
  // A runonce entry that is a folder does not count, and ignoreRunonce skips the file even when it
  // is present; in both cases the persistent file's path is used instead.
  const bool useRunonce = !ignoreRunonce && IsFileNotFolder(path);
  if (!useRunonce) {
    path = InFolder(dataFolder, SettingsFileName("settings", printerName, true));
    log.Write("Look for settings in " + path);
  }
  fileName = path;
  if (runonceUsed) *runonceUsed = useRunonce;

  log.Write("Load settings from " + path);
  IniFile ini;
  // A missing file is not an error: the result then holds only the global values (when applied)
  // and the defaults.
  const bool exists = PathExists(path);
  if (exists) {
    log.Write("Settings file exist");
    long code = 0;
    std::string message;
    if (!LoadIni(ini, path, code, message)) {
      const std::string text =
          "Unable to load settings. Error " + std::to_string(code) + ": " + message;
      log.Write(text);
      // Thrown before the deletion below, so a one-shot file that fails to load stays on disk.
      throw Error(err::kSettingsLoad, text);
    }
  } else {
    log.Write("Settings file does not exist");
  }

  if (useRunonce) {
    log.Write("Remove runonce.ini");
    // The one-shot file is deleted once loaded and before its values are merged; a failed delete
    // is only logged, and the job still uses the loaded values.
    if (std::remove(path.c_str()) != 0) {
      const int e = errno;
      log.Write("Error removing '" + path + "'. Error " + std::to_string(ErrorNumberFromErrno(e)) +
                ": " + SystemErrorText(e));
    }
  }

  auto result = Dictionary::New();
  if (exists) {
    if (DictionaryPtr section = SettingsSection(log, ini, path)) MergeSection(*section, *result);
  }
  // A one-shot file steers exactly one job: it is never combined with the global file.
  if (!useRunonce) ApplyGlobalFile(log, printerName, *result);
  // Legacy conversion runs before the defaults; otherwise a default colour or font size would make
  // the key non-empty and the old key would never be converted.
  ConvertLegacyKeys(*result);
  AddMissingDefaults(*result);
  return result;
}

DictionaryPtr SettingsDocument(const Dictionary& settings) {
  auto document = Dictionary::New();
  document->Set(kSettingsSection, settings.Clone());
  return document;
}

// Loads an existing user state file, or raises 1002 for `operation` after logging.
void LoadUserFile(RunLog& log, IniFile& ini, const std::string& file, std::string_view operation) {
  long code = 0;
  std::string message;
  if (LoadIni(ini, file, code, message)) return;
  const std::string text = "Unable to load user settings (" + file + "). Error " +
                           std::to_string(code) + ": " + message;
  log.Write(text);
  throw Error(err::kSettingsLoad, text, std::string(operation));
}

}  // namespace

DictionaryPtr LoadConfig(RunLog& log, Folders& folders, std::string_view printerName,
                         bool ignoreRunonce, std::string& fileName, bool* runonceUsed) {
  try {
    return LoadConfigImpl(log, folders, printerName, ignoreRunonce, fileName, runonceUsed);
  } catch (const Error& e) {
    PassOn(e, "LoadConfig");
  }
}

bool WriteConfig(std::string_view fileName, const Dictionary& settings) {
  try {
    IniFile ini;
    ini.set_data(SettingsDocument(settings));
    const std::string file(fileName);
    // On success true is returned; a failed save raises instead of returning false, and PassOn
    // adds the source "WriteConfig".
    if (!ini.SavePrivate(file)) {
      throw Error(err::kSettingsWrite, "Error writing settings file '" + file + "'. Error " +
                                           std::to_string(ini.LastError()) + ": " +
                                           ini.LastErrorMessage());
    }
    return true;
  } catch (const Error& e) {
    PassOn(e, "WriteConfig");
  }
}

std::string GetConfigContent(const Dictionary& settings) {
  try {
    return IniFile::IniDict2String(*SettingsDocument(settings));
  } catch (const Error& e) {
    PassOn(e, "GetConfigContent");
  }
}

std::string IniGetUserSetting(RunLog& log, std::string_view file, std::string_view section,
                              std::string_view key, std::string_view defaultValue) {
  const std::string path(file);
  // A missing file returns the default without loading or logging; a file that exists but cannot
  // be loaded raises.
  if (!PathExists(path)) return std::string(defaultValue);
  IniFile ini;
  LoadUserFile(log, ini, path, "IniGetUserSetting");
  DictionaryPtr values = ini.data()->Section(section);
  if (values) {
    // A key that names a nested dictionary reads as missing and gives the default.
    if (const Value* value = values->Find(key); value && !value->IsDictionary()) {
      return value->Text();
    }
  }
  return std::string(defaultValue);
}

bool IniSetUserSetting(RunLog& log, std::string_view file, std::string_view section,
                       std::string_view key, std::string_view value) {
  const std::string path(file);
  IniFile ini;
  // Without an existing file nothing is loaded, and the new value is saved into a fresh document.
  if (PathExists(path)) LoadUserFile(log, ini, path, "IniSetUserSetting");
  Dictionary& document = *ini.data();
  if (section.empty()) {
    document.Set(key, std::string(value));
  } else {
    DictionaryPtr values = document.Section(section);
    // A missing section is created and added to the document before the key is set.
    if (!values) {
      values = Dictionary::New();
      document.Set(section, values);
    }
    values->Set(key, std::string(value));
  }
  // IniFile::Save replaces the file in one step, so two programs saving at once leave one
  // complete file (the last save wins), never a mixture.
  return ini.SavePrivate(path);
}

std::string UserSettingsFile(Folders& folders, std::string_view printerName) {
  return InFolder(folders.DataFolder(), SettingsFileName("user", printerName, true));
}

std::string GetUserSetting(RunLog& log, Folders& folders, std::string_view printerName,
                           std::string_view key, std::string_view defaultValue) {
  return IniGetUserSetting(log, UserSettingsFile(folders, printerName), kUserSection, key,
                           defaultValue);
}

bool SetUserSetting(RunLog& log, Folders& folders, std::string_view printerName,
                    std::string_view key, std::string_view value) {
  return IniSetUserSetting(log, UserSettingsFile(folders, printerName), kUserSection, key, value);
}

void MigrateSettingsFiles(Folders& folders, std::string_view printerName) {
  for (const char* base : {"settings", "runonce", "user"}) {
    // step records how far the current file got, so the raised message names the stage where it
    // failed.
    std::string step = "Get file names";
    std::string oldName;
    std::string newName;
    try {
      const std::string dataFolder = folders.DataFolder();
      oldName = InFolder(dataFolder, SettingsFileName(base, InstanceName(printerName), false));
      newName = InFolder(dataFolder, SettingsFileName(base, printerName, true));
      step = "Check for files";
      // When both names resolve to the same path nothing is done; an old name that is missing or
      // is a folder is skipped.
      if (newName != oldName && IsFileNotFolder(oldName)) {
        if (IsFileNotFolder(newName)) {
          step = "Delete source";
          std::remove(oldName.c_str());  // a stale old file that cannot be deleted is harmless
        } else {
          step = "Rename operation";
          // The first failure ends the loop, so the bases after it ("runonce", "user") are left
          // for a later call.
          if (std::rename(oldName.c_str(), newName.c_str()) != 0) throw SystemError(errno);
        }
      }
      step = "Done";
    } catch (const Error& e) {
      // The number and source are kept; the description gains both paths and the step hint, and
      // paths that are still empty mean the folder or file-name lookup failed.
      throw Error(e.Number(),
                  "Error updating settings.ini. Source=" + oldName + ", Destination=" + newName +
                      ", hint=" + step + ". " + e.Description(),
                  e.Source());
    }
  }
}

}  // namespace nimbra
