#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>

#include "platform/atomic_replace.h"
#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "platform/files.h"
#include "platform/registry_document.h"

#ifndef NIMBRA_INSTALLED_REGISTRY
#define NIMBRA_INSTALLED_REGISTRY "/etc/nimbra-creator/installed.reg"
#endif
#ifndef NIMBRA_ADMIN_REGISTRY
#define NIMBRA_ADMIN_REGISTRY "/etc/nimbra-creator/registry.reg"
#endif

namespace nimbra {
namespace {

// The document of the file; a missing file is an empty registry.
std::optional<RegistryDocument> LoadFile(const std::string& path) {
  try {
    return RegistryDocument::Parse(ReadTextFile(path));
  } catch (const Error& e) {
    if (e.Number() == err::kFileNotFound) return RegistryDocument();
    return std::nullopt;
  }
}

// The registry as readers see it: the installation's file with the administrator's over it.
// When either file cannot be read, nothing is read (no value is reported from half a registry).
std::optional<RegistryDocument> Load() {
  auto doc = LoadFile(RegistryFilePath());
  if (!doc) return std::nullopt;
  if (auto adminPath = RegistryAdminFilePath()) {
    auto admin = LoadFile(*adminPath);
    if (!admin) return std::nullopt;
    doc->Overlay(*admin);
  }
  return doc;
}

std::string CheckedKey(std::string_view keyPath, const char* operation) {
  auto key = CanonicalRegistryKey(keyPath);
  if (!key || key->find_first_of("\r\n") != std::string::npos) {
    throw Error(err::kGeneral, "Invalid registry key path [" + std::string(keyPath) + "]",
                operation);
  }
  return *key;
}

// Replaces the file by `text` in one step (flushed to disk with its folder), so a reader sees
// either the old or the new registry, never a part. A new registry file is readable by all.
void SaveFile(const std::string& path, const std::string& text, const char* operation) {
  AtomicReplaceRules rules;
  rules.mode = 0644;
  rules.modeIgnoresUmask = true;
  rules.existingMode = ExistingMode::kKeep;
  rules.sync = FileSync::kFileAndFolder;
  rules.error = [&](AtomicStep, int errnoValue) { return SystemError(errnoValue, path, operation); };
  ReplaceAtomically(path, text, rules);
}

// Opens the writers' lock file. Anybody who can open a file can flock it, so the lock file is
// the writer's own with no access for anyone else: one that is not (a file of another user, one
// readable by others, as earlier versions made it, a link, a FIFO) is replaced by a new one, and
// whoever still holds the old one's lock holds nothing that matters.
int OpenLockFile(const std::string& lockPath, const char* operation) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    int fd = ::open(lockPath.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) == 0 && st.st_nlink == 1) {
      return fd;
    }
    const int openErrno = errno;
    if (fd >= 0) ::close(fd);
    if (fd < 0 && openErrno != ENOENT && openErrno != ELOOP && openErrno != ENXIO &&
        openErrno != EACCES && openErrno != EPERM) {
      throw SystemError(openErrno, lockPath, operation);
    }
    // Only the entry found wrong goes (another writer may have put a good one there meanwhile).
    struct stat now {};
    if (fd < 0 ? openErrno != ENOENT
               : ::lstat(lockPath.c_str(), &now) == 0 && now.st_ino == st.st_ino &&
                     now.st_dev == st.st_dev) {
      if (::unlink(lockPath.c_str()) != 0 && errno != ENOENT) {
        throw SystemError(errno, lockPath, operation);
      }
    }
    fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) throw SystemError(errno, lockPath, operation);
  }
  throw SystemError(EEXIST, lockPath, operation);
}

// Runs `change` on the current document under the writers' lock and saves the result when it
// changed. The lock is on a separate file because the registry file itself is replaced.
void Modify(const char* operation, const std::function<bool(RegistryDocument&)>& change) {
  const std::string path = RegistryFilePath();
  std::string folder = FolderOf(path);
  if (!folder.empty() && !FolderExists(folder)) MkDirRecurse(folder);
  const std::string lockPath = path + ".lock";
  const UniqueFd lock(OpenLockFile(lockPath, operation));
  while (::flock(lock.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) throw SystemError(errno, lockPath, operation);
  }
  RegistryDocument doc;
  try {
    doc = RegistryDocument::Parse(ReadTextFile(path));
  } catch (Error& e) {
    if (e.Number() != err::kFileNotFound) throw e.PassedOn(operation);
  }
  if (change(doc)) SaveFile(path, doc.Serialize(), operation);
}

}  // namespace

std::string RegistryFilePath() {
  if (const char* env = std::getenv("NIMBRA_REGISTRY"); env && *env) return env;
  return NIMBRA_INSTALLED_REGISTRY;
}

std::optional<std::string> RegistryAdminFilePath() {
  if (const char* env = std::getenv("NIMBRA_REGISTRY_ADMIN"); env && *env) return env;
  // A registry named by NIMBRA_REGISTRY (a test's, a second installation's) stands alone.
  if (const char* env = std::getenv("NIMBRA_REGISTRY"); env && *env) return std::nullopt;
  return NIMBRA_ADMIN_REGISTRY;
}

std::optional<std::string> RegistryRead(std::string_view fullValuePath, bool use64BitView) {
  (void)use64BitView;  // one file serves both views
  std::size_t first = fullValuePath.find('\\');
  if (first == std::string_view::npos) return std::nullopt;
  std::size_t last = fullValuePath.rfind('\\');
  std::string_view root = fullValuePath.substr(0, first);
  std::string keyPath(root);
  if (last > first) keyPath.append(fullValuePath.substr(first, last - first));
  auto key = CanonicalRegistryKey(keyPath);
  if (!key || CanonicalRegistryKey(root) == std::nullopt) return std::nullopt;
  auto doc = Load();
  if (!doc) return std::nullopt;
  return doc->Read(*key, fullValuePath.substr(last + 1));
}

void RegistryWriteValue(std::string_view keyPath, std::string_view name, std::string_view value) {
  std::string key = CheckedKey(keyPath, "RegistryWriteValue");
  Modify("RegistryWriteValue", [&](RegistryDocument& doc) { return doc.Write(key, name, value); });
}

void RegistryDeleteValue(std::string_view keyPath, std::string_view name) {
  std::string key = CheckedKey(keyPath, "RegistryDeleteValue");
  Modify("RegistryDeleteValue", [&](RegistryDocument& doc) { return doc.DeleteValue(key, name); });
}

void RegistryDeleteKey(std::string_view keyPath) {
  std::string key = CheckedKey(keyPath, "RegistryDeleteKey");
  Modify("RegistryDeleteKey", [&](RegistryDocument& doc) { return doc.DeleteKey(key); });
}

std::vector<std::pair<std::string, std::string>> RegistryEnumValues(std::string_view keyPath) {
  auto key = CanonicalRegistryKey(keyPath);
  if (!key) return {};
  auto doc = Load();
  return doc ? doc->Values(*key) : std::vector<std::pair<std::string, std::string>>{};
}

std::vector<std::string> RegistryEnumKeys(std::string_view keyPath) {
  auto key = CanonicalRegistryKey(keyPath);
  if (!key) return {};
  auto doc = Load();
  return doc ? doc->SubKeys(*key) : std::vector<std::string>{};
}

}  // namespace nimbra
