#include "monitor/backend/cups_backend.h"

#include <cups/backend.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "monitor/backend/held_jobs.h"
#include "monitor/job_capture.h"
#include "monitor/monitor.h"
#include "monitor/port_list.h"
#include "monitor/port_monitor.h"
#include "monitor/remote_jobs.h"
#include "monitor/spooler.h"
#include "monitor/user_account.h"
#include "platform/text.h"
#include "settings/machine_limits.h"

namespace nimbra {
namespace {

volatile sig_atomic_t cancelled = 0;
void OnTerminate(int) { cancelled = 1; }

// The spooler as the backend sees it: there is exactly one job, and its fate is the exit code.
class BackendSpooler : public Spooler {
 public:
  BackendSpooler(uint32_t jobId, std::string user) : jobId_(jobId), user_(std::move(user)) {}

  std::optional<JobInfo1> GetJob(std::string_view, uint32_t jobId) override {
    if (jobId != jobId_) return std::nullopt;
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return JobInfo1{host, user_};
  }

  bool SetJob(std::string_view, uint32_t jobId, JobControl command) override {
    if (jobId != jobId_) return false;
    if (command == JobControl::kPause) held_ = true;
    if (command == JobControl::kDelete) deleted_ = true;
    return true;
  }

  bool Held() const { return held_; }
  bool Deleted() const { return deleted_; }

 private:
  uint32_t jobId_;
  std::string user_;
  bool held_ = false;
  bool deleted_ = false;
};

void Message(const char* level, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", level, text.c_str());
  std::fflush(stderr);
}

std::string DeviceLineText(const char* text) {
  // Device lines quote their texts; a quote inside would end the field.
  std::string out;
  for (const char* p = text; p && *p; ++p) out += (*p == '"') ? '\'' : *p;
  return out;
}

int ListDevices(MonitorEx* monitor) {
  uint32_t needed = 0, returned = 0;
  monitor->Monitor.pfnEnumPorts(nullptr, 2, nullptr, 0, &needed, &returned);
  std::vector<uint8_t> buffer(needed);
  if (!monitor->Monitor.pfnEnumPorts(nullptr, 2, buffer.data(), needed, &needed, &returned)) {
    return CUPS_BACKEND_FAILED;
  }
  for (uint32_t i = 0; i < returned; ++i) {
    PortInfo2 info;
    std::memcpy(&info, buffer.data() + i * sizeof(PortInfo2), sizeof info);
    std::printf("direct %s:/%s \"%s\" \"%s %s\"\n", kDeviceScheme, info.pPortName,
                DeviceLineText(info.pMonitorName).c_str(),
                DeviceLineText(info.pDescription).c_str(), DeviceLineText(info.pPortName).c_str());
  }
  std::fflush(stdout);
  return CUPS_BACKEND_OK;
}

// The port of one job, open for the scope: every way out of the job closes the port.
class JobPort {
 public:
  explicit JobPort(const MonitorTable& table) : table_(table) {}
  ~JobPort() {
    if (port_) table_.pfnClosePort(port_);
  }
  JobPort(const JobPort&) = delete;
  JobPort& operator=(const JobPort&) = delete;

  bool Open(const std::string& name) {
    return !name.empty() && table_.pfnOpenPort(name.c_str(), &port_);
  }
  PortHandle Handle() const { return port_; }

 private:
  const MonitorTable& table_;
  PortHandle port_ = nullptr;
};

// What CUPS hands the backend for one job: its arguments and environment.
struct JobRequest {
  std::string uri;
  std::string portName;
  uint32_t jobId = 0;
  std::string userName;
  std::string title;
  std::string printer;
};

JobRequest ReadJobRequest(char* argv[]) {
  JobRequest job;
  const char* uriText = std::getenv("DEVICE_URI");
  job.uri = uriText ? uriText : (std::strchr(argv[0], ':') ? argv[0] : "");
  job.portName = PortNameFromDeviceUri(job.uri);
  job.jobId = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  job.userName = argv[2];
  job.title = argv[3];
  const char* printerText = std::getenv("PRINTER");
  job.printer = printerText ? printerText : "";
  return job;
}

// The print data: the file argument, else standard input; -1 (said why) when it cannot be read.
int OpenPrintData(int argc, char* argv[]) {
  if (argc != 7) return 0;
  const int input = ::open(argv[6], O_RDONLY | O_CLOEXEC);
  if (input < 0) {
    Message("ERROR", std::string("Unable to open the print file: ") + std::strerror(errno));
  }
  return input;
}

// Only under a scheduler (which names itself in CUPS_SERVER): a backend run by hand must not
// reach the machine's CUPS.
void ExpireHeldJobsOfQueue(const std::string& printer, const MachineLimits& limits) {
  if (::geteuid() != 0 || !std::getenv("CUPS_SERVER") || printer.empty()) return;
  if (int n = ExpireHeldRemoteJobs(printer, limits.heldRemoteJobHours, limits.maxHeldRemoteJobs);
      n > 0) {
    Message("INFO", std::to_string(n) + " expired held job(s) of remote users cancelled.");
  }
}

// The job is captured for its user; run as root, the monitor acts for that user (the spooler's
// impersonation), or for the service account that delivers jobs of users without an account
// here; not run as root, it works as the backend's own user. False (said why) when the job is
// held instead; `workAreaOwner` names the account whose work area takes the job.
bool ActForJobUser(const JobRequest& job, const MachineLimits& limits,
                   std::optional<ClientScope>& client, std::string& workAreaOwner) {
  workAreaOwner = job.userName;
  if (::geteuid() != 0) return true;
  // cupsd sets AUTH_UID only for a user it authenticated (peer credentials of its local
  // socket, Kerberos); a name without it is only a claim.
  JobAccount chosen = ChooseJobAccount(job.userName, AuthenticatedUid(std::getenv("AUTH_UID")),
                                       ReadRemoteJobPolicy());
  if (!chosen.account) {
    Message("ERROR", chosen.holdReason + " " + HeldRemoteJobMark(limits.heldRemoteJobHours));
    return false;
  }
  if (chosen.remote) {
    Message("INFO", "The job of \"" + job.userName + "\" goes to " + chosen.remote->folder +
                        " as " + chosen.account->name);
  }
  workAreaOwner = chosen.account->name;
  client.emplace(*chosen.account, chosen.remote);
  return true;
}

// The exit code of a job whose spool file could not be started.
int StartFailure(const BackendSpooler& spooler, const std::string& workAreaOwner) {
  if (spooler.Held()) {
    Message("ERROR", "Unable to create the spool file in the work area of " + workAreaOwner +
                         "; the job is held.");
    return CUPS_BACKEND_HOLD;
  }
  Message("ERROR", "The port is busy.");
  return CUPS_BACKEND_FAILED;
}

enum class Copied { kAll, kCancelled, kReadFailed };

// Hands the print data to the port in blocks until its end or until CUPS cancels the job.
Copied CopyPrintData(const MonitorTable& table, PortHandle port, int input) {
  std::vector<uint8_t> block(65536);
  bool readFailed = false;
  while (!cancelled) {
    ssize_t got = ::read(input, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) readFailed = true;
    if (got <= 0) break;
    uint32_t written = 0;
    table.pfnWritePort(port, block.data(), static_cast<uint32_t>(got), &written);
  }
  if (input > 0) ::close(input);
  if (readFailed) return Copied::kReadFailed;
  return cancelled ? Copied::kCancelled : Copied::kAll;
}

// The exit code of a job handed on (EndDocPort done): held when its PDF was not delivered or
// its data not all written.
int HandedOnOutcome(const JobRequest& job, const BackendSpooler& spooler,
                    const std::string& conversionFailure, const MachineLimits& limits) {
  if (!conversionFailure.empty()) {
    // The remote user's PDF was not delivered: the job stays in the queue with the cause.
    Message("ERROR", "The PDF of \"" + job.userName + "\" was not delivered: " + conversionFailure +
                         " The job is held. " + HeldRemoteJobMark(limits.heldRemoteJobHours));
    return CUPS_BACKEND_HOLD;
  }
  if (spooler.Held() && !spooler.Deleted()) {
    Message("ERROR", "The print data could not all be written; the job is held.");
    return CUPS_BACKEND_HOLD;
  }
  Message("INFO", "Document handed to Nimbra Creator");
  return CUPS_BACKEND_OK;
}

int RunJob(int argc, char* argv[]) {
  const JobRequest job = ReadJobRequest(argv);
  // The monitor of this run, asking this backend (the job's spooler) about the job.
  BackendSpooler spooler(job.jobId, job.userName);
  PortMonitor monitor(&spooler);
  const MonitorTable& table = monitor.Start(kPortsRegistryRoot)->Monitor;
  const int input = OpenPrintData(argc, argv);
  if (input < 0) return CUPS_BACKEND_FAILED;

  JobPort port(table);
  if (!port.Open(job.portName)) {
    Message("ERROR",
            "The port of \"" + job.uri + "\" is not a port of the Nimbra Creator monitor.");
    return CUPS_BACKEND_FAILED;
  }
  const MachineLimits limits = ReadMachineLimits();
  ExpireHeldJobsOfQueue(job.printer, limits);
  std::optional<ClientScope> client;
  std::string workAreaOwner;
  if (!ActForJobUser(job, limits, client, workAreaOwner)) return CUPS_BACKEND_HOLD;

  DocInfo1 docInfo{job.title.c_str(), nullptr, "RAW"};
  if (!table.pfnStartDocPort(port.Handle(), job.printer.c_str(), job.jobId, 1,
                             reinterpret_cast<const uint8_t*>(&docInfo))) {
    return StartFailure(spooler, workAreaOwner);
  }
  Message("INFO", "Capturing the document");

  switch (CopyPrintData(table, port.Handle(), input)) {
    case Copied::kAll:
      break;
    case Copied::kCancelled:
      // No hand-off of a partial document.
      CancelDocPort(port.Handle());
      return CUPS_BACKEND_OK;
    case Copied::kReadFailed:
      CancelDocPort(port.Handle());
      Message("ERROR", "Unable to read the print data.");
      return CUPS_BACKEND_FAILED;
  }
  table.pfnEndDocPort(port.Handle());
  return HandedOnOutcome(job, spooler, ConversionFailure(port.Handle()), limits);
}

}  // namespace

std::string PortNameFromDeviceUri(std::string_view uri) {
  const std::string prefix = std::string(kDeviceScheme) + ":";
  if (uri.substr(0, prefix.size()) != prefix) return {};
  std::string_view rest = uri.substr(prefix.size());
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  std::string name;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() + 0 && HexDigitValue(rest[i + 1]) >= 0 &&
        HexDigitValue(rest[i + 2]) >= 0) {
      name += static_cast<char>(HexDigitValue(rest[i + 1]) * 16 + HexDigitValue(rest[i + 2]));
      i += 2;
    } else {
      name += rest[i];
    }
  }
  return name;
}

int RunBackend(int argc, char* argv[]) {
  // A cancelled job gets SIGTERM from CUPS; a closed pipe must not end the backend silently.
  struct sigaction action {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  std::setbuf(stderr, nullptr);

  if (argc != 1 && argc != 6 && argc != 7) {
    std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
    return CUPS_BACKEND_FAILED;
  }
  if (argc == 1) {
    PortMonitor monitor;
    return ListDevices(monitor.Start(kPortsRegistryRoot));
  }
  return RunJob(argc, argv);
}

}  // namespace nimbra
