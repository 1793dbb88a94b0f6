/*
 * Finds a destination path one component at a time from the root with descriptor-relative calls,
 * then replaces the final name atomically. Resolve opens each folder with O_NOFOLLOW, so a
 * symbolic link makes the open fail. If the link's owner is root or the effective user, Resolve
 * reads the link and starts again on the target plus the remaining components. The links followed
 * are counted across restarts, up to kMaxLinks. ReplaceFile inspects the entry found at the
 * resulting folder and name, then hands both to ReplaceAtomically with its mode and sync rules.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/atomic_replace.h"
#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "platform/files.h"

namespace nimbra {
namespace {

// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;
constexpr const char* kSource = "ReplaceFile";

bool TrustedLinkOwner(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

// Empty parts from leading, trailing or repeated slashes are dropped: "/a//b/" gives {"a","b"},
// and "/" gives none.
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
  // readlinkat adds no terminating NUL, so the returned length bounds the text.
  ssize_t got = ::readlinkat(folderFd, name.c_str(), buffer.data(), buffer.size());
  if (got < 0) throw SystemError(errno, {}, kSource);
  return std::string(buffer.data(), static_cast<std::size_t>(got));
}

// `target` of a link found in the folder `folderPath`, as a path.
std::string LinkTargetPath(const std::string& folderPath, const std::string& target) {
  // A relative target is taken from the folder holding the link. In folder "/usr/lib", the target
  // "../x" gives "/usr/lib/../x", which is walked again component by component.
  return !target.empty() && target.front() == '/' ? target : folderPath + "/" + target;
}

Destination Resolve(std::string path, int links) {
  if (path.empty()) throw SystemError(ENOENT, {}, kSource);
  // A relative path is joined to the current folder, so resolution always starts at "/".
  if (path.front() != '/') path = CurrentFolder() + "/" + path;
  const std::vector<std::string> parts = Components(path);
  // A path made only of slashes names the root folder.
  if (parts.empty()) throw SystemError(EISDIR, {}, kSource);
  // O_PATH: a folder the user may search but not list is still a place to deliver into.
  constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  FolderHandle folder(::open("/", kFlags), "/");
  if (!folder.IsOpen()) throw SystemError(errno, {}, kSource);
  std::string reached;  // the folder's path ("" for the root)
  // Every component but the last must be a folder.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& part = parts[i];
    // ".." is not special here: openat opens the parent of the folder reached so far.
    if (part == ".") continue;
    const std::string shown = reached + "/" + part;
    int fd = ::openat(folder.Fd(), part.c_str(), kFlags);
    if (fd >= 0) {
      folder = FolderHandle(fd, shown);
      reached = shown;
      continue;
    }
    // errno is saved before fstatat can change it. It is the error reported when the entry is not
    // a symbolic link.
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
    // links counts across the recursion, so at most 40 links are followed in all and the 41st
    // gives ELOOP.
    if (links >= kMaxLinks) throw SystemError(ELOOP, {}, kSource);
    std::string next = LinkTargetPath(reached, ReadLinkAt(folder.Fd(), part));
    // The remaining components follow the link's target, and the whole path is resolved from the
    // root again.
    for (std::size_t j = i + 1; j < parts.size(); ++j) next += "/" + parts[j];
    return Resolve(next, links + 1);
  }
  const std::string& name = parts.back();
  // The last name must be a file's name; "." or ".." would name a folder.
  if (name == "." || name == "..") throw SystemError(EISDIR, {}, kSource);
  struct stat st {};
  // A last link owned by another user fails this test and is not followed.
  if (::fstatat(folder.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
      TrustedLinkOwner(st.st_uid)) {
    if (links >= kMaxLinks) throw SystemError(ELOOP, {}, kSource);
    return Resolve(LinkTargetPath(reached, ReadLinkAt(folder.Fd(), name)), links + 1);
  }
  return {std::move(folder), name};
}

}  // namespace

Destination OpenDestination(const std::string& path) { return Resolve(path, 0); }

void ReplaceFile(const std::string& path, const std::function<void(int fd)>& fill) {
  Destination destination = OpenDestination(path);
  const uid_t me = ::geteuid();
  struct stat existing {};
  const bool replaces = ::fstatat(destination.folder.Fd(), destination.name.c_str(), &existing,
                                  AT_SYMLINK_NOFOLLOW) == 0;
  if (replaces && S_ISDIR(existing.st_mode)) throw SystemError(EISDIR, {}, kSource);
  // An entry of another user is refused only when the folder has the sticky bit and the caller is
  // neither root nor the folder's owner. Otherwise the replacement goes ahead.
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
  AtomicReplaceRules rules;
  rules.mode = 0666;  // the umask decides, as for any new file the user makes
  // The user's own document keeps its permissions, as it would when overwritten in place.
  rules.existingMode = ExistingMode::kKeepWhenOwnRegularFile;
  rules.sync = FileSync::kFile;
  // Each failing step is reported as the system's error for that errno.
  rules.error = [](AtomicStep, int errnoValue) { return SystemError(errnoValue, {}, kSource); };
  ReplaceAtomically(destination.folder.Fd(), destination.name, fill, rules);
}

void ReplaceFileWithBytes(const std::string& path, std::string_view bytes) {
  ReplaceFile(path, [&](int fd) {
    // WriteAll returns a nonzero errno on failure; throwing here ends the replacement through
    // fill.
    if (const int error = WriteAll(fd, bytes)) throw SystemError(error, {}, kSource);
  });
}

}  // namespace nimbra
