// The loaded monitor: PortMonitor, InitializePrintMonitor and the port-management entries of the
// function table.
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "monitor/job_capture.h"
#include "monitor/job_event.h"
#include "monitor/launch.h"
#include "monitor/monitor.h"
#include "monitor/port_list.h"
#include "monitor/port_monitor.h"

namespace nimbra {
namespace {

MonitorEx monitorTable = {
    static_cast<uint32_t>(sizeof(MonitorTable)),
    {
        MonEnumPorts,      // 1
        MonOpenPort,       // 2
        nullptr,           // 3 OpenPortEx
        MyStartDocPort,    // 4
        WritePort,         // 5
        MonReadPort,       // 6
        EndDocPort,        // 7
        MonClosePort,      // 8
        MonAddPort,        // 9
        MonAddPortEx,      // 10
        MonConfigurePort,  // 11
        MonDeletePort,     // 12
        nullptr,           // 13 GetPrinterDataFromPort
        nullptr,           // 14 SetPortTimeOuts
    }};

static_assert(sizeof(MonitorTable) == 14 * sizeof(void*), "fourteen slots");

// The monitor the table's calls without a port handle reach (nullptr before the first Start).
// The spooler passes them names only, so this is the one piece of state that cannot be handed
// to them; everything else belongs to the monitor it points at.
constinit std::atomic<PortMonitor*> startedMonitor{nullptr};

// Shows `text` through gui, with the log lines of the launch in the started monitor's log (before
// the first start there is no log, and a log without a file writes nothing).
void ShowMessage(std::string_view text, MonitorIcon icon) {
  MonitorLog none;
  PortMonitor* monitor = startedMonitor;
  GUIMessage(monitor ? monitor->Log() : none, text, icon);
}

}  // namespace

PortMonitor::PortMonitor(Spooler* spooler)
    : ports_(kMonitorName, kPortDescription), spooler_(spooler) {}

PortMonitor::~PortMonitor() {
  PortMonitor* self = this;
  startedMonitor.compare_exchange_strong(self, nullptr);
}

MonitorEx* PortMonitor::Start(std::string_view registryRoot) {
  {
    std::lock_guard lock(lock_);
    registryRoot_ = std::string(registryRoot);
  }
  startedMonitor = this;
  CreateJobEvent();
  std::lock_guard lock(lock_);
  ports_.LoadPorts(registryRoot_);
  return &monitorTable;
}

PortMonitor* MonitorOf(PortHandle port) {
  return port ? static_cast<PortEntry*>(port)->monitor : nullptr;
}

bool MonEnumPorts(const char*, uint32_t level, uint8_t* ports, uint32_t bufferSize,
                  uint32_t* needed, uint32_t* returned) {
  PortMonitor* monitor = startedMonitor;
  if (!monitor) {
    if (needed) *needed = 0;
    if (returned) *returned = 0;
    return true;
  }
  std::lock_guard lock(monitor->Lock());
  return monitor->Ports().EnumeratePorts(level, ports, bufferSize, needed, returned);
}

bool MonOpenPort(const char* name, PortHandle* handle) {
  PortMonitor* monitor = startedMonitor;
  if (!monitor) return false;
  std::lock_guard lock(monitor->Lock());
  PortEntry* port = name ? monitor->Ports().FindPort(name) : nullptr;
  // A name that is not in the list gets no handle: the call fails.
  if (!port) return false;
  port->flags |= kPortOpen;
  port->monitor = monitor;
  if (handle) *handle = port;
  return true;
}

bool MonReadPort(PortHandle, uint8_t*, uint32_t, uint32_t*) { return true; }

bool MonClosePort(PortHandle port) {
  if (PortMonitor* monitor = MonitorOf(port)) {
    std::lock_guard lock(monitor->Lock());
    static_cast<PortEntry*>(port)->flags &= ~kPortOpen;
  }
  return true;
}

bool MonAddPort(const char*, void*, const char*) {
  ShowMessage("You cannot add a new port of this type. Please use the existing one.",
              MonitorIcon::kExclamation);
  return true;
}

bool MonAddPortEx(const char*, uint32_t, uint8_t*, const char*) { return true; }

bool MonConfigurePort(const char*, void*, const char*) {
  ShowMessage("This port cannot be configured.", MonitorIcon::kInformation);
  return true;
}

bool MonDeletePort(const char*, void*, const char* portName) {
  PortMonitor* monitor = startedMonitor;
  bool removed = false;
  if (monitor) {
    std::lock_guard lock(monitor->Lock());
    if (portName && monitor->Ports().RemovePort(portName)) {
      monitor->Ports().SavePorts(monitor->RegistryRoot());
      removed = true;
    }
  }
  // The messages are shown after the lock is released.
  if (removed) {
    ShowMessage("Port removed", MonitorIcon::kInformation);
  } else {
    ShowMessage("An unknown error has occurred\n\nCouldn't remove the port.", MonitorIcon::kError);
  }
  return true;
}

}  // namespace nimbra

extern "C" nimbra::MonitorEx* InitializePrintMonitor(const char* root) {
  // A spooler that loads the library has no monitor of its own to hand over: the library keeps
  // the one it serves, made at the first call and gone when the library is unloaded.
  static nimbra::PortMonitor monitor;
  return monitor.Start(root ? root : "");
}
