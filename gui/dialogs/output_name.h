#pragma once
// The rules for the output file name typed into the per-job settings dialog. Paths use "/".
// A name without any "/" goes into the default folder: the folder of the output value the
// dialog opened with, or the documents folder when that value has none.
//
// Only local paths are written to. A network share is reached through the folder it is mounted
// on; a location such as "smb://server/share/x.pdf" is not a folder of this machine, so the
// folder check rejects it like any missing folder.
#include <string>
#include <string_view>

namespace nimbra {

// The output value up to and including its last "/"; when it has none, the documents folder
// followed by "/".
std::string DefaultOutputFolder(std::string_view output);

// On leaving the name field: ".pdf" appended unless the text is empty, names an existing
// folder, or already ends in ".pdf" in any letter case ("x.txt" -> "x.txt.pdf").
std::string CompleteOutputName(std::string_view text);

// On saving: the text trimmed, ".pdf" appended when it is not empty and does not end in ".pdf"
// (any case), and the default folder put in front when it holds no "/". An empty text gives
// the bare default folder, which validation rejects.
std::string OutputNameForSave(std::string_view text, std::string_view defaultFolder);

// The folder check for an output file that does not exist yet: its folder (up to and
// including the last "/") is an existing folder. A name directly in "/" passes; a name without
// a folder does not.
bool OutputFolderExists(std::string_view outputName);

}  // namespace nimbra
