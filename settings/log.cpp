#include "settings/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "platform/private_folder.h"
#include "platform/system_info.h"
#include "settings/folders.h"

namespace nimbra {
namespace {

constexpr std::string_view kLogSuffix = "_printer.log";
constexpr std::chrono::milliseconds kOpenRetryStep{100};

}  // namespace

RunLog::RunLog(Folders& folders, std::chrono::milliseconds openTimeout)
    : folders_(folders), openTimeout_(openTimeout) {}

// Opens the log for appending, retrying while something else holds it (a scanner, an editor)
// Throws the last attempt's error; -1 when the
// process has no descriptor left.
int RunLog::OpenForAppend(const std::string& path) const {
  const auto start = std::chrono::steady_clock::now();
  const auto timeout = openTimeout_;
  for (;;) {
    // Never through a link, never a FIFO or a file with a second name or of another owner.
    int fd = OpenOwnedRegularFile(AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT, ::geteuid(), 0666);
    if (fd >= 0) return fd;
    const int lastErrno = errno;
    // No descriptor free: the line is dropped, as the log must not end the job for that.
    if (lastErrno == EMFILE || lastErrno == ENFILE) return -1;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed > timeout) {
      throw Error(
          ErrorNumberFromErrno(lastErrno),
          "Unable to open and append to the log file '" + path + "'. " + SystemErrorText(lastErrno),
          "WriteLog");
    }
    const auto remaining = timeout - elapsed;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        kOpenRetryStep, remaining + std::chrono::milliseconds(1)));
  }
}

void RunLog::SetSessionId(std::string sessionId) {
  std::lock_guard lock(mutex_);
  sessionId_ = std::move(sessionId);
}

std::string RunLog::FileName() {
  std::lock_guard lock(mutex_);
  if (fileName_.empty()) {
    // Without a work area there is no place for the log (never "/" or the current folder).
    const std::string folder = folders_.UserTempFolder();
    if (!folder.empty()) fileName_ = folder + "/" + sessionId_ + std::string(kLogSuffix);
  }
  return fileName_;
}

void RunLog::Reset() {
  const std::string path = FileName();
  if (path.empty()) return;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  if (::unlink(path.c_str()) == 0) return;
  const int e = errno;
  const long number = ErrorNumberFromErrno(e);
  throw Error(
      number,
      "Error removing old log file. Error " + std::to_string(number) + ": " + SystemErrorText(e),
      "ResetLog");
}

std::string FormatLogLine(std::string_view text) {
  std::string line = FormatTimestamp(std::chrono::system_clock::now());
  line.append(", ").append(ComputerName()).append(", ").append(UserName()).append(": ");
  line.append(text).append("\r\n");
  return line;
}

void RunLog::Write(std::string_view text) {
  const std::string path = FileName();
  if (path.empty()) return;  // no work area: the line is dropped, the job goes on
  const std::string line = FormatLogLine(text);
  const UniqueFd fd(OpenForAppend(path));
  if (!fd.IsOpen()) return;
  // With O_APPEND the line lands whole at the end. A failed write or close drops the line; the
  // log must never stop the job.
  WriteAll(fd.Get(), line);
}

bool RunLog::TryWrite(std::string_view text) noexcept {
  try {
    Write(text);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace nimbra
