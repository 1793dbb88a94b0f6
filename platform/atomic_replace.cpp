#include "platform/atomic_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "platform/file_descriptor.h"

namespace nimbra {
namespace {

constexpr int kNameAttempts = 100;

Error StepError(const AtomicReplaceRules& rules, AtomicStep step, int errnoValue) {
  return rules.error ? rules.error(step, errnoValue) : SystemError(errnoValue);
}

// The new file beside the old one; removed again unless it was renamed into place.
class NewFile {
 public:
  NewFile(int folderFd, const AtomicReplaceRules& rules) : folderFd_(folderFd) {
    std::random_device random;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      // Starts with "." so that it does not look like a finished file, and is short, so that
      // it fits wherever the name it replaces fits.
      std::string candidate = ".nimbra-" + std::to_string(random() % 1000000000u) + ".tmp";
      fd_.Reset(::openat(folderFd, candidate.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, rules.mode));
      if (fd_.IsOpen()) {
        name_ = std::move(candidate);
        return;
      }
      if (errno != EEXIST) throw StepError(rules, AtomicStep::kCreate, errno);
    }
    throw StepError(rules, AtomicStep::kCreate, EEXIST);
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() {
    fd_.Reset();
    if (!name_.empty()) ::unlinkat(folderFd_, name_.c_str(), 0);
  }
  int Fd() const { return fd_.Get(); }

  void Commit(const std::string& target, const AtomicReplaceRules& rules) {
    // EINVAL: the file system cannot sync this file; there is nothing more to wait for.
    if (rules.sync != FileSync::kNone && ::fsync(fd_.Get()) != 0 && errno != EINVAL) {
      throw StepError(rules, AtomicStep::kSync, errno);
    }
    if (fd_.Close() != 0) throw StepError(rules, AtomicStep::kClose, errno);
    if (::renameat(folderFd_, name_.c_str(), folderFd_, target.c_str()) != 0) {
      throw StepError(rules, AtomicStep::kRename, errno);
    }
    name_.clear();
    if (rules.sync == FileSync::kFileAndFolder) {
      // The new file is in place already; a folder that cannot be synced does not undo that.
      UniqueFd folder(::openat(folderFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (folder.IsOpen()) ::fsync(folder.Get());
    }
  }

 private:
  int folderFd_;
  UniqueFd fd_;
  std::string name_;
};

// Owner and mode of the new file, set before the first byte is written.
void SetPermissions(int folderFd, const std::string& name, int fd,
                    const AtomicReplaceRules& rules) {
  const bool ownOnly = rules.existingMode == ExistingMode::kKeepWhenOwnRegularFile;
  struct stat old {};
  const bool existed =
      ::fstatat(folderFd, name.c_str(), &old, ownOnly ? AT_SYMLINK_NOFOLLOW : 0) == 0;
  const uid_t me = ::geteuid();
  // Owner first: a change of owner clears set-id bits that the mode then restores.
  if (existed && rules.keepOwnerAsRoot && me == 0 &&
      (old.st_uid != me || old.st_gid != ::getegid())) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Not fatal: see keepOwnerAsRoot.
    }
  }
  const bool keepOld = existed && (rules.existingMode == ExistingMode::kKeep ||
                                   (ownOnly && S_ISREG(old.st_mode) && old.st_uid == me));
  if (!keepOld && !rules.modeIgnoresUmask) return;
  const mode_t mode = keepOld ? (old.st_mode & 07777) : rules.mode;
  if (::fchmod(fd, mode) != 0) throw StepError(rules, AtomicStep::kPermissions, errno);
}

}  // namespace

void ReplaceAtomically(int folderFd, const std::string& name,
                       const std::function<void(int fd)>& fill, const AtomicReplaceRules& rules) {
  NewFile file(folderFd, rules);
  SetPermissions(folderFd, name, file.Fd(), rules);
  fill(file.Fd());
  file.Commit(name, rules);
}

void ReplaceAtomically(const std::string& path, std::string_view bytes,
                       const AtomicReplaceRules& rules) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  UniqueFd folderFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd.IsOpen()) throw StepError(rules, AtomicStep::kCreate, errno);
  ReplaceAtomically(
      folderFd.Get(), name,
      [&](int fd) {
        if (const int error = WriteAll(fd, bytes))
          throw StepError(rules, AtomicStep::kWrite, error);
      },
      rules);
}

}  // namespace nimbra
