// libtvpdf29.so as the spooler sees it: it exports the entry points and nothing else (an
// internal function that leaks out would be a name any loader could bind to), and loaded on its
// own it works: every reference resolves and the table it hands out serves the registry's ports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/monitor.h"
#include "monitor/port_list.h"
#include "tests/monitor/cups_support.h"
#include "tests/monitor/monitor_support.h"

namespace nimbra {
namespace {

using test::ScratchFolder;
using test::TestRegistry;

const std::string kLibrary = NIMBRA_MONITOR_LIBRARY;

// The library's defined dynamic symbols: name -> nm's type letter.
std::map<std::string, char> ExportedSymbols() {
  std::map<std::string, char> symbols;
  std::istringstream lines(test::ShellOutput("nm -D --defined-only '" + kLibrary + "'"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) symbols[name] = type.at(0);
  }
  return symbols;
}

TEST(ExportedSymbolsTest, TheLibraryExportsExactlyTheEntryPointsAsFunctions) {
  const std::map<std::string, char> expected = {{"InitializePrintMonitor", 'T'},
                                                {"WaitForOutput", 'T'}};
  EXPECT_EQ(ExportedSymbols(), expected) << "nm -D --defined-only " << kLibrary;
}

TEST(ExportedSymbolsTest, LoadedAloneTheLibraryHandsOutATableOfTheRegisteredPorts) {
  ScratchFolder scratch;
  TestRegistry registry(scratch);
  registry.SetPorts({"TVPDF29"});
  // RTLD_NOW: a reference the library cannot resolve by itself fails the load here.
  void* library = ::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  auto initialize =
      reinterpret_cast<MonitorEx* (*)(const char*)>(::dlsym(library, "InitializePrintMonitor"));
  auto wait = reinterpret_cast<int (*)(const char*, long)>(::dlsym(library, "WaitForOutput"));
  ASSERT_NE(initialize, nullptr);
  ASSERT_NE(wait, nullptr);

  MonitorEx* monitor = initialize(kPortsRegistryRoot);
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(monitor->dwMonitorSize, 14 * sizeof(void*));
  uint32_t needed = 0, returned = 0;
  monitor->Monitor.pfnEnumPorts(nullptr, 1, nullptr, 0, &needed, &returned);
  std::vector<uint8_t> buffer(needed);
  ASSERT_TRUE(monitor->Monitor.pfnEnumPorts(nullptr, 1, buffer.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 1u);
  PortInfo1 port;
  std::memcpy(&port, buffer.data(), sizeof port);
  EXPECT_STREQ(port.pName, "TVPDF29");
  EXPECT_EQ(wait((scratch / "registry.reg").c_str(), 0), 1);
  ::dlclose(library);
}

}  // namespace
}  // namespace nimbra
