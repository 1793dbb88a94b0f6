/*
 * Implements the file helpers over POSIX calls. Whole-file reads share ReadAll, which opens
 * without blocking, accepts only regular files and reads in 64 KiB steps. The existence tests that
 * allow wildcards go through AnyMatch, which escapes the path for glob and tests each match with
 * stat, while the exact tests call stat directly. System errors become Error values through
 * SystemError, so missing and inaccessible files carry numbers 53 and 75.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "platform/text.h"

namespace nimbra {
namespace {

std::string ReadAll(std::string_view path, const char* operation) {
  const std::string name(path);
  // O_NONBLOCK: a FIFO under the name must not hang the reader; only regular files are read.
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    int e = errno;
    // Running out of descriptors gets its own message only under the name ReadFile; ReadTextFile
    // reports it as a plain system error.
    if ((e == EMFILE || e == ENFILE) && std::string_view(operation) == "ReadFile") {
      throw Error(err::kGeneral, "Function ReadFile was not able to get a free file handle.",
                  operation);
    }
    throw SystemError(e, name, operation);
  }
  UniqueFd file(fd);
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0) throw SystemError(errno, name, operation);
  if (S_ISDIR(st.st_mode)) throw SystemError(EISDIR, name, operation);
  if (!S_ISREG(st.st_mode)) throw SystemError(EACCES, name + " is not a regular file", operation);
  ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw SystemError(errno, name, operation);
    }
    // read gives 0 only at end of file, so an empty file returns "".
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

bool HasWildcards(std::string_view path) {
  return path.find_first_of("*?") != std::string_view::npos;
}

// Only "*" and "?" are wildcards; every other character glob(3) treats specially is escaped.
std::string GlobPattern(std::string_view path) {
  std::string pattern;
  for (char c : path) {
    // "a[1].txt" becomes "a\[1\].txt", so brackets match only themselves.
    if (c == '[' || c == ']' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// True when some entry the path names (wildcards allowed) satisfies `accept`.
bool AnyMatch(const std::string& path, const std::function<bool(const struct stat&)>& accept) {
  struct stat st {};
  if (!HasWildcards(path)) return ::stat(path.c_str(), &st) == 0 && accept(st);

  glob_t matches{};
  // GLOB_PERIOD: a "*" also matches names that start with ".": a pattern in a setting means
  // every matching name, hidden or not.
  int rc = ::glob(GlobPattern(path).c_str(), GLOB_PERIOD | GLOB_NOSORT, nullptr, &matches);
  bool found = false;
  if (rc == 0) {
    for (std::size_t i = 0; i < matches.gl_pathc && !found; ++i) {
      std::string name = FileNameOf(matches.gl_pathv[i]);
      // With GLOB_PERIOD a "*" also matches "." and "..", so they are skipped here.
      if (name == "." || name == "..") continue;
      found = ::stat(matches.gl_pathv[i], &st) == 0 && accept(st);
    }
  }
  ::globfree(&matches);
  return found;
}

}  // namespace

std::string ReadFile(std::string_view path) {
  if (path.empty()) {
    throw Error(err::kGeneral, "Function ReadFile does not accept an empty file name as parameter.",
                "ReadFile");
  }
  return ReadAll(path, "ReadFile");
}

std::string ReadTextFile(std::string_view path) { return ReadAll(path, "ReadTextFile"); }

void WriteBytes(std::string_view path, std::string_view bytes) {
  const std::string name(path);
  // O_TRUNC empties an existing file first, so no old content can remain after the write.
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw SystemError(errno, name, "WriteBytes");
  UniqueFd file(fd);
  if (const int error = WriteAll(file.Get(), bytes)) throw SystemError(error, name, "WriteBytes");
  // Close is checked because a failed close can mean written data was lost.
  if (file.Close() != 0) throw SystemError(errno, name, "WriteBytes");
}

void WriteTextFile(std::string_view path, std::string_view text) {
  try {
    WriteBytes(path, text);
  } catch (Error& e) {
    throw e.PassedOn("WriteTextFile");
  }
}

bool FileExists(std::string_view path) {
  if (path.empty()) return false;
  return AnyMatch(std::string(path), [](const struct stat& st) { return !S_ISDIR(st.st_mode); });
}

bool FolderExists(std::string_view path) {
  std::string folder = StripTrailingBackslashes(path);
  if (folder.empty()) {
    if (path.empty()) return false;
    folder = "/";  // the path was only slashes: the root
  }
  return AnyMatch(folder, [](const struct stat& st) { return S_ISDIR(st.st_mode); });
}

bool PathExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool IsFileNotFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void MkDirRecurse(std::string_view target) {
  std::string current;
  if (!target.empty() && target.front() == '/') current = "/";
  std::size_t pos = 0;
  // Empty parts from "//" or a trailing "/" are skipped, so "a//b" tries "a/" and then "a/b/". The
  // loop ends when pos passes one beyond the last part.
  while (pos <= target.size()) {
    std::size_t slash = target.find('/', pos);
    if (slash == std::string_view::npos) slash = target.size();
    std::string_view part = target.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;
    current.append(part).append("/");
    // current keeps its trailing "/", which FolderExists strips before testing.
    if (FolderExists(current)) continue;
    if (::mkdir(current.c_str(), 0777) == 0) continue;
    int e = errno;
    if (e == EEXIST && FolderExists(current)) continue;  // made by someone else meanwhile
    if (e == EEXIST) e = ENOTDIR;                        // a file stands in the way
    Error cause = SystemError(e, {}, "MkDirRecurse");
    throw Error(cause.Number(),
                "Error creating folder in function MkDirRecurse. Target=" + std::string(target) +
                    ", Current=" + current + ". " + cause.Description(),
                cause.Source());
  }
}

std::string FolderOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  // "/tmp/x.pdf" gives "/tmp/", and "x.pdf" gives "".
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string FileNameOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string StripTrailingBackslashes(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

std::string ResolvePath(std::string_view path, std::string_view base) {
  // "x" with base "/opt/" gives "/opt/x".
  if (!path.empty() && path.front() == '/') return std::string(path);
  std::string folder = base.empty() ? ProgramFolder() : std::string(base);
  // A base given with its trailing "/" must not give "//" in the middle.
  return StripTrailingBackslashes(folder) + "/" + std::string(path);
}

std::string FitFileName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view name = path.substr(start);
  if (name.size() <= kMaxFileNameBytes) return std::string(path);
  constexpr std::size_t kMaxExtensionBytes = 32;
  std::string_view extension;
  if (const std::size_t dot = name.rfind('.');
      dot != std::string_view::npos && dot > 0 && name.size() - dot <= kMaxExtensionBytes) {
    extension = name.substr(dot);
  }
  // A 300-byte name ending in ".pdf" keeps 251 stem bytes, or fewer when byte 251 lies inside a
  // character.
  std::size_t stemEnd = kMaxFileNameBytes - extension.size();
  // Back to the start of a character: continuation bytes are 10xxxxxx.
  while (stemEnd > 0 && (static_cast<unsigned char>(name[stemEnd]) & 0xC0) == 0x80) --stemEnd;
  return std::string(path.substr(0, start)) + std::string(name.substr(0, stemEnd)) +
         std::string(extension);
}

std::string FileNameEncode(std::string_view text, bool percentForm) {
  static constexpr std::string_view kForbidden = "\\/:*?\"<>|";
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (kForbidden.find(c) == std::string_view::npos) {
      result += c;
    } else if (percentForm) {
      result += '%';
      // A ":" becomes "%3A" here, or "_" in the other form.
      AppendHexByte(result, static_cast<unsigned char>(c));
    } else {
      result += '_';
    }
  }
  while (!result.empty() && result.back() == '.') result.pop_back();
  return result;
}

std::string ProgramFolder() {
  if (const char* env = std::getenv("NIMBRA_APP_FOLDER"); env && *env) {
    std::string folder = StripTrailingBackslashes(env);
    // A variable holding only "/" strips to "" and is returned as the root.
    return folder.empty() ? "/" : folder;
  }
  char buffer[PATH_MAX];
  // readlink does not end the text with a NUL, so only len bytes are used, and a failure falls
  // back to the current folder.
  ssize_t len = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (len <= 0) return CurrentFolder();
  // "/opt/app/bin/tool" gives "/opt/app/bin".
  std::string folder = StripTrailingBackslashes(FolderOf(std::string_view(buffer, len)));
  return folder.empty() ? "/" : folder;
}

std::string CurrentFolder() {
  std::vector<char> buffer(PATH_MAX);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
  return buffer.data();
}

}  // namespace nimbra
