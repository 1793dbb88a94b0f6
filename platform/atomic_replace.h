#pragma once
// Replacing a file in one step: the new content goes into a new file beside it, which is then
// renamed over the old name, so a reader sees the old file or the new one, never a part of
// either, and a failure leaves the old file as it was. Every writer of a whole file uses this.
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace nimbra {

// How much of the result reaches the disk before the call returns.
enum class FileSync {
  kNone,           // a working file that a later step copies or deletes anyway
  kFile,           // the file's content (a disk that fills up only now still fails the call)
  kFileAndFolder,  // and the rename itself, with the folder
};

// Which mode the new file takes when it replaces an existing one.
enum class ExistingMode {
  kIgnore,                 // the rules' mode, always
  kKeep,                   // the old file's permission bits (the old name followed if a link)
  kKeepWhenOwnRegularFile  // only when the old entry is a regular file of the caller (not followed)
};

// The step that failed, for the caller's error text.
enum class AtomicStep { kCreate, kPermissions, kWrite, kSync, kClose, kRename };

struct AtomicReplaceRules {
  // Mode of the new file when no old mode is kept: given at creation, so the umask applies,
  // unless `modeIgnoresUmask` sets it exactly afterwards (before the first byte is written).
  mode_t mode = 0666;
  bool modeIgnoresUmask = false;
  ExistingMode existingMode = ExistingMode::kIgnore;
  // Root writing for a user: the replacement keeps the old file's owner and group (a failure
  // to do so is not an error: the content matters more than the owner).
  bool keepOwnerAsRoot = false;
  FileSync sync = FileSync::kFile;
  // Turns a failed step into the error thrown; empty: SystemError(errno).
  std::function<Error(AtomicStep step, int errnoValue)> error;
};

// Replaces the entry `name` in the folder `folderFd` by a new file that `fill` writes through
// the descriptor it is given. The new file is made beside it (O_CREAT | O_EXCL | O_NOFOLLOW,
// a hidden name that no other file has) and removed again when anything fails, `fill`
// included; what `fill` throws is passed on unchanged. The folder descriptor may be O_PATH.
void ReplaceAtomically(int folderFd, const std::string& name,
                       const std::function<void(int fd)>& fill, const AtomicReplaceRules& rules);

// The same for a path (its folder reached as the system reaches it, links followed) and exactly
// these bytes as the content.
void ReplaceAtomically(const std::string& path, std::string_view bytes,
                       const AtomicReplaceRules& rules);

}  // namespace nimbra
