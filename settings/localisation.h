#pragma once
// Localisation: every text the user sees is written as "[id]English default". LoadLanguage reads
// the translations (UTF-16LE) from the application folder: "labels.txt" when an administrator
// put one there (it holds for every user of the machine), else the file of the user's language,
// "labels-<language>.txt", chosen from the locale of the run. Localize replaces a labelled text
// by its translation or strips the label. Dialog forms are translated by the dialogs themselves,
// control by control, through Localize and DialogCharset.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The language file LoadLanguageFrom(folder) reads: folder/labels.txt when it is a file, else
// folder/labels-<language>.txt of the first of `languages` that has one; "" when none exists.
std::string LanguageFileIn(const std::string& folder, const std::vector<std::string>& languages);

// Builds the label table from the language file of ProgramFolder() for this process's locale
// (an empty table when there is none) and sets the dialog character set; the debug check then
// follows ProgramFolder(). Throws the file reader's error when the file exists but cannot be
// read.
void LoadLanguage();
// The same with another application folder (tests, tools); Localize's debug check then looks
// for "debug.txt" in that folder.
void LoadLanguageFrom(const std::string& applicationFolder);
// The file the last load read ("" when none).
std::string LoadedLanguageFile();

// The translated text: unlabelled texts as they are; a labelled text's non-empty translation;
// else its default (in debug mode the whole labelled text).
std::string Localize(std::string_view text);

// Escapes of the language file: "\n" and "\t" give CR LF, "\\" gives "\", a backslash before
// any other character is dropped, a backslash at the very end is dropped.
std::string UnescapeLabel(std::string_view text);

// Character set for the dialogs' fonts: 128 for "JPN", 130 for "KOR", else 0 (unchanged).
int DialogCharset();

// The one rule of the debug marker: "debug.txt" exists in `applicationFolder` as a file (name
// taken literally; a folder of that name is not the marker). The monitor keeps spool files by
// it, gui keeps its temporary files and shows labels by it.
bool DebugMarkerIn(const std::string& applicationFolder);

// DebugMarkerIn(the application folder of the language table); tested on every call.
bool IsDebugMode();

}  // namespace nimbra
