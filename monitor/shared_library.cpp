// The shared library's own part: a check that the exported entry points keep the form the
// spooler calls them in. Their code is in nimbra_monitor (monitor_entry.cpp,
// wait_for_output.cpp); hidden visibility and exports.map keep everything else inside.
#include <type_traits>

#include "monitor/monitor.h"

static_assert(
    std::is_same_v<decltype(&InitializePrintMonitor), nimbra::MonitorEx* (*)(const char*)>,
    "InitializePrintMonitor as the spooler calls it");
static_assert(std::is_same_v<decltype(&WaitForOutput), int (*)(const char*, long)>,
              "WaitForOutput as programs call it");
