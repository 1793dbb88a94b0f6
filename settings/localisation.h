#pragma once
// Localisation: every text the user sees is written as "[id]English default". LoadLanguage reads
// the translations from "labels.txt" (UTF-16LE) in the application folder; Localize replaces a
// labelled text by its translation or strips the label. Dialog forms are translated by the
// dialogs themselves, control by control, through Localize and DialogCharset.
#include <string>
#include <string_view>

namespace nimbra {

inline constexpr std::string_view kLanguageFileName = "labels.txt";
inline constexpr std::string_view kDebugMarkerFileName = "debug.txt";

// Builds the label table from ProgramFolder() + "/labels.txt" (an empty table when the file is
// missing) and sets the dialog character set; the debug check then follows ProgramFolder().
// Throws the file reader's error when the file exists but cannot be read.
void LoadLanguage();
// The same with another application folder (tests, tools); Localize's debug check then looks
// for "debug.txt" in that folder.
void LoadLanguageFrom(const std::string& applicationFolder);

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
