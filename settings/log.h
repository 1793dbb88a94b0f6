#pragma once
// The run's log: one line per event in the user's temporary folder, file
// "<sessionId>_printer.log". Each line is "YYYY-MM-DD HH:MM:SS, <computer>, <user>: <message>"
// and CR LF; a message with line breaks is written as it is (continuation lines carry no time
// stamp). The file is opened and closed for every line, so others can read or delete it
// between lines.
//
// A RunLog belongs to one run (gui's run owns it and hands it to what writes lines); tests make
// their own. It may be written from two threads (the job's and the windows'). It finds the
// user's temporary folder through the run's Folders, which must outlive it.
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

namespace nimbra {

class Folders;

// How long opening the log is retried while something else holds the file.
inline constexpr std::chrono::milliseconds kLogOpenTimeout{20000};

class RunLog {
 public:
  explicit RunLog(Folders& folders, std::chrono::milliseconds openTimeout = kLogOpenTimeout);
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // The session id whose log this run writes; set at start-up before the first line.
  void SetSessionId(std::string sessionId);

  // Folders::UserTempFolder() + "/" + sessionId + "_printer.log"; computed on first use and
  // kept. "" while the user has no work area (then lines are dropped and Reset does nothing).
  std::string FileName();

  // Deletes an existing log file. Throws Error (same number) "Error removing old log file.
  // Error <number>: <description>" when that fails.
  void Reset();

  // Appends one line (never through a link, never to a FIFO or another user's file). Retries
  // opening every 100 ms until the open time-out has passed (the thread just waits); then
  // throws the last error's number with "Unable to open and append to the log file '<path>'.
  // <description>". A failed write or close drops the line silently.
  void Write(std::string_view text);

  // Write that never throws (for the error handler, whose own line may fail). True when the
  // line was written.
  bool TryWrite(std::string_view text) noexcept;

 private:
  int OpenForAppend(const std::string& path) const;

  Folders& folders_;
  const std::chrono::milliseconds openTimeout_;
  std::mutex mutex_;
  std::string sessionId_;
  std::string fileName_;  // empty until first use
};

// The log line for `text` (time stamp, computer, user, text, CR LF) at the current local time.
std::string FormatLogLine(std::string_view text);

}  // namespace nimbra
