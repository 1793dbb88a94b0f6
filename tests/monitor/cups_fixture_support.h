#pragma once
// The set-up every test through a private cupsd with the real backend and gui shares.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/monitor/cups_support.h"
#include "tests/monitor/monitor_support.h"

namespace nimbra::test {

inline const std::string kBackend = std::string(NIMBRA_BINARY_DIR) + "/monitor/backend/tvpdf29";
inline const std::string kGui = std::string(NIMBRA_BINARY_DIR) + "/gui/ui/gui";

// A port on 127.0.0.1 that nothing listens on right now.
int FreeLoopbackPort();

// SetUp skips without root or cupsd, and without the built gui (or fails, for a test that is
// built only together with gui); it names the port TVPDF29 in the test's own registry and, unless
// the test lays out its own application folder, installs gui into an application folder every
// test user can enter and names that folder there too. Each test has its own scratch folder,
// cupsd socket and (when it asks for one) free port, so runs in parallel do not meet.
class PrivateCupsTest : public ::testing::Test {
 protected:
  enum class MissingGui { kSkips, kFails };
  // kTestsOwn: the test makes the application folder (an installation, say) and names it with
  // registry_.SetAppFolder before StartCups.
  enum class AppFolder { kBuiltGui, kTestsOwn };
  explicit PrivateCupsTest(MissingGui missingGui = MissingGui::kSkips,
                           AppFolder appFolder = AppFolder::kBuiltGui)
      : missingGui_(missingGui), appFolder_(appFolder) {}

  void SetUp() override;
  void TearDown() override { cups_.reset(); }
  // Starts cups_ with the queue Nimbra_Creator on the port TVPDF29 (with a port number: also
  // serving 127.0.0.1 at that port and sharing its queues); a fatal failure when it does not run.
  void StartCups(int port = 0);

  ScratchFolder scratch_;
  TestRegistry registry_{scratch_};
  std::unique_ptr<PrivateCups> cups_;

 private:
  MissingGui missingGui_;
  AppFolder appFolder_;
};

}  // namespace nimbra::test
