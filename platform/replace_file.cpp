#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"

namespace nimbra {
namespace {

// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;
constexpr const char* kSource = "ReplaceFile";

bool TrustedLinkOwner(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string ReadLinkAt(int folderFd, const std::string& name) {
  std::vector<char> buffer(PATH_MAX);
  ssize_t got = ::readlinkat(folderFd, name.c_str(), buffer.data(), buffer.size());
  if (got < 0) throw SystemError(errno, {}, kSource);
  return std::string(buffer.data(), static_cast<std::size_t>(got));
}

// `target` of a link found in the folder `folderPath`, as a path.
std::string LinkTargetPath(const std::string& folderPath, const std::string& target) {
  return !target.empty() && target.front() == '/' ? target : folderPath + "/" + target;
}

Destination Resolve(std::string path, int links) {
  if (path.empty()) throw SystemError(ENOENT, {}, kSource);
  if (path.front() != '/') path = CurrentFolder() + "/" + path;
  const std::vector<std::string> parts = Components(path);
  if (parts.empty()) throw SystemError(EISDIR, {}, kSource);
  // O_PATH: a folder the user may search but not list is still a place to deliver into.
  constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  FolderHandle folder(::open("/", kFlags), "/");
  if (!folder.IsOpen()) throw SystemError(errno, {}, kSource);
  std::string reached;  // the folder's path ("" for the root)
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part == ".") continue;
    const std::string shown = reached + "/" + part;
    int fd = ::openat(folder.Fd(), part.c_str(), kFlags);
    if (fd >= 0) {
      folder = FolderHandle(fd, shown);
      reached = shown;
      continue;
    }
    const int error = errno;
    struct stat st {};
    if (::fstatat(folder.Fd(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(st.st_mode)) {
      throw SystemError(error, {}, kSource);
    }
    if (!TrustedLinkOwner(st.st_uid)) {
      throw Error(err::kPathFileAccess,
                  "The folder " + shown + " is a symbolic link of another user (uid " +
                      std::to_string(st.st_uid) + "); it is not followed.",
                  kSource);
    }
    if (links >= kMaxLinks) throw SystemError(ELOOP, {}, kSource);
    std::string next = LinkTargetPath(reached, ReadLinkAt(folder.Fd(), part));
    for (std::size_t j = i + 1; j < parts.size(); ++j) next += "/" + parts[j];
    return Resolve(next, links + 1);
  }
  const std::string& name = parts.back();
  if (name == "." || name == "..") throw SystemError(EISDIR, {}, kSource);
  struct stat st {};
  if (::fstatat(folder.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
      TrustedLinkOwner(st.st_uid)) {
    if (links >= kMaxLinks) throw SystemError(ELOOP, {}, kSource);
    return Resolve(LinkTargetPath(reached, ReadLinkAt(folder.Fd(), name)), links + 1);
  }
  return {std::move(folder), name};
}

// The new file beside the destination; removed again unless it was renamed into place.
class NewFile {
 public:
  explicit NewFile(const FolderHandle& folder) : folder_(folder) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      // Starts with "." so that it does not look like the finished document.
      std::string candidate = ".nimbra-copy-" + std::to_string(random() % 1000000000u);
      // 0666: the umask decides, as for any new file the user makes.
      fd_ = ::openat(folder.Fd(), candidate.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd_ >= 0) {
        name_ = candidate;
        return;
      }
      if (errno != EEXIST) throw SystemError(errno, {}, kSource);
    }
    throw SystemError(EEXIST, {}, kSource);
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlinkat(folder_.Fd(), name_.c_str(), 0);
  }
  int fd() const { return fd_; }

  // Flushes and closes (a disk that fills up only now still fails), then renames into place.
  void Commit(const std::string& target) {
    if (::fsync(fd_) != 0 && errno != EINVAL) throw SystemError(errno, {}, kSource);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw SystemError(errno, {}, kSource);
    if (::renameat(folder_.Fd(), name_.c_str(), folder_.Fd(), target.c_str()) != 0) {
      throw SystemError(errno, {}, kSource);
    }
    name_.clear();
  }

 private:
  const FolderHandle& folder_;
  int fd_ = -1;
  std::string name_;
};

}  // namespace

Destination OpenDestination(const std::string& path) { return Resolve(path, 0); }

void ReplaceFile(const std::string& path, const std::function<void(int fd)>& fill) {
  Destination destination = OpenDestination(path);
  const uid_t me = ::geteuid();
  struct stat existing {};
  const bool replaces = ::fstatat(destination.folder.Fd(), destination.name.c_str(), &existing,
                                  AT_SYMLINK_NOFOLLOW) == 0;
  if (replaces && S_ISDIR(existing.st_mode)) throw SystemError(EISDIR, {}, kSource);
  if (replaces && existing.st_uid != me && me != 0) {
    struct stat folder {};
    if (::fstat(destination.folder.Fd(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
        folder.st_uid != me) {
      // Not an access error that waiting could end (75 is retried as a possible lock).
      throw Error(err::kGeneral,
                  "The destination " + path + " belongs to another user (uid " +
                      std::to_string(existing.st_uid) +
                      ") in a shared folder; it is not replaced.",
                  kSource);
    }
  }
  NewFile file(destination.folder);
  // The user's own document keeps its permissions, as it would when overwritten in place.
  if (replaces && S_ISREG(existing.st_mode) && existing.st_uid == me) {
    if (::fchmod(file.fd(), existing.st_mode & 07777) != 0) throw SystemError(errno, {}, kSource);
  }
  fill(file.fd());
  file.Commit(destination.name);
}

void ReplaceFileWithBytes(const std::string& path, std::string_view bytes) {
  ReplaceFile(path, [&](int fd) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        throw SystemError(errno, {}, kSource);
      }
      done += static_cast<std::size_t>(put);
    }
  });
}

}  // namespace nimbra
