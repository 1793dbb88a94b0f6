#pragma once
// PortMonitor: the loaded monitor, one object owned by whoever loads it (the CUPS backend for its
// run, a test, or the library itself when a spooler loads it through InitializePrintMonitor). It
// holds the ports, the registry root they are kept under, the log and the texts of the job being
// captured, and refers to the spooler that drives it.
//
// The table's calls that carry a port handle reach the monitor through the handle's record
// (PortEntry::monitor). EnumPorts, OpenPort, AddPort, ConfigurePort and DeletePort are called
// with names only, no context of any kind: they reach the monitor started last. That one pointer
// is all the monitor keeps process-wide.
#include <mutex>
#include <string>
#include <string_view>

#include "monitor/job_capture.h"
#include "monitor/monitor.h"
#include "monitor/monitor_log.h"
#include "monitor/port_list.h"

namespace nimbra {

class Spooler;

class PortMonitor {
 public:
  // `spooler` (not owned, may be null: then no printer can be opened) must outlive the monitor.
  explicit PortMonitor(Spooler* spooler = nullptr);
  // A started monitor stops being the one the handle-less calls reach.
  ~PortMonitor();
  PortMonitor(const PortMonitor&) = delete;
  PortMonitor& operator=(const PortMonitor&) = delete;

  // What InitializePrintMonitor does for this monitor: makes it the one the handle-less calls
  // reach, keeps a copy of `registryRoot`, creates the job event and loads the registered
  // ports. Returns the function table.
  MonitorEx* Start(std::string_view registryRoot);

  // Guards the ports, their records, the registry root and the job texts.
  std::recursive_mutex& Lock() { return lock_; }
  CPortList& Ports() { return ports_; }
  // The root Start kept ("" before); read under Lock().
  const std::string& RegistryRoot() const { return registryRoot_; }
  MonitorLog& Log() { return log_; }
  JobTexts& Job() { return job_; }
  Spooler* JobSpooler() const { return spooler_; }

 private:
  std::recursive_mutex lock_;
  CPortList ports_;
  std::string registryRoot_;
  MonitorLog log_;
  JobTexts job_;
  Spooler* const spooler_;
};

// The monitor a port handle leads to; nullptr for a null handle or a record OpenPort did not
// hand out.
PortMonitor* MonitorOf(PortHandle port);

}  // namespace nimbra
