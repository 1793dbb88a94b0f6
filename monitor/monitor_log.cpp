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
#include "platform/private_folder.h"
#include "platform/registry.h"
#include "settings/folders.h"
#include "settings/localisation.h"

namespace nimbra {
namespace {

struct LogState {
  std::mutex mutex;
  std::string path;
  // The user whose work area holds the log: lines are written as that user, so a link the
  // user planted there cannot make the monitor write elsewhere. None: written as the process.
  std::optional<UserAccount> owner;
};

LogState& State() {
  static LogState state;
  return state;
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Opens the log for appending without following a link and without blocking on a FIFO; only a
// plain file with a single name that belongs to `owner` is written (a hard link to another
// file, a FIFO or someone else's file planted under the name are refused).
int OpenLog(const std::string& path, bool truncate, uid_t owner) {
  int fd = OpenOwnedRegularFile(AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND, owner, 0644);
  if (fd < 0) return -1;
  if (truncate && ::ftruncate(fd, 0) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

}  // namespace

std::optional<std::string> ReadSettingValue(std::string_view name) {
  return RegistryRead(std::string(kSettingsRegistryKey) + "\\" + std::string(name));
}

bool IsDebug() {
  std::optional<std::string> folder = ReadSettingValue(reg::kAppFolder);
  if (!folder) {
    DebugLog("IsDebug", "Unable to read AppFolder setting from the registry");
    return false;
  }
  return DebugMarkerIn(*folder);
}

bool MakeLogFileName() {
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
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.path = folder + kLogFileName;
  state.owner = owner;
  return true;
}

bool DebugLog(const char* category, const char* message, const char* detail, bool truncate) {
  if (!message) return false;
  std::string line;
  if (category) line += std::string("[") + category + "] ";
  line += message;
  if (detail) line += std::string(": ") + detail;
  line += '\n';

  LogState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.path.empty()) return false;  // before the first job lines are lost
  int fd = -1;
  int error = 0;
  {
    // A log outside the user's work area is written as the process itself.
    const UserAccount writer = state.owner ? *state.owner : ProcessUserAccount();
    ClientScope client(writer);
    ImpersonationScope identity;
    const uid_t owner = ::geteuid() == 0 ? writer.uid : ::geteuid();
    fd = identity.Active() ? OpenLog(state.path, truncate, owner) : -1;
    error = identity.Active() ? errno : EPERM;
  }
  if (fd < 0) {
    if (truncate) {
      MonitorMessageBox("[DebugLog] Unable to open log file for writing.\n\nFilename: " +
                            state.path + "\nError: " + std::to_string(error),
                        "Nimbra Creator", MonitorIcon::kError);
    }
    return false;
  }
  ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
  return written == static_cast<ssize_t>(line.size());
}

std::string MonitorLogFileName() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  return state.path;
}

void ResetLogFileNameForTesting() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.path.clear();
  state.owner.reset();
}

}  // namespace nimbra
