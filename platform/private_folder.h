#pragma once
// Folders that other users can neither pre-empt nor redirect. Every step goes through folder
// descriptors opened without following links, so what is checked is what is used, and later
// work on the folder (files made in it, the clean-up) goes through the same descriptor.
#include <sys/types.h>

#include <string>

#include "platform/file_descriptor.h"

namespace nimbra {

// An open folder: its descriptor (closed with the object) and the path it was reached by.
class FolderHandle {
 public:
  FolderHandle() = default;
  FolderHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  bool IsOpen() const { return fd_.IsOpen(); }
  int Fd() const { return fd_.Get(); }
  const std::string& Path() const { return path_; }

 private:
  UniqueFd fd_;
  std::string path_;
};

// Opens the absolute `path` one component at a time from "/", never following a link, and makes
// sure nobody but root and `owner` can change what it names: every folder on the way belongs to
// root or to `owner`, and one that others may write to must have the sticky bit (as /tmp has);
// the folder itself must not be writable by group or others at all. Throws error 53 when a part
// is missing, 75 (with the folder and the reason in the description) when the rule is broken.
FolderHandle OpenTrustedFolder(const std::string& path, uid_t owner);

// The folder `name` inside `parent`, owned by `uid`: made with `createMode` when missing and
// `create` is set (handed to uid/gid when the caller is root and uid is someone else), entered
// without following a link, and accepted only when it is a real folder owned by uid that
// neither its group nor others can write to (others could plant links or files in it); its
// mode is otherwise left as it is. Throws 53 when it is missing and not made, 75 naming the
// reason otherwise.
FolderHandle OpenOwnedFolderAt(const FolderHandle& parent, const std::string& name, uid_t uid,
                               gid_t gid, mode_t createMode, bool create);

// The folder `name` inside `parent`, private to `uid`: made with mode 0700 when missing and
// `create` is set (handed to uid/gid when the caller is root and uid is someone else), entered
// without following a link, and accepted only when it is a real folder owned by uid; its mode is
// set to 0700. Throws 53 when it is missing and not made, 75 naming the reason otherwise.
FolderHandle OpenPrivateFolderAt(const FolderHandle& parent, const std::string& name, uid_t uid,
                                 gid_t gid, bool create);

// Opens the file `name` in `folder` for writing as a new file (O_CREAT | O_EXCL, never through a
// link); an old entry of that name that is a file or a link is removed first. -1 with errno set
// on failure.
int CreateNewFileAt(const FolderHandle& folder, const std::string& name, mode_t mode);

// Opens an existing entry for reading or appending without following a link and without
// blocking on a FIFO, and accepts it only when it is a regular file with one name owned by
// `owner` (any owner when `owner` is (uid_t)-1). -1 with errno set (EACCES for a refused entry).
int OpenOwnedRegularFile(int folderFd, const std::string& name, int flags, uid_t owner,
                         mode_t createMode = 0600);

// Removes the folder `name` in `folder` with everything in it, through descriptors and without
// following a link; nothing outside it is touched. Failures are ignored.
void RemoveTreeAt(int folderFd, const std::string& name);

}  // namespace nimbra
