// The printers whose options can be edited are the queues on the monitor's port, as a private
// CUPS spooler lists them; a queue on another device is never offered, whatever its name.
#include <gtest/gtest.h>

#include "gui/dialogs/instance_selection.h"
#include "tests/monitor/cups_support.h"
#include "tests/monitor/monitor_support.h"

namespace nimbra {
namespace {

using namespace test;

TEST(InstanceSelection, OffersTheQueuesOnTheMonitorsPort) {
  if (!IsRoot()) GTEST_SKIP() << "a private cupsd with a root backend needs root";
  if (!Exists("/usr/sbin/cupsd")) GTEST_SKIP() << "cupsd is not installed";
  ScratchFolder scratch;
  TestRegistry registry(scratch);
  registry.SetPorts({"TVPDF29"});
  PrivateCups cups(scratch, std::string(NIMBRA_BINARY_DIR) + "/monitor/backend/tvpdf29",
                   scratch / "registry.reg");
  ASSERT_TRUE(cups.Ok()) << cups.ErrorLog();
  ScopedEnv server("CUPS_SERVER", cups.Socket().c_str());
  int asked = 0;
  std::vector<std::string> offered;
  const PrinterPicker pick = [&](const std::vector<std::string>& names) {
    ++asked;
    offered = names;
    return names.back();
  };

  // One queue on the port: chosen without asking.
  EXPECT_EQ(InstancePrinters(), std::vector<std::string>{"Nimbra_Creator"});
  EXPECT_EQ(SelectPrinter(pick), "Nimbra_Creator");
  EXPECT_EQ(asked, 0);

  auto addQueue = [&](const std::string& name, const std::string& uri) {
    return Shell("CUPS_SERVER='" + cups.Socket() + "' lpadmin -p '" + name + "' -v " + uri +
                 " -m drv:///sample.drv/generic.ppd -E >/dev/null 2>&1");
  };
  ASSERT_EQ(addQueue("Nimbra_Creator_Elsewhere", "tvpdf29:/SECOND"), 0);
  EXPECT_EQ(SelectPrinter(pick), "Nimbra_Creator");
  EXPECT_EQ(asked, 0);

  // A second queue on the port: the person picks from both, sorted.
  ASSERT_EQ(addQueue("Archive", "tvpdf29:/TVPDF29"), 0);
  EXPECT_EQ(SelectPrinter(pick), "Nimbra_Creator");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(offered, (std::vector<std::string>{"Archive", "Nimbra_Creator"}));
}

}  // namespace
}  // namespace nimbra
