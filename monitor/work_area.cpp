#include "monitor/work_area.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "monitor/message_box.h"
#include "monitor/user_account.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/private_folder.h"
#include "settings/folders.h"

namespace nimbra {

std::optional<std::string> GetWorkArea() {
  const UserAccount user = ClientUser();
  UserIdentity identity;
  identity.uid = user.uid;
  identity.gid = user.gid;
  identity.home = user.home;
  // With the process's own identity: run as root, only it can make a user's folder in the spool
  // folder (which it then hands to the user). Nothing of any environment chooses the place.
  std::string folder;
  try {
    folder = UserTempFolderFor(identity);
  } catch (const Error& e) {
    MonitorMessageBox(e.Description(), "PDF Printer - Unable to create working area",
                      MonitorIcon::kError);
    return std::nullopt;
  }
  return folder + "/";
}

bool GetSpoolFileName(std::string& destination, std::string_view sessionId) {
  std::optional<std::string> workArea = GetWorkArea();
  if (!workArea) {
    destination.clear();
    return false;
  }
  destination = *workArea + std::string(sessionId) + kSpoolFileSuffix;
  return true;
}

bool MakeDirectories(std::string_view path) {
  std::string folder(path);
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return true;
  try {
    MkDirRecurse(StripTrailingBackslashes(folder));
  } catch (const Error&) {
    // The result below says whether it worked.
  }
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int CreateSpoolFile(const std::string& path) {
  ImpersonationScope as;
  if (!as.Active()) {
    errno = EPERM;
    return -1;
  }
  // The work area was checked to be the user's own folder; it is entered again without
  // following a link, and the file is made new in it (an old file of that name, possibly of the
  // repeatable session id "x", or a planted link is removed, never followed).
  FolderHandle folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
                      FolderOf(path));
  if (!folder.IsOpen()) return -1;
  int fd = CreateNewFileAt(folder, FileNameOf(path), 0600);
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool RemoveSpoolFile(const std::string& path) {
  ImpersonationScope as;
  return as.Active() && ::unlink(path.c_str()) == 0;
}

}  // namespace nimbra
