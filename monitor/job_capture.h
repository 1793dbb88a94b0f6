#pragma once
// Job capture and hand-off: StartDocPort creates the spool file in the printing user's work area,
// WritePort appends the job's data unchanged, EndDocPort closes it, hands it to gui (HandOffToGui),
// wakes WaitForOutput waiters and deletes the job from the queue. Each works on the monitor its
// port handle leads to (MonitorOf): its lock, log, job texts and spooler.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "monitor/monitor.h"

namespace nimbra {

struct PortEntry;
class MonitorLog;

// The texts of the job being captured (guarded by its monitor's lock).
struct JobTexts {
  std::string sessionId;
  std::string documentName;
  std::string printerName;
};

// Per-job texts and their limits (characters, i.e. UTF-8 code points here).
inline constexpr std::size_t kSessionIdLimit = 49;
inline constexpr std::size_t kDocumentNameLimit = 999;
inline constexpr std::size_t kPrinterNameLimit = 999;
// The parameter string and the command line of gui fit in 1500 characters with the NUL.
inline constexpr std::size_t kParameterLimit = 1499;
inline constexpr std::size_t kEscapeLimit = 1500;

bool MyStartDocPort(PortHandle port, const char* printerName, uint32_t jobId, uint32_t level,
                    const uint8_t* docInfo);
bool WritePort(PortHandle port, const uint8_t* buffer, uint32_t size, uint32_t* written);
bool EndDocPort(PortHandle port);
// Ends the document being captured without handing it on (the job was cancelled, or its data
// cannot be read): the spool file is closed and removed; the job in the queue is left as it is.
bool CancelDocPort(PortHandle port);
// Why the conversion of the port's last job, a remote user's that was waited for, delivered no
// PDF; empty when it delivered, or for other jobs.
std::string ConversionFailure(PortHandle port);

// The monitor's hand-off of the job `job` captured on `port`, logged to `log`: builds gui's job
// parameters and starts gui; true when it started.
// When it did not start, the spool file is removed (kept in debug mode).
// A remote user's job is waited for: when its conversion failed, port.conversionFailure says why.
bool HandOffToGui(PortEntry& port, const JobTexts& job, MonitorLog& log);

// The cause of a failed conversion from gui's run log `runLog`: the text of its error handler's
// line "Error handler. <cause>", or else its last line "Error copying PDF to destination ..."
// (a PDF made but not delivered, which gui reports as a message only). Read with the client's
// file-system identity without following a link; the log is removed when it names a cause.
// Empty when the run did not fail (or left no log).
std::string TakeConversionFailure(const std::string& runLog);

// A new session id: a GUID in lower-case hex, 8-4-4-4-12; "x" when none can be made.
std::string MakeSessionId();

// Copies `value` doubling every double quote; stops once limit - 3 output positions are used
// (a quote counts two), so the result has at most limit - 2 characters. Never splits a UTF-8
// character.
std::string EscapeQuotes(std::string_view value, std::size_t limit = kEscapeLimit);

// The job form of gui's parameters:
//   ps="<spool file>", sessionid="<id>", doc="<document>", printer="<printer>"
// at most kParameterLimit characters: when the names are too long together, the document name
// is shortened (the printer name selects the settings and is kept whole when it fits).
std::string BuildJobParameters(std::string_view spoolFile, std::string_view sessionId,
                               std::string_view documentName, std::string_view printerName);

// Cuts `text` to at most `limit` characters without splitting a UTF-8 character.
std::string CutText(std::string_view text, std::size_t limit);
// Number of characters (UTF-8 code points) of `text`.
std::size_t CharacterCount(std::string_view text);

}  // namespace nimbra
