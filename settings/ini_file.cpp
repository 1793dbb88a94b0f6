#include "settings/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "platform/atomic_replace.h"
#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "platform/text.h"

namespace nimbra {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSectionIndent = "  ";

// "Shorter than 3 characters" counts characters, not bytes: "é=" is one letter and "=".
bool ShorterThanThreeCharacters(std::string_view s) {
  int characters = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80 && ++characters >= 3) return false;
  }
  return true;
}

// One line of the file applied to the document; `target` is the section being filled.
void ApplyLine(std::string_view rawLine, Dictionary& document, DictionaryPtr& target) {
  std::string_view line = TrimSpaces(rawLine);
  if (ShorterThanThreeCharacters(line)) return;
  if (line.front() == '[' && line.back() == ']') {
    auto section = Dictionary::New();
    // Set replaces an earlier entry of that name where it stands, dropping its keys.
    document.Set(TrimSpaces(line.substr(1, line.size() - 2)), section);
    target = section;
    return;
  }
  std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  std::string_view key = TrimSpaces(line.substr(0, equals));
  if (key.empty()) return;
  target->Set(key, std::string(TrimSpaces(line.substr(equals + 1))));
}

// Splits at CR LF, lone CR and lone LF. A final line without a line end counts as a line.
// A UTF-8 byte-order mark (editors on Windows write one) is not text: left in place it would
// hide the first section header.
void ParseIniText(std::string_view text, const DictionaryPtr& document) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  DictionaryPtr target = document;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    ApplyLine(text.substr(start, end - start), *document, target);
    start = end;
    if (start < text.size() && text[start] == '\r') ++start;
    if (start < text.size() && text[start] == '\n') ++start;
  }
}

Error FileError(int errnoValue, std::string_view what, const std::string& path) {
  return SystemError(errnoValue, std::string(what) + " '" + path + "'");
}

// A folder in place of a file is an access error (75), as when opening a folder for reading.
Error FolderInsteadOfFile(std::string_view what, const std::string& path) {
  return Error(err::kPathFileAccess, std::string(what) + " '" + path + "': it is a folder");
}

std::string ReadWholeFile(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.IsOpen()) throw FileError(errno, "Unable to open", path);
  struct stat st {};
  if (::fstat(fd.Get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    throw FolderInsteadOfFile("Unable to read", path);
  }
  std::string bytes;
  if (S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(errno, "Unable to read", path);
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// The file that a save really replaces: a symbolic link is followed, so the link survives and
// its target gets the new content.
std::string SaveTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      std::string resolved = real;
      std::free(real);
      return resolved;
    }
  }
  return path;
}

std::string FolderPart(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A folder that holds files with passwords: mode 0700 when it belongs to the caller (or the
// caller is root, who writes a service account's files). Opened without following a link, so a
// link planted in its place is never changed; a folder of another user is left as it is.
void MakeFolderPrivate(const std::string& folder) {
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.IsOpen()) return;
  struct stat st {};
  if (::fstat(fd.Get(), &st) == 0 && (st.st_uid == ::geteuid() || ::geteuid() == 0) &&
      (st.st_mode & 077) != 0) {
    ::fchmod(fd.Get(), st.st_mode & 07700);
  }
}

constexpr mode_t kPrivateFileMode = 0600;

// Writes `bytes` as the new content of `path` without a moment in which the file is torn:
// readers see the old or the new file, and concurrent writers leave one of their files whole.
// The replacement keeps the mode (and, where permitted, the owner) of the file it replaces; a
// private file is mode 0600 from before its first byte, so the content is never readable by
// others, not even for a moment.
void ReplaceFileAtomically(const std::string& path, std::string_view bytes, bool privateFile) {
  const std::string target = SaveTarget(path);
  if (privateFile) MakeFolderPrivate(FolderPart(target));
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISDIR(old.st_mode)) {
    throw FolderInsteadOfFile("Unable to write", path);
  }
  AtomicReplaceRules rules;
  rules.mode = privateFile ? kPrivateFileMode : 0666;  // 0666: the umask decides
  rules.modeIgnoresUmask = privateFile;
  rules.existingMode = privateFile ? ExistingMode::kIgnore : ExistingMode::kKeep;
  rules.keepOwnerAsRoot = true;
  rules.sync = FileSync::kFile;
  rules.error = [&](AtomicStep step, int errnoValue) {
    switch (step) {
      case AtomicStep::kCreate: return FileError(errnoValue, "Unable to create a file beside", target);
      case AtomicStep::kRename: return FileError(errnoValue, "Unable to replace", path);
      default: return FileError(errnoValue, "Unable to write", path);
    }
  };
  ReplaceAtomically(target, bytes, rules);
}

}  // namespace

IniFile::IniFile() : data_(Dictionary::New()) {}

void IniFile::set_data(DictionaryPtr dict) { data_ = dict ? std::move(dict) : Dictionary::New(); }

void IniFile::ClearError() {
  lastError_ = 0;
  lastErrorMessage_.clear();
}

void IniFile::SetError(long number, std::string message) {
  lastError_ = number;
  lastErrorMessage_ = std::move(message);
}

void IniFile::Reset() {
  ClearError();
  data_ = Dictionary::New();
}

bool IniFile::Load(const std::string& fileName) {
  ClearError();
  data_ = Dictionary::New();
  try {
    ParseIniText(ReadWholeFile(fileName), data_);
    return true;
  } catch (const Error& e) {
    SetError(e.Number(), e.Description());
  } catch (const std::exception& e) {
    SetError(err::kGeneral, e.what());
  }
  return false;
}

bool IniFile::Save(const std::string& fileName) { return SaveFile(fileName, false); }

bool IniFile::SavePrivate(const std::string& fileName) { return SaveFile(fileName, true); }

bool IniFile::SaveFile(const std::string& fileName, bool privateFile) {
  ClearError();
  try {
    ReplaceFileAtomically(fileName, IniDict2String(*data_), privateFile);
    return true;
  } catch (const Error& e) {
    SetError(e.Number(), e.Description());
  } catch (const std::exception& e) {
    SetError(err::kGeneral, e.what());
  }
  return false;
}

std::string IniFile::IniDict2String(const Dictionary& dict) {
  std::string text;
  for (const auto& entry : dict) {
    if (entry.value.IsDictionary()) continue;
    text.append(entry.key).append("=").append(entry.value.Text()).append(kLineEnd);
  }
  for (const auto& entry : dict) {
    if (!entry.value.IsDictionary()) continue;
    text.append("[").append(entry.key).append("]").append(kLineEnd);
    for (const auto& item : *entry.value.Dict()) {
      // A dictionary nested below a section has no text form; it is written as empty.
      text.append(kSectionIndent).append(item.key).append("=").append(item.value.Text());
      text.append(kLineEnd);
    }
  }
  return text;
}

}  // namespace nimbra
