#include "monitor/job_capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "monitor/job_event.h"
#include "monitor/launch.h"
#include "monitor/monitor_log.h"
#include "monitor/port_list.h"
#include "monitor/port_monitor.h"
#include "monitor/spooler.h"
#include "monitor/user_account.h"
#include "monitor/work_area.h"
#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "platform/system_info.h"
#include "platform/text.h"
#include "settings/machine_limits.h"

namespace nimbra {
namespace {

// gui's run log of a job and the line its error handler writes there.
constexpr const char* kRunLogSuffix = "_printer.log";
constexpr const char* kErrorHandlerMark = "Error handler. ";
// The line of a PDF that could not be copied to its destination, and the mark of a retry.
constexpr const char* kCopyFailedMark = "Error copying PDF to destination";
constexpr const char* kCopyRetryMark = "Possible file lock.";
constexpr std::size_t kMaxRunLogBytes = 1 << 20;

constexpr std::size_t kJobInfoNameLimit = 99;

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Restarts and then pauses the job, so it waits in the queue; false when the printer could
// not be opened.
bool HoldJob(Spooler* spooler, const std::string& printer, uint32_t jobId) {
  if (!spooler || !spooler->SetJob(printer, jobId, JobControl::kRestart)) return false;
  return spooler->SetJob(printer, jobId, JobControl::kPause);
}

}  // namespace

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += IsContinuation(c) ? 0 : 1;
  return count;
}

std::string CutText(std::string_view text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuation(text[i])) continue;
    if (count == limit) return std::string(text.substr(0, i));
    ++count;
  }
  return std::string(text);
}

std::string EscapeQuotes(std::string_view value, std::size_t limit) {
  std::string out;
  std::size_t used = 0;
  const std::size_t stop = limit >= 3 ? limit - 3 : 0;
  for (std::size_t i = 0; i < value.size();) {
    if (used >= stop) break;
    std::size_t length = 1;
    while (i + length < value.size() && IsContinuation(value[i + length])) ++length;
    if (value[i] == '"') {
      out += "\"\"";
      used += 2;
    } else {
      out.append(value.substr(i, length));
      used += 1;
    }
    i += length;
  }
  return out;
}

std::string BuildJobParameters(std::string_view spoolFile, std::string_view sessionId,
                               std::string_view documentName, std::string_view printerName) {
  // A path or id holding a quote would otherwise end its value early: they are escaped too.
  const std::string ps = EscapeQuotes(spoolFile, spoolFile.size() * 2 + 3);
  const std::string id = EscapeQuotes(sessionId, sessionId.size() * 2 + 3);
  std::string printer = EscapeQuotes(printerName);
  auto assemble = [&](const std::string& doc, const std::string& prn) {
    return "ps=\"" + ps + "\", sessionid=\"" + id + "\", doc=\"" + doc + "\", printer=\"" + prn +
           "\"";
  };
  const std::size_t fixed = CharacterCount(assemble("", ""));
  // The document name gives way first; the printer name selects the settings and only gives
  // way when even an empty document name does not make the string fit. The spool file path is
  // never cut (gui must find the file); with a path that long the limit is exceeded instead.
  std::size_t room = kParameterLimit > fixed ? kParameterLimit - fixed : 0;
  if (CharacterCount(printer) > room) printer = EscapeQuotes(printerName, room + 2);
  room -= CharacterCount(printer);
  std::string doc = EscapeQuotes(documentName, std::min(room + 2, kEscapeLimit));
  return assemble(doc, printer);
}

std::string MakeSessionId() {
  try {
    return AsciiLowerCase(NewGuid());
  } catch (const Error&) {
    return "x";
  }
}

bool MyStartDocPort(PortHandle handle, const char* printerName, uint32_t jobId, uint32_t level,
                    const uint8_t* docInfo) {
  PortMonitor* monitor = MonitorOf(handle);
  if (!monitor) return false;
  std::lock_guard lock(monitor->Lock());
  auto* port = static_cast<PortEntry*>(handle);
  JobTexts& job = monitor->Job();
  MonitorLog& log = monitor->Log();
  job.sessionId = CutText(MakeSessionId(), kSessionIdLimit);
  const char* category = "MyStartDocPort";
  log.MakeFileName();
  log.Write(category, "Start Doc", nullptr, true);
  log.Write(category, "Session Id", job.sessionId.c_str());
  log.Write(category, "Printer Name", printerName ? printerName : "");
  if (port->flags & kPortCapturing) return false;

  job.printerName = CutText(printerName ? printerName : "", kPrinterNameLimit);
  // A job without document information gets no name (not the previous job's).
  job.documentName.clear();
  if (docInfo && level >= 1 && level <= 3) {
    const char* name = reinterpret_cast<const DocInfo1*>(docInfo)->pDocName;
    job.documentName = CutText(name ? name : "", kDocumentNameLimit);
  }
  log.Write(category, "DocumentName", job.documentName.c_str());

  if (Spooler* spooler = monitor->JobSpooler()) {
    if (auto info = spooler->GetJob(job.printerName, jobId)) {
      log.Write(category, "Printer Job - Machine Name",
                CutText(info->machineName, kJobInfoNameLimit).c_str());
      log.Write(category, "Printer Job - User Name",
                CutText(info->userName, kJobInfoNameLimit).c_str());
    }
  }

  std::string spoolFile;
  GetSpoolFileName(spoolFile, job.sessionId);
  log.Write(category, "Postscript file name", spoolFile.c_str());
  int fd = spoolFile.empty() ? -1 : CreateSpoolFile(spoolFile);
  if (fd < 0) {
    int error = spoolFile.empty() ? 0 : errno;
    log.Write(category, "Unable to create the spool file",
              spoolFile.empty() ? "no work area" : std::strerror(error));
    port->spoolHandle = -1;
    // The job waits paused in the queue; when even that is impossible it is dropped.
    return !HoldJob(monitor->JobSpooler(), job.printerName, jobId);
  }
  port->spoolHandle = fd;
  port->spoolFile = spoolFile;
  port->printerName = job.printerName;
  port->flags |= kPortCapturing;
  port->jobId = jobId;
  port->writeFailed = false;
  port->conversionFailure.clear();
  return true;
}

bool WritePort(PortHandle handle, const uint8_t* buffer, uint32_t size, uint32_t* written) {
  PortMonitor* monitor = MonitorOf(handle);
  auto* port = static_cast<PortEntry*>(handle);
  if (!monitor || port->spoolHandle < 0) return true;
  bool failed = false;
  {
    std::lock_guard lock(monitor->Lock());
    std::size_t done = 0;
    const int error =
        WriteAll(port->spoolHandle, std::string_view(reinterpret_cast<const char*>(buffer), size), &done);
    if (error != 0) {
      failed = true;
      monitor->Log().Write("WritePort", "Write failed", std::strerror(error));
    }
    if (written) *written = static_cast<uint32_t>(done);
    if (failed) port->writeFailed = true;
  }
  if (failed) HoldJob(monitor->JobSpooler(), port->printerName, port->jobId);
  return true;
}

bool EndDocPort(PortHandle handle) {
  PortMonitor* monitor = MonitorOf(handle);
  if (!monitor) return true;
  std::lock_guard lock(monitor->Lock());
  auto* port = static_cast<PortEntry*>(handle);
  if (port->spoolHandle < 0) return true;
  if (::close(port->spoolHandle) != 0) port->writeFailed = true;
  port->spoolHandle = -1;
  HandOffToGui(*port, monitor->Job(), monitor->Log());
  PulseJobEvent();
  port->spoolFile.clear();
  port->flags &= ~kPortCapturing;
  // A job whose data could not all be written stays held in the queue (nothing is lost);
  // every other job leaves the queue.
  if (!port->writeFailed) {
    if (Spooler* spooler = monitor->JobSpooler()) {
      spooler->SetJob(port->printerName, port->jobId, JobControl::kDelete);
    }
  }
  return true;
}

bool CancelDocPort(PortHandle handle) {
  PortMonitor* monitor = MonitorOf(handle);
  if (!monitor) return true;
  std::lock_guard lock(monitor->Lock());
  auto* port = static_cast<PortEntry*>(handle);
  if (port->spoolHandle >= 0) ::close(port->spoolHandle);
  port->spoolHandle = -1;
  // No hand-off of a partial document: the spool file goes, as a failed hand-off removes it.
  if (!port->spoolFile.empty()) RemoveSpoolFile(port->spoolFile);
  port->spoolFile.clear();
  port->flags &= ~kPortCapturing;
  return true;
}

std::string ConversionFailure(PortHandle handle) {
  PortMonitor* monitor = MonitorOf(handle);
  if (!monitor) return {};
  std::lock_guard lock(monitor->Lock());
  return static_cast<const PortEntry*>(handle)->conversionFailure;
}

std::string TakeConversionFailure(const std::string& runLog) {
  std::string text;
  {
    ImpersonationScope as;
    if (!as.Active()) return {};
    const UniqueFd fd(::open(runLog.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen()) return {};
    struct stat st {};
    if (::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) {
      char buffer[65536];
      ssize_t got;
      while (text.size() < kMaxRunLogBytes && (got = ::read(fd.Get(), buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
      }
    }
  }
  std::string cause;
  if (const std::size_t at = text.rfind(kErrorHandlerMark); at != std::string::npos) {
    const std::size_t start = at + std::string_view(kErrorHandlerMark).size();
    cause = text.substr(start, text.find_first_of("\r\n", start) - start);
  } else if (const std::size_t copy = text.rfind(kCopyFailedMark); copy != std::string::npos) {
    // gui reports a PDF it could not copy to its destination as a message, not as an error;
    // only its last word on the copy counts (earlier lines of the same kind were retries).
    const std::size_t end = text.find_first_of("\r\n", copy);
    const std::string line = text.substr(copy, end == std::string::npos ? end : end - copy);
    if (line.find(kCopyRetryMark) == std::string::npos) cause = line;
  }
  if (cause.empty()) return {};
  // The cause is now the job's; the log of the failed run is not kept for ever.
  ImpersonationScope as;
  if (as.Active()) ::unlink(runLog.c_str());
  return cause;
}

bool HandOffToGui(PortEntry& port, const JobTexts& job, MonitorLog& log) {
  const char* category = "MakePDF";
  std::string spoolFile = port.spoolFile;
  bool started = false;
  if (std::optional<std::string> workArea = GetWorkArea()) {
    log.Write(category, "Work Area", workArea->c_str());
    // The file StartDocPort created, as kept in the port record.
    if (spoolFile.empty()) spoolFile = *workArea + job.sessionId + kSpoolFileSuffix;
    log.Write(category, "PostScript", spoolFile.c_str());
    log.Write(category, "Build parameter string for GUI");
    log.Write(category, "Postscript file", spoolFile.c_str());
    log.Write(category, "Document Name is ", job.documentName.c_str());
    log.Write(category, "Printer Name is ", job.printerName.c_str());
    std::string parameters =
        BuildJobParameters(spoolFile, job.sessionId, job.documentName, job.printerName);
    log.Write(category, "GUI parameters", parameters.c_str());
    // A remote user's job shows no dialog and has nobody to tell of a failure: it is waited for,
    // so that a job whose PDF was not delivered does not end as done.
    const bool remote = ClientRemoteDelivery().has_value();
    const long jobSeconds = ReadMachineLimits().jobSeconds;
    started = RunGUI(log, parameters, remote ? jobSeconds * 1000 : 0, /*conversion=*/true);
    if (remote) {
      port.conversionFailure =
          started ? TakeConversionFailure(*workArea + job.sessionId + kRunLogSuffix)
                  : "The conversion did not end within " + std::to_string(jobSeconds) +
                        " seconds (registry value JobSeconds) or could not start.";
    }
  } else {
    log.Write(category, "Unable to determine Work Area");
  }
  if (started) {
    log.Write(category, "Cleanup");
    log.Write(category, "Status", "Success");
    return true;
  }
  if (!IsDebug(log) && !spoolFile.empty() && RemoveSpoolFile(spoolFile)) {
    log.Write(category, "Remove PS file", spoolFile.c_str());
  }
  log.Write(category, "Cleanup");
  log.Write(category, "Status", "Error");
  return false;
}

}  // namespace nimbra
