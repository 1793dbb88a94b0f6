// The port list, its registry numbering and the port enumeration of the function table.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "monitor/monitor.h"
#include "monitor/port_list.h"
#include "monitor/port_monitor.h"
#include "platform/registry.h"
#include "tests/monitor/monitor_support.h"

namespace nimbra {
namespace {

using test::ScratchFolder;
using test::TestRegistry;

class PortListTest : public ::testing::Test {
 protected:
  // Stops before the last entry: the list ends with a sentinel whose next is null, and the p->next
  // test keeps that sentinel out of the names.
  std::vector<std::string> Names(const CPortList& list) {
    std::vector<std::string> names;
    for (PortEntry* p = list.Head(); p && p->next; p = p->next) names.push_back(p->name);
    return names;
  }

  ScratchFolder scratch_;
  TestRegistry registry_{scratch_};
  PortMonitor monitor_;
};

// Ports 1, 2 and 4 are written; loading stops at the missing 3, so FOUR is never read, and the
// list holds the loaded names in reverse of registry order.
TEST_F(PortListTest, LoadStopsAtTheFirstGapAndKeepsReverseOrder) {
  registry_.SetPorts({"ONE", "TWO"});
  RegistryWriteValue(std::string("HKLM\\") + kPortsRegistryRoot, "4", "FOUR");
  CPortList list(kMonitorName, kPortDescription);
  list.LoadPorts(kPortsRegistryRoot);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"TWO", "ONE"}));
  EXPECT_EQ(list.PortCount(), 2u);
}

TEST_F(PortListTest, FindAndRemoveIgnoreLetterCaseAndNeverMatchTheSentinel) {
  // With null names the monitor name reads back as empty.
  CPortList list(nullptr, nullptr);
  EXPECT_EQ(list.MonitorName(), "");
  ASSERT_TRUE(list.AddPortEntry("TVPDF29", 0));
  EXPECT_EQ(list.FindPort("tvpdf29"), list.Head());
  // The empty name is the one the sentinel carries (see Head()->name after the removal below), so
  // these checks show that neither search nor removal ever reaches it.
  EXPECT_EQ(list.FindPort(""), nullptr);
  EXPECT_FALSE(list.RemovePort(""));
  EXPECT_FALSE(list.RemovePort("other"));
  EXPECT_TRUE(list.RemovePort("TvPdf29"));
  EXPECT_EQ(list.PortCount(), 0u);
  EXPECT_EQ(list.Head()->name, "");
  EXPECT_EQ(list.Head()->next, nullptr);
}

// Removing A and C from A to D leaves B and D; saving writes them as 1 and 2 and clears 3 and 4,
// so no stale value survives beyond the new count.
TEST_F(PortListTest, SavePortsRenumbersWithoutGaps) {
  registry_.SetPorts({"A", "B", "C", "D"});
  CPortList list(kMonitorName, kPortDescription);
  list.LoadPorts(kPortsRegistryRoot);
  ASSERT_TRUE(list.RemovePort("A"));
  ASSERT_TRUE(list.RemovePort("C"));
  list.SavePorts(kPortsRegistryRoot);
  EXPECT_EQ(registry_.Port(1), "B");
  EXPECT_EQ(registry_.Port(2), "D");
  EXPECT_EQ(registry_.Port(3), std::nullopt);
  EXPECT_EQ(registry_.Port(4), std::nullopt);
}

// Enumeration sizes: each record plus its strings with their NULs.
struct EnumCase {
  uint32_t level;
  std::vector<std::string> ports;
};
// Lets gtest describe a failing parameter by its level and port count instead of dumping its
// bytes.
void PrintTo(const EnumCase& c, std::ostream* out) {
  *out << "level " << c.level << ", " << c.ports.size() << " ports";
}

class EnumPortsTest : public PortListTest, public ::testing::WithParamInterface<EnumCase> {};

TEST_P(EnumPortsTest, ExactBufferSucceedsAndOneByteLessFails) {
  const EnumCase& c = GetParam();
  CPortList list(kMonitorName, kPortDescription);
  // Added from last to first, so that the list reads in c.ports order, the order in which the
  // records are checked below.
  for (auto it = c.ports.rbegin(); it != c.ports.rend(); ++it) list.AddPortEntry(*it, 0);

  // For level 1 and "TVPDF29" this is sizeof(PortInfo1) + 7 + 1; level 2 adds the monitor name and
  // the description, so +3 counts the NULs of the three strings.
  uint32_t expected = 0;
  for (const std::string& name : c.ports) {
    expected += c.level == 1 ? sizeof(PortInfo1) + name.size() + 1
                             : sizeof(PortInfo2) + name.size() + std::strlen(kMonitorName) +
                                   std::strlen(kPortDescription) + 3;
  }
  uint32_t needed = 0, returned = 99;
  // A null buffer of size 0 must fail with the insufficient-buffer error and still report the full
  // size in needed.
  EXPECT_FALSE(list.EnumeratePorts(c.level, nullptr, 0, &needed, &returned));
  EXPECT_EQ(MonitorLastError(), kErrorInsufficientBuffer);
  EXPECT_EQ(needed, expected);

  // One byte less: refused with the same needed size.
  std::vector<uint8_t> small(expected - 1);
  // Clears the last error, so the next check sees an error set by this call and not one left by
  // the previous call.
  SetMonitorLastError(0);
  EXPECT_FALSE(list.EnumeratePorts(c.level, small.data(), expected - 1, &needed, &returned));
  EXPECT_EQ(MonitorLastError(), kErrorInsufficientBuffer);
  EXPECT_EQ(needed, expected);

  // Exactly large enough, with guard bytes around it that must stay untouched.
  std::vector<uint8_t> buffer(expected + 16, 0xAB);
  // Eight guard bytes lie before start and eight after start + expected, so any write outside the
  // stated size changes a guard byte.
  uint8_t* start = buffer.data() + 8;
  ASSERT_TRUE(list.EnumeratePorts(c.level, start, expected, &needed, &returned));
  EXPECT_EQ(returned, c.ports.size());
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(buffer[i], 0xAB);
    EXPECT_EQ(buffer[8 + expected + i], 0xAB);
  }
  for (std::size_t i = 0; i < c.ports.size(); ++i) {
    if (c.level == 1) {
      PortInfo1 info;
      // Copied out instead of cast, so no alignment of the byte buffer is assumed.
      std::memcpy(&info, start + i * sizeof info, sizeof info);
      EXPECT_STREQ(info.pName, c.ports[i].c_str());
    } else {
      PortInfo2 info;
      std::memcpy(&info, start + i * sizeof info, sizeof info);
      EXPECT_STREQ(info.pPortName, c.ports[i].c_str());
      EXPECT_STREQ(info.pMonitorName, kMonitorName);
      EXPECT_STREQ(info.pDescription, kPortDescription);
      EXPECT_EQ(info.fPortType, 0u);
      EXPECT_EQ(info.Reserved, 0u);
      // Strings lie inside the caller's buffer.
      EXPECT_GE(reinterpret_cast<uint8_t*>(info.pPortName), start);
      // Together with the check above, the string pointers must fall inside [start, start +
      // expected), i.e. the strings are packed into the caller's buffer after the records.
      EXPECT_LT(reinterpret_cast<uint8_t*>(info.pMonitorName), start + expected);
    }
  }
}

// "Ü" is more than one byte, and size() counts bytes, as the expected sum does; the generator
// names cases such as Level2With3Ports.
INSTANTIATE_TEST_SUITE_P(Levels, EnumPortsTest,
                         ::testing::Values(EnumCase{1, {"TVPDF29"}},
                                           EnumCase{1, {"A", "LONGER PORT", "Ü"}},
                                           EnumCase{2, {"TVPDF29"}},
                                           EnumCase{2, {"A", "LONGER PORT", "Ü"}}),
                         [](const ::testing::TestParamInfo<EnumCase>& info) {
                           return "Level" + std::to_string(info.param.level) + "With" +
                                  std::to_string(info.param.ports.size()) + "Ports";
                         });

// Level 3: with no ports the call succeeds and reports zero size and count; once a port exists, it
// fails with the invalid-level error.
TEST_F(PortListTest, UnknownLevelFailsOnlyWhenThereArePorts) {
  CPortList list(kMonitorName, kPortDescription);
  uint32_t needed = 1, returned = 1;
  EXPECT_TRUE(list.EnumeratePorts(3, nullptr, 0, &needed, &returned));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(returned, 0u);
  list.AddPortEntry("TVPDF29", 0);
  uint8_t buffer[8];
  EXPECT_FALSE(list.EnumeratePorts(3, buffer, sizeof buffer, &needed, &returned));
  EXPECT_EQ(MonitorLastError(), kErrorInvalidLevel);
}

TEST_F(PortListTest, TableHasFourteenSlotsWithTheAbsentOnesNull) {
  registry_.SetPorts({"TVPDF29"});
  MonitorEx* monitor = monitor_.Start(kPortsRegistryRoot);
  ASSERT_NE(monitor, nullptr);
  // The table holds 14 pointer-sized slots; the three checked next must be null, and the eleven
  // listed below must all be set.
  EXPECT_EQ(monitor->dwMonitorSize, 14 * sizeof(void*));
  const MonitorTable& t = monitor->Monitor;
  EXPECT_EQ(t.pfnOpenPortEx, nullptr);
  EXPECT_EQ(t.pfnGetPrinterDataFromPort, nullptr);
  EXPECT_EQ(t.pfnSetPortTimeOuts, nullptr);
  for (auto* slot : {reinterpret_cast<void*>(t.pfnEnumPorts), reinterpret_cast<void*>(t.pfnOpenPort),
                     reinterpret_cast<void*>(t.pfnStartDocPort), reinterpret_cast<void*>(t.pfnWritePort),
                     reinterpret_cast<void*>(t.pfnReadPort), reinterpret_cast<void*>(t.pfnEndDocPort),
                     reinterpret_cast<void*>(t.pfnClosePort), reinterpret_cast<void*>(t.pfnAddPort),
                     reinterpret_cast<void*>(t.pfnAddPortEx), reinterpret_cast<void*>(t.pfnConfigurePort),
                     reinterpret_cast<void*>(t.pfnDeletePort)}) {
    EXPECT_NE(slot, nullptr);
  }

  // OpenPort hands out the record of a known port only, and marks it open until ClosePort.
  PortHandle port = nullptr;
  // The lookup ignores letter case ("tvpdf29" finds TVPDF29), and the handle is that port's
  // PortEntry, whose kPortOpen flag OpenPort sets and ClosePort clears.
  EXPECT_FALSE(t.pfnOpenPort("NOPORT", &port));
  ASSERT_TRUE(t.pfnOpenPort("tvpdf29", &port));
  EXPECT_TRUE(static_cast<PortEntry*>(port)->flags & kPortOpen);
  EXPECT_TRUE(t.pfnClosePort(port));
  EXPECT_FALSE(static_cast<PortEntry*>(port)->flags & kPortOpen);

  // ReadPort has nothing to give and leaves its outputs alone.
  uint32_t read = 77;
  // ReadPort returns true without writing to read, so 77 stays.
  EXPECT_TRUE(t.pfnReadPort(port, nullptr, 0, &read));
  EXPECT_EQ(read, 77u);
}

TEST_F(PortListTest, DeletingTheMiddleOfThreePortsKeepsTheOthersInOrder) {
  registry_.SetPorts({"FIRST", "MIDDLE", "THIRD"});
  MonitorEx* monitor = monitor_.Start(kPortsRegistryRoot);
  // The deletion is saved at once: the registry is renumbered to FIRST and THIRD, and 3 is
  // cleared.
  EXPECT_TRUE(monitor->Monitor.pfnDeletePort(nullptr, nullptr, "middle"));
  EXPECT_EQ(registry_.Port(1), "FIRST");
  EXPECT_EQ(registry_.Port(2), "THIRD");
  EXPECT_EQ(registry_.Port(3), std::nullopt);
  EXPECT_EQ(monitor_.Ports().PortCount(), 2u);
}

TEST_F(PortListTest, DeletingAnUnknownPortChangesNothingAndStillSucceeds) {
  registry_.SetPorts({"FIRST", "SECOND"});
  MonitorEx* monitor = monitor_.Start(kPortsRegistryRoot);
  // An unknown name still returns true, with the registry and the count untouched.
  EXPECT_TRUE(monitor->Monitor.pfnDeletePort(nullptr, nullptr, "NONE"));
  EXPECT_EQ(registry_.Port(1), "FIRST");
  EXPECT_EQ(registry_.Port(2), "SECOND");
  EXPECT_EQ(monitor_.Ports().PortCount(), 2u);
}

// The spooler calls EnumPorts and OpenPort with names only: they serve the monitor started last,
// and never one that is gone. A port handle keeps leading to the monitor that handed it out.
TEST_F(PortListTest, CallsWithoutAHandleServeTheMonitorStartedLastWhileItLives) {
  registry_.SetPorts({"FIRST"});
  const MonitorTable& t = monitor_.Start(kPortsRegistryRoot)->Monitor;
  PortHandle first = nullptr;
  ASSERT_TRUE(t.pfnOpenPort("FIRST", &first));
  {
    registry_.SetPorts({"SECOND"});
    // later is started after monitor_, so name-only calls through t reach it; FIRST belongs only
    // to monitor_, so opening it fails while later lives.
    PortMonitor later;
    later.Start(kPortsRegistryRoot);
    PortHandle second = nullptr;
    EXPECT_FALSE(t.pfnOpenPort("FIRST", &second));
    ASSERT_TRUE(t.pfnOpenPort("SECOND", &second));
    // MonitorOf maps each handle to the monitor that handed it out, not to the monitor started
    // last.
    EXPECT_EQ(MonitorOf(second), &later);
    EXPECT_EQ(MonitorOf(first), &monitor_);
    EXPECT_TRUE(t.pfnClosePort(second));
  }
  // Once later is destroyed, name-only calls find no monitor, even though monitor_ still lives:
  // EnumPorts reports nothing, and OpenPort fails with the handle left null.
  uint32_t needed = 1, returned = 1;
  EXPECT_TRUE(t.pfnEnumPorts(nullptr, 1, nullptr, 0, &needed, &returned));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(returned, 0u);
  PortHandle none = nullptr;
  EXPECT_FALSE(t.pfnOpenPort("SECOND", &none));
  EXPECT_EQ(none, nullptr);
  // The handle of the first monitor still works on that monitor's record.
  EXPECT_TRUE(t.pfnClosePort(first));
  EXPECT_FALSE(static_cast<PortEntry*>(first)->flags & kPortOpen);
}

TEST_F(PortListTest, EnumPortsThroughTheTableMatchesTheRegistry) {
  registry_.SetPorts({"P1", "P2"});
  MonitorEx* monitor = monitor_.Start(kPortsRegistryRoot);
  uint32_t needed = 0, returned = 0;
  // The first call with no buffer only learns the size needed for the second.
  monitor->Monitor.pfnEnumPorts(nullptr, 1, nullptr, 0, &needed, &returned);
  std::vector<uint8_t> buffer(needed);
  ASSERT_TRUE(monitor->Monitor.pfnEnumPorts(nullptr, 1, buffer.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 2u);
  PortInfo1 first;
  std::memcpy(&first, buffer.data(), sizeof first);
  // P2 comes first because the list holds the ports in reverse of registry order.
  EXPECT_STREQ(first.pName, "P2");  // reverse registry order
}

}  // namespace
}  // namespace nimbra
