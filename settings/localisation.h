#pragma once
// Localisation: every text the user sees is written as "[id]English default". A Labels object
// holds the translations (UTF-16LE in the file) read from the application folder: "labels.txt"
// when an administrator put one there (it holds for every user of the machine), else the file of
// the user's language, "labels-<language>.txt", chosen from the locale of the run. Its Localize
// replaces a labelled text by its translation or strips the label. The run owns its Labels (gui's
// run loads them at its first step) and hands them to whatever shows a text; dialog forms are
// translated by the dialogs themselves, control by control, through the Labels of their owner.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dictionary.h"

namespace nimbra {

inline constexpr std::string_view kLanguageFileName = "labels.txt";
inline constexpr std::string_view kDebugMarkerFileName = "debug.txt";

// The languages the locale of the run asks for, most wanted first, as the names of language
// files use them ("de_AT", "de", ...), ending in "en". `variable` gives an environment
// variable's value (nullopt when unset). Messages take the first set one of LC_ALL, LC_MESSAGES
// and LANG; LANGUAGE, a list separated by colons, comes before it unless that locale is "C" or
// "POSIX" (any encoding), which means English. Encodings (".UTF-8") and modifiers ("@euro") are
// dropped; a language with a region is followed by the language alone.
std::vector<std::string> LocaleLanguages(
    const std::function<std::optional<std::string>(const char*)>& variable);
// LocaleLanguages of this process's environment.
std::vector<std::string> LocaleLanguages();

// The language file Labels(folder) reads: folder/labels.txt when it is a file, else
// folder/labels-<language>.txt of the first of `languages` that has one; "" when none exists.
std::string LanguageFileIn(const std::string& folder, const std::vector<std::string>& languages);

// Escapes of the language file: "\n" and "\t" give CR LF, "\\" gives "\", a backslash before
// any other character is dropped, a backslash at the very end is dropped.
std::string UnescapeLabel(std::string_view text);

// The one rule of the debug marker: "debug.txt" exists in `applicationFolder` as a file (name
// taken literally; a folder of that name is not the marker). The monitor keeps spool files by
// it, gui keeps its temporary files and shows labels by it.
bool DebugMarkerIn(const std::string& applicationFolder);

// The label table of one run, with the dialog character set and the debug check of its
// application folder. A Labels is never changed in place (copies share the table); gui's run
// assigns its loaded labels once, at start-up before any window is shown, so from then on any
// thread may read them.
class Labels {
 public:
  // No table: every labelled text shows its default; the debug check follows ProgramFolder().
  Labels();
  // The table of the language file of `applicationFolder` for this process's locale
  // (LanguageFileIn; an empty table when there is none); the debug check looks for "debug.txt"
  // in that folder. Throws the file reader's error when the file exists but cannot be read.
  explicit Labels(const std::string& applicationFolder);
  // The same for ProgramFolder(); the debug check then follows ProgramFolder() at each check.
  static Labels OfProgram();

  // The translated text: unlabelled texts as they are; a labelled text's non-empty
  // translation; else its default (in debug mode the whole labelled text).
  std::string Localize(std::string_view text) const;
  // Character set for the dialogs' fonts: 128 for "JPN", 130 for "KOR", else 0 (unchanged).
  int DialogCharset() const { return dialogCharset_; }
  // The file the table was read from ("" when none).
  const std::string& LoadedFile() const { return file_; }
  // DebugMarkerIn(the application folder of the table); tested on every call.
  bool IsDebugMode() const;

 private:
  Labels(const std::string& languageFolder, std::string markerFolder);

  DictionaryPtr table_;
  std::string markerFolder_;  // empty: ProgramFolder()
  std::string file_;
  int dialogCharset_ = 0;
};

}  // namespace nimbra
