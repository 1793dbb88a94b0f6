#pragma once
// Delivering a file at a path the user chose (the output document, the status file) on a
// machine other users share: the destination is replaced by a new file of the user in one step
// (a temporary file beside it, renamed over it); nothing is ever written into an existing file
// or through another user's symbolic link.
#include <sys/types.h>

#include <functional>
#include <string>

#include "platform/private_folder.h"

namespace nimbra {

// The folder a destination lies in and the name in it. Symbolic links on the way, and the
// destination itself when it is a link, are followed only when they belong to root or to the
// calling user; a folder link of anybody else is refused (error 75 naming it). A last link of
// anybody else is not followed: the destination is then that link itself, which is replaced.
struct Destination {
  FolderHandle folder;
  std::string name;
};
Destination OpenDestination(const std::string& path);

// Replaces `path` by a new file that `fill` writes through the descriptor it is given. The new
// file belongs to the calling user and has mode 0666 less the umask, or the mode of the file it
// replaces when that file is the user's own. A folder at the path is error EISDIR; an entry of
// another user in a folder with the sticky bit (/tmp) is not replaced: error 1000 saying so
// (the system would refuse the rename anyway, and no wait changes that). Other failures: the system's error (75 for access).
void ReplaceFile(const std::string& path, const std::function<void(int fd)>& fill);

// ReplaceFile with exactly these bytes as the content.
void ReplaceFileWithBytes(const std::string& path, std::string_view bytes);

}  // namespace nimbra
