// The settings library tvCfg created by its ProgID through the C interface, choosing its printer
// among the CUPS queues on the monitor's port (device URI tvpdf29:/TVPDF29) of a private cupsd.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>

#include "objects/nimbra_objects.h"
#include "settings/folders.h"
#include "tests/monitor/cups_support.h"
#include "tests/monitor/monitor_support.h"

namespace nimbra {
namespace {

using namespace test;

const std::string kBackend = std::string(NIMBRA_BINARY_DIR) + "/monitor/backend/tvpdf29";
const std::string kScript = std::string(NIMBRA_TEST_DATA) + "/../monitor/private_cupsd.sh";
constexpr char kPort[] = "tvpdf29:/TVPDF29";
constexpr char kOtherPort[] = "tvpdf29:/TVPDF30";  // another port of the monitor

// One argument of a call: a text or a boolean.
nimbra_variant Text(const std::string& text) {
  nimbra_variant v{};
  nimbra_variant_set_string(&v, text.c_str());
  return v;
}
nimbra_variant Flag(bool value) {
  nimbra_variant v{};
  nimbra_variant_set_boolean(&v, value);
  return v;
}

// PDFPrinterSettings as a C program sees it. Call gives the result as text (an array's
// elements joined by "|"), or "Error <number>: <description>".
class Settings {
 public:
  Settings() { EXPECT_EQ(nimbra_object_create("tvpdf29.PDFPrinterSettings", &object_), 0); }
  ~Settings() { nimbra_object_release(object_); }
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  std::string Call(const char* name, std::vector<nimbra_variant> args = {}) {
    nimbra_variant result{};
    const long failed = nimbra_object_call(object_, name, args.data(), args.size(), &result);
    for (nimbra_variant& arg : args) nimbra_variant_clear(&arg);
    std::string text;
    if (failed != 0) {
      text = "Error " + std::to_string(nimbra_error_number()) + ": " + nimbra_error_description();
    } else if (result.type == NIMBRA_STRING) {
      text = result.value.string;
    } else if (result.type == NIMBRA_ARRAY) {
      EXPECT_EQ(result.value.array->lower, 0);
      for (size_t i = 0; i < result.value.array->count; ++i) {
        text += (i ? "|" : "") + std::string(result.value.array->items[i].value.string);
      }
    }
    nimbra_variant_clear(&result);
    return text;
  }

 private:
  nimbra_object* object_ = nullptr;
};

struct Queue {
  std::string name;
  std::string uri;
};

class CompatiblePrintersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!IsRoot() || !Exists("/usr/sbin/cupsd")) return;
    scratch_ = new ScratchFolder();
    registry_ = new TestRegistry(*scratch_);
    cups_ = new PrivateCups(*scratch_, kBackend, *scratch_ / "registry.reg");
    void* library = ::dlopen(NIMBRA_TVCFG, RTLD_NOW | RTLD_LOCAL);
    auto registerServer = library ? reinterpret_cast<nimbra_register_function>(
                                        ::dlsym(library, "DllRegisterServer"))
                                  : nullptr;
    registered_ = registerServer && registerServer() == 0;
  }
  static void TearDownTestSuite() {
    delete cups_;
    delete registry_;
    delete scratch_;
  }
  void SetUp() override {
    if (!IsRoot()) GTEST_SKIP() << "cupsd runs the backend as root; the test needs root";
    if (!cups_) GTEST_SKIP() << "cupsd is not installed";
    ASSERT_TRUE(cups_->Ok()) << cups_->ErrorLog();
    ASSERT_TRUE(registered_);
  }

  // Replaces every queue of the spooler by `queues`, in this order.
  void SetQueues(const std::vector<Queue>& queues) {
    const std::string server = "CUPS_SERVER='" + cups_->Socket() + "' ";
    Shell("for q in $(" + server + "lpstat -e 2>/dev/null); do " + server +
          "/usr/sbin/lpadmin -x \"$q\"; done");
    for (const Queue& q : queues) {
      ASSERT_EQ(Shell(kScript + " queue '" + cups_->Folder() + "' '" + q.name + "' '" + q.uri +
                      "' >/dev/null 2>&1"),
                0)
          << q.name;
    }
  }
  static ScratchFolder* scratch_;
  static TestRegistry* registry_;
  static PrivateCups* cups_;
  static bool registered_;
  ScopedEnv server_{"CUPS_SERVER", cups_ ? cups_->Socket().c_str() : nullptr};
  ScopedEnv config_{"XDG_CONFIG_HOME", scratch_ ? (*scratch_ / "config").c_str() : nullptr};
  // The data folder as a run of this test finds it (the settings objects find their own).
  Folders folders_;
};

ScratchFolder* CompatiblePrintersTest::scratch_ = nullptr;
TestRegistry* CompatiblePrintersTest::registry_ = nullptr;
PrivateCups* CompatiblePrintersTest::cups_ = nullptr;
bool CompatiblePrintersTest::registered_ = false;

TEST_F(CompatiblePrintersTest, PrinterIsTheProductQueueElseTheFirstOnThePort) {
  struct Case {
    std::vector<Queue> queues;
    std::string compatible;
    std::string chosen;
  } cases[] = {
      {{{"Zeta_PDF", kPort}, {"Office", kOtherPort}, {"Alpha_PDF", kPort}}, "Alpha_PDF|Zeta_PDF",
       "Alpha_PDF"},
      // Any case, and "_" counts as the blank of "Nimbra Creator".
      {{{"Alpha_PDF", kPort}, {"nimbra_CREATOR", kPort}}, "Alpha_PDF|nimbra_CREATOR", "nimbra_CREATOR"},
      // A queue named like the product on another port is not a compatible printer.
      {{{"Nimbra_Creator", kOtherPort}, {"Zeta_PDF", kPort}}, "Zeta_PDF", "Zeta_PDF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    SetQueues(c.queues);
    Settings settings;
    EXPECT_EQ(settings.Call("GetCompatiblePrinters"), c.compatible);
    EXPECT_EQ(settings.Call("GetPrinterName"), c.chosen);
    EXPECT_EQ(settings.Call("GetSettingsFileName"),
              folders_.DataFolder() + "/runonce@" + c.chosen + ".ini");
  }
}

TEST_F(CompatiblePrintersTest, WithoutAPrinterOnThePortEveryFileOperationIsError1001) {
  SetQueues({{"Office", kOtherPort}});
  Settings settings;
  EXPECT_EQ(settings.Call("GetCompatiblePrinters"), "");
  for (const char* member : {"GetPrinterName", "GetSettingsFileName", "LoadSettings",
                             "WriteSettings", "RemoveSettings"}) {
    SCOPED_TRACE(member);
    EXPECT_EQ(settings.Call(member), "Error 1001: No compatible printers found.");
  }
  // A named printer needs no lookup.
  settings.Call("SetPrinterName", {Text("Somewhere")});
  EXPECT_EQ(settings.Call("GetSettingsFileName"), folders_.DataFolder() + "/runonce@Somewhere.ini");
}

TEST_F(CompatiblePrintersTest, InstanceAddressesItsLastPrinterOrTheProductQueueWithTheInstance) {
  SetQueues({{"Nimbra_Creator", kPort},
             {"A_[Invoices]", kPort},
             {"B_[invoices]", kPort},
             {"C_[Invoices]", kOtherPort}});
  Settings settings;
  struct Case {
    std::string instance;
    std::string printer;
    std::string file;
  } cases[] = {
      {"INVOICES", "B_[invoices]", "runonce-INVOICES.ini"},
      // Encoded as gui looks for it; a "/" cannot lead out of the data folder.
      {"Pay:roll/../x", "Nimbra_Creator_[Pay:roll/../x]", "runonce-Pay%3Aroll%2F..%2Fx.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instance);
    settings.Call("SetPrinterInstance", {Text(c.instance)});
    EXPECT_EQ(settings.Call("GetPrinterName"), c.printer);
    EXPECT_EQ(settings.Call("GetSettingsFileName"), folders_.DataFolder() + "/" + c.file);
  }
  settings.Call("SetPrinterName", {Text("A_[Invoices]")});
  EXPECT_EQ(settings.Call("GetSettingsFileName", {Flag(false)}),
            folders_.DataFolder() + "/settings@A_[Invoices].ini");
}

}  // namespace
}  // namespace nimbra
