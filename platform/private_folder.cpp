#include "platform/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/error.h"

namespace nimbra {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Folders on the way need only be searchable (the spool folder is mode 0711: users may enter
// their own folder but not list the others).
constexpr int kPathFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Deeper trees than this are not made by the program; removing stops there.
constexpr int kMaxRemoveDepth = 16;

[[noreturn]] void Refuse(const std::string& folder, const std::string& reason) {
  throw Error(err::kPathFileAccess, "The folder " + folder + " cannot be used: " + reason + ".",
              "PrivateFolder");
}

[[noreturn]] void Missing(const std::string& folder) {
  throw Error(err::kFileNotFound, "The folder " + folder + " does not exist.", "PrivateFolder");
}

bool WritableByOthers(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// Why the entry at `name` cannot be entered as a folder.
[[noreturn]] void NotEnterable(int error, const std::string& path) {
  if (error == ENOENT) Missing(path);
  if (error == ELOOP || error == ENOTDIR) Refuse(path, "it is a link or not a folder");
  Refuse(path, SystemError(error).Description());
}

}  // namespace

FolderHandle OpenTrustedFolder(const std::string& path, uid_t owner) {
  if (path.empty() || path.front() != '/') Refuse(path, "it is not an absolute path");
  FolderHandle folder(::open("/", kPathFlags), "/");
  if (!folder.IsOpen()) NotEnterable(errno, "/");
  std::string reached;
  std::size_t pos = 1;
  for (;;) {
    struct stat st {};
    if (::fstat(folder.Fd(), &st) != 0) Refuse(folder.Path(), SystemError(errno).Description());
    const std::string shown = reached.empty() ? "/" : reached;
    if (st.st_uid != 0 && st.st_uid != owner) {
      Refuse(shown, "it belongs to another user (uid " + std::to_string(st.st_uid) + ")");
    }
    while (pos < path.size() && path[pos] == '/') ++pos;
    const bool last = pos >= path.size();
    // Others may write to a folder on the way only when the sticky bit keeps them from
    // renaming or removing what is not theirs; to the folder itself, never.
    if (WritableByOthers(st) && (last || (st.st_mode & S_ISVTX) == 0)) {
      Refuse(shown, "other users can write to it");
    }
    if (last) return folder;
    std::size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(pos, end - pos);
    pos = end;
    reached += "/" + name;
    if (name == "." || name == "..") Refuse(path, "it names \".\" or \"..\"");
    FolderHandle next(::openat(folder.Fd(), name.c_str(), kPathFlags), reached);
    if (!next.IsOpen()) NotEnterable(errno, reached);
    folder = std::move(next);
  }
}

namespace {

// Makes (when asked), enters and checks the folder; the mode check is the caller's.
FolderHandle EnterOwnedFolderAt(const FolderHandle& parent, const std::string& name, uid_t uid,
                                gid_t gid, mode_t createMode, bool create, struct stat& st) {
  std::string path = parent.Path();
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    Refuse(path, "its name is not a plain folder name");
  }
  bool created = false;
  if (create) {
    created = ::mkdirat(parent.Fd(), name.c_str(), createMode) == 0;
    // Not allowed to make it (only root may, in the spool folder): missing is said below.
    if (!created && errno != EEXIST && errno != EACCES && errno != EPERM && errno != EROFS) {
      const int error = errno;
      Refuse(path, "it cannot be created: " + SystemError(error).Description());
    }
  }
  FolderHandle folder(::openat(parent.Fd(), name.c_str(), kFolderFlags), path);
  if (!folder.IsOpen()) NotEnterable(errno, path);
  if (::fstat(folder.Fd(), &st) != 0) Refuse(path, SystemError(errno).Description());
  if (created && st.st_uid != uid && ::geteuid() == 0) {
    if (::fchown(folder.Fd(), uid, gid) != 0 || ::fstat(folder.Fd(), &st) != 0) {
      Refuse(path, "it cannot be handed to its user: " + SystemError(errno).Description());
    }
  }
  if (st.st_uid != uid) {
    Refuse(path, "it belongs to another user (uid " + std::to_string(st.st_uid) + ")");
  }
  // The caller's umask (cupsd gives its backends 077) is not meant to change a new folder.
  if (created && (st.st_mode & 07777) != createMode &&
      (::fchmod(folder.Fd(), createMode) != 0 || ::fstat(folder.Fd(), &st) != 0)) {
    Refuse(path, "its mode cannot be set: " + SystemError(errno).Description());
  }
  return folder;
}

}  // namespace

FolderHandle OpenOwnedFolderAt(const FolderHandle& parent, const std::string& name, uid_t uid,
                               gid_t gid, mode_t createMode, bool create) {
  struct stat st {};
  FolderHandle folder = EnterOwnedFolderAt(parent, name, uid, gid, createMode, create, st);
  if (WritableByOthers(st)) Refuse(folder.Path(), "other users can write to it");
  return folder;
}

FolderHandle OpenPrivateFolderAt(const FolderHandle& parent, const std::string& name, uid_t uid,
                                 gid_t gid, bool create) {
  struct stat st {};
  FolderHandle folder = EnterOwnedFolderAt(parent, name, uid, gid, 0700, create, st);
  if ((st.st_mode & 07777) != 0700 && ::fchmod(folder.Fd(), 0700) != 0) {
    Refuse(folder.Path(), "its mode cannot be made 0700: " + SystemError(errno).Description());
  }
  return folder;
}

int CreateNewFileAt(const FolderHandle& folder, const std::string& name, mode_t mode) {
  // Whatever has the name (an old file, a planted link) is removed, never followed; a folder
  // of that name makes the creation fail.
  if (::unlinkat(folder.Fd(), name.c_str(), 0) != 0 && errno != ENOENT) return -1;
  return ::openat(folder.Fd(), name.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
}

int OpenOwnedRegularFile(int folderFd, const std::string& name, int flags, uid_t owner,
                         mode_t createMode) {
  // O_NONBLOCK: a FIFO planted under the name must not hang the open (it is refused below).
  int fd = ::openat(folderFd, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                    createMode);
  if (fd < 0) return -1;
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                  (owner == static_cast<uid_t>(-1) || st.st_uid == owner);
  if (!ok) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

namespace {

void RemoveTreeBelow(int folderFd, const std::string& name, int depth) {
  if (depth > kMaxRemoveDepth) return;
  int fd = ::openat(folderFd, name.c_str(), kFolderFlags);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    std::string entryName = entry->d_name;
    if (entryName != "." && entryName != "..") names.push_back(std::move(entryName));
  }
  for (const std::string& entryName : names) {
    struct stat st {};
    if (::fstatat(::dirfd(dir), entryName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      RemoveTreeBelow(::dirfd(dir), entryName, depth + 1);
    } else {
      ::unlinkat(::dirfd(dir), entryName.c_str(), 0);
    }
  }
  ::closedir(dir);
  ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

void RemoveTreeAt(int folderFd, const std::string& name) { RemoveTreeBelow(folderFd, name, 0); }

}  // namespace nimbra
