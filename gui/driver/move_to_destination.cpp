/*
 * Moves a finished file into place with one rename, after checking the destination, its folder and
 * the opened source; a failed check returns false. The source is judged through its open
 * descriptor, and a replaced file's permission bits are set on it only after every check passes.
 */
#include "gui/driver/move_to_destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/files.h"

namespace nimbra {

bool MoveToDestination(const std::string& source, const std::string& destination) {
  struct stat existing {};
  // lstat, not stat: a symbolic link at the destination fails S_ISREG and is refused.
  const bool replaces = ::lstat(destination.c_str(), &existing) == 0;
  if (replaces && (!S_ISREG(existing.st_mode) || existing.st_uid != ::geteuid())) return false;

  const std::string folder = FolderOf(destination);
  struct stat folderInfo {};
  // An empty folder stands for the working directory.
  if (::stat(folder.empty() ? "." : folder.c_str(), &folderInfo) != 0 ||
      !S_ISDIR(folderInfo.st_mode) || (folderInfo.st_mode & S_ISGID) != 0) {
    return false;
  }

  const int fd = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat sourceInfo {};
  // A source with a second hard link is refused.
  const bool plain = ::fstat(fd, &sourceInfo) == 0 && S_ISREG(sourceInfo.st_mode) &&
                     sourceInfo.st_uid == ::geteuid() && sourceInfo.st_nlink == 1;
  // Another file system: a rename cannot do it, and the mode must not change for nothing.
  if (!plain || sourceInfo.st_dev != folderInfo.st_dev ||
      (replaces && ::fchmod(fd, existing.st_mode & 07777) != 0)) {
    ::close(fd);
    return false;
  }
  ::close(fd);
  return ::rename(source.c_str(), destination.c_str()) == 0;
}

}  // namespace nimbra
