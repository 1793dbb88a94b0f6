/*
 * Builds the paths of a run's temporary files and derives a parameter file's capture file.
 */
#include "gui/driver/temp_file_names.h"

#include "platform/error.h"
#include "settings/folders.h"

namespace nimbra {

std::string TempFileName(Folders& folders, const std::string& sessionId,
                         std::string_view fileSuffix) {
  const std::string folder = folders.UserTempFolder();
  // An empty folder is an error because the name would become "/" plus the session id, a path at
  // the file system root.
  if (folder.empty()) {
    throw Error(err::kGeneral,
                "No folder for temporary files could be found or created. " +
                    folders.UserTempFolderProblem(),
                "TempFileName");
  }
  // For example, folder "/tmp/u", session "abc" and suffix "_params.gs" give
  // "/tmp/u/abc_params.gs".
  return folder + "/" + sessionId + std::string(fileSuffix);
}

std::string CaptureFileName(const std::string& parameterFile) {
  // Only the extension: a ".gs" in a folder name (say "/home/a/.gs-cache/") must stay.
  std::string out = parameterFile;
  if (out.size() >= 3 && out.compare(out.size() - 3, 3, ".gs") == 0) out.replace(out.size() - 3, 3, ".out");
  return out;
}

}  // namespace nimbra
