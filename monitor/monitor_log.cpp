#include "monitor/monitor_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "monitor/message_box.h"
#include "monitor/user_account.h"
#include "monitor/work_area.h"
#include "platform/file_descriptor.h"
#include "platform/private_folder.h"
#include "platform/registry.h"
#include "settings/folders.h"
#include "settings/localisation.h"

namespace nimbra {
namespace {

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Opens the log for appending without following a link and without blocking on a FIFO; only a
// plain file with a single name that belongs to `owner` is written (a hard link to another
// file, a FIFO or someone else's file planted under the name are refused).
UniqueFd OpenLog(const std::string& path, bool truncate, uid_t owner) {
  UniqueFd fd(OpenOwnedRegularFile(AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND, owner, 0644));
  if (!fd.IsOpen()) return fd;
  if (truncate && ::ftruncate(fd.Get(), 0) != 0) {
    const int saved = errno;
    fd.Reset();
    errno = saved;
  }
  return fd;
}

}  // namespace

std::optional<std::string> ReadSettingValue(std::string_view name) {
  return RegistryRead(std::string(kSettingsRegistryKey) + "\\" + std::string(name));
}

bool IsDebug(MonitorLog& log) {
  std::optional<std::string> folder = ReadSettingValue(reg::kAppFolder);
  if (!folder) {
    log.Write("IsDebug", "Unable to read AppFolder setting from the registry");
    return false;
  }
  return DebugMarkerIn(*folder);
}

bool MonitorLog::MakeFileName() {
  std::optional<UserAccount> owner;
  std::string folder;
  if (auto logFolder = ReadSettingValue(reg::kLogFolder); logFolder && !logFolder->empty()) {
    folder = *logFolder;
  } else if (auto workArea = GetWorkArea()) {
    folder = *workArea;
    owner = ClientUser();
  } else {
    return false;  // no place of the user's own: the log path stays as it was
  }
  folder = WithSlash(folder);
  if (!folder.empty() && !MakeDirectories(folder)) {
    MonitorMessageBox(folder, "PDF Printer - Unable to create log file folder",
                      MonitorIcon::kError);
    return false;
  }
  std::lock_guard lock(mutex_);
  path_ = folder + kLogFileName;
  owner_ = owner;
  return true;
}

bool MonitorLog::Write(const char* category, const char* message, const char* detail,
                       bool truncate) {
  if (!message) return false;
  std::string line;
  if (category) line += std::string("[") + category + "] ";
  line += message;
  if (detail) line += std::string(": ") + detail;
  line += '\n';

  std::lock_guard lock(mutex_);
  if (path_.empty()) return false;  // before the first job lines are lost
  UniqueFd fd;
  int error = 0;
  {
    // A log outside the user's work area is written as the process itself.
    const UserAccount writer = owner_ ? *owner_ : ProcessUserAccount();
    ClientScope client(writer);
    ImpersonationScope identity;
    const uid_t owner = ::geteuid() == 0 ? writer.uid : ::geteuid();
    if (identity.Active()) fd = OpenLog(path_, truncate, owner);
    error = identity.Active() ? errno : EPERM;
  }
  if (!fd.IsOpen()) {
    if (truncate) {
      MonitorMessageBox("[DebugLog] Unable to open log file for writing.\n\nFilename: " + path_ +
                            "\nError: " + std::to_string(error),
                        "Nimbra Creator", MonitorIcon::kError);
    }
    return false;
  }
  const ssize_t written = ::write(fd.Get(), line.data(), line.size());
  return written == static_cast<ssize_t>(line.size());
}

std::string MonitorLog::FileName() const {
  std::lock_guard lock(mutex_);
  return path_;
}

}  // namespace nimbra
