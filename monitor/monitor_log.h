#pragma once
// The monitor's settings, debug marker and log ("port.log", emptied by each job's first line).
// Log lines: "[" category "] " message, ": " detail when there is one.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "monitor/user_account.h"

namespace nimbra {

inline constexpr const char* kLogFileName = "port.log";

// The log of the job being captured. Its monitor owns it; a new log writes nothing until
// MakeFileName has found its place for a job.
class MonitorLog {
 public:
  // Computes the log file path of the job (LogFolder, else the work area, else the system's
  // temporary folder) and makes it the log's; false when none could be computed (the path then
  // stays as it was).
  bool MakeFileName();
  // Writes one line; with `truncate` the log is emptied first. False when nothing was written.
  bool Write(const char* category, const char* message, const char* detail = nullptr,
             bool truncate = false);
  bool Write(std::string_view category, std::string_view message, const std::string& detail) {
    return Write(std::string(category).c_str(), std::string(message).c_str(), detail.c_str());
  }
  // The log's path ("" until the first job).
  std::string FileName() const;

 private:
  mutable std::mutex mutex_;
  std::string path_;
  // The user whose work area holds the log: lines are written as that user, so a link the
  // user planted there cannot make the monitor write elsewhere. None: written as the process.
  std::optional<UserAccount> owner_;
};

// The string value `name` of the settings key, or nullopt.
std::optional<std::string> ReadSettingValue(std::string_view name);
// True when the debug marker (DebugMarkerIn) is in the AppFolder of the registry; `log` is told
// when the AppFolder cannot be read.
bool IsDebug(MonitorLog& log);

}  // namespace nimbra
