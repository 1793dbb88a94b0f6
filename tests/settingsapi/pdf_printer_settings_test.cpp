// PDFPrinterSettings on a named printer: which file it addresses, what it reads and writes,
// and that gui reads what it wrote. (Choosing a printer from CUPS: compatible_printers_test.)
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>

#include "settings/settings_store.h"
#include "settingsapi/pdf_printer_settings.h"
#include "tests/settings/settings_test_env_support.h"
#include "tests/support/env_guard.h"
#include "tests/support/error_of.h"

namespace nimbra {
namespace {

using test::SettingsTestEnvironment;
using test_support::ErrorOf;

// env_ is declared before settings_, so the environment is set before settings_ is built and stays
// in place until settings_ is gone.
class PdfPrinterSettingsTest : public ::testing::Test {
 protected:
  PdfPrinterSettingsTest() { settings_.SetPrinterName("Nimbra_Creator"); }
  std::string Data(const std::string& name) const { return env_.DataFolder() + "/" + name; }
  // args is passed as a copy, so values a member writes back into its arguments are lost here; the
  // version test calls Invoke directly to see them.
  Variant Call(std::string_view name, std::vector<Variant> args = {}) {
    return settings_.Invoke(name, InvokeKind::kCall, args);
  }

  SettingsTestEnvironment env_;
  PDFPrinterSettings settings_;
};

// No argument or true addresses the runonce file; false or Long(0) addresses the settings file.
// ':' and '/' become %3A and %2F, and the name's trailing dot does not double up before .ini.
TEST_F(PdfPrinterSettingsTest, FileNamesFollowPrinterOrInstance) {
  struct Case {
    std::function<void(PDFPrinterSettings&)> address;
    std::vector<Variant> args;
    std::string file;
  } cases[] = {
      {[](PDFPrinterSettings& s) { s.SetPrinterName("Nimbra_Creator"); }, {}, "runonce@Nimbra_Creator.ini"},
      {[](PDFPrinterSettings& s) { s.SetPrinterName("Nimbra_Creator"); }, {Variant::Boolean(true)},
       "runonce@Nimbra_Creator.ini"},
      {[](PDFPrinterSettings& s) { s.SetPrinterName("Nimbra_Creator"); }, {Variant::Boolean(false)},
       "settings@Nimbra_Creator.ini"},
      // Only the printer name is encoded for file names.
      {[](PDFPrinterSettings& s) { s.SetPrinterName("Office:Main/2."); }, {}, "runonce@Office%3AMain%2F2.ini"},
      {[](PDFPrinterSettings& s) { s.SetPrinterName("Other"); }, {Variant::Long(0)},
       "settings@Other.ini"},
  };
  // All cases share one settings_ object, so each case sets its own printer name first.
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    c.address(settings_);
    EXPECT_EQ(Call("GetSettingsFileName", c.args).ToText(), Data(c.file));
  }
}

TEST_F(PdfPrinterSettingsTest, KeysAreReadAndWrittenInTheirOwnCaseAndGuiReadsThem) {
  SettingsTestEnvironment::Write(Data("runonce@Nimbra_Creator.ini"),
                                 "[PDF Printer]\r\n  Output=/srv/a.pdf\r\n  title=T\r\n");
  Call("LoadSettings");
  // Lookup is case-sensitive: the file holds Output, so output is not found. An empty key gives an
  // empty value.
  EXPECT_EQ(Call("GetValue", {Variant::String("output")}).ToText(), "");
  EXPECT_EQ(Call("GetValue", {Variant::String("Output")}).ToText(), "/srv/a.pdf");
  EXPECT_EQ(Call("GetValue", {Variant::String("")}).ToText(), "");

  Call("SetValue", {Variant::String("Author"), Variant::String("Ann")});
  Call("SetValue", {Variant::String("title"), Variant::String("")});
  // Loaded keys keep their order and case, an emptied value is written as title=, and new keys
  // follow at the end.
  Call("WriteSettings");
  EXPECT_EQ(SettingsTestEnvironment::Read(Data("runonce@Nimbra_Creator.ini")),
            "[PDF Printer]\r\n  Output=/srv/a.pdf\r\n  title=\r\n  Author=Ann\r\n");
  // gui lower-cases keys when it reads; the empty title is present, so no default replaces it.
  std::string fileName;
  const DictionaryPtr job =
      LoadConfig(env_.TestLog(), env_.TestFolders(), "Nimbra_Creator", false, fileName);
  EXPECT_EQ(job->Item("output"), "/srv/a.pdf");
  EXPECT_EQ(job->Item("author"), "Ann");
  EXPECT_TRUE(job->Exists("title"));
  EXPECT_EQ(job->Item("title"), "");
}

// An instance's one-shot file is the one gui moves to the instance's printer and then uses.
TEST_F(PdfPrinterSettingsTest, InstanceFileIsTheOneTheNextJobOfItsPrinterUses) {
  // Points CUPS_SERVER at a socket path inside the test's root that this test never creates, so no
  // spooler on the machine is consulted.
  test_support::ScopedEnv noSpooler("CUPS_SERVER", env_.Root() + "/no-spooler.sock");
  settings_.SetPrinterInstance("Pay:roll");
  // An instance gives the printer name product_[instance].
  EXPECT_EQ(settings_.GetPrinterName(), "Nimbra_Creator_[Pay:roll]");
  settings_.SetValue("output", "/srv/pay.pdf");
  settings_.WriteSettings();
  MigrateSettingsFiles(env_.TestFolders(), "Nimbra_Creator_[Pay:roll]");
  std::string fileName;
  bool runonceUsed = false;
  const DictionaryPtr job = LoadConfig(env_.TestLog(), env_.TestFolders(),
                                       "Nimbra_Creator_[Pay:roll]", false, fileName, &runonceUsed);
  // runonceUsed shows that the job's values came from the one-shot file that was moved, not from
  // persistent settings.
  EXPECT_TRUE(runonceUsed);
  EXPECT_EQ(job->Item("output"), "/srv/pay.pdf");
}

TEST_F(PdfPrinterSettingsTest, LoadReplacesEarlierValuesAndValuesSetAfterItAreWritten) {
  SettingsTestEnvironment::Write(Data("settings@Nimbra_Creator.ini"), "[PDF Printer]\r\n  a=1\r\n");
  // LoadSettings replaces all values, so this one is dropped and never reaches the file.
  Call("SetValue", {Variant::String("lost"), Variant::String("x")});
  Call("LoadSettings", {Variant::Boolean(false)});
  Call("SetValue", {Variant::String("kept"), Variant::String("y")});
  Call("WriteSettings", {Variant::Boolean(false)});
  EXPECT_EQ(SettingsTestEnvironment::Read(Data("settings@Nimbra_Creator.ini")),
            "[PDF Printer]\r\n  a=1\r\n  kept=y\r\n");
  // A missing file, or one without the section, loads as empty settings.
  for (const std::string& content : {std::string(), std::string("[Other]\r\n  a=1\r\n")}) {
    // The first pass writes nothing, so the runonce file is missing. The second pass holds only an
    // [Other] section.
    if (!content.empty()) SettingsTestEnvironment::Write(Data("runonce@Nimbra_Creator.ini"), content);
    Call("LoadSettings");
    EXPECT_EQ(Call("GetValue", {Variant::String("a")}).ToText(), "");
  }
}

TEST_F(PdfPrinterSettingsTest, RemoveDeletesOnlyTheAddressedFileAndNothingElseThatStandsThere) {
  const std::string file = Data("runonce@Nimbra_Creator.ini");
  const std::string other = Data("settings@Nimbra_Creator.ini");
  const std::string target = env_.Root() + "/linked.ini";
  struct Case {
    const char* what;
    std::function<void()> place;  // what stands at the addressed path before the call
    bool standsAfter;             // something is still at the path
  } cases[] = {
      {"a file", [&] { SettingsTestEnvironment::Write(file, "[PDF Printer]\r\n"); }, false},
      {"nothing", [] {}, false},
      // Not a settings file: left as it is, and no error.
      {"a folder", [&] { ASSERT_EQ(::mkdir(file.c_str(), 0700), 0); }, true},
      // The link goes, never what it points at.
      {"a link", [&] { ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0); }, false},
  };
  SettingsTestEnvironment::Write(other, "[PDF Printer]\r\n");
  SettingsTestEnvironment::Write(target, "[PDF Printer]\r\n");
  // The cases run in order on one path. The rmdir at the end removes the folder the folder case
  // leaves, so the link case finds the path free.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.place();
    EXPECT_NO_THROW(Call("RemoveSettings"));
    struct stat st {};
    // lstat checks the path itself, not a link's target, so a link left in place would count as
    // standing.
    EXPECT_EQ(::lstat(file.c_str(), &st) == 0, c.standsAfter);
    EXPECT_TRUE(SettingsTestEnvironment::Exists(other));
    EXPECT_TRUE(SettingsTestEnvironment::Exists(target));
    ::rmdir(file.c_str());
  }
}

TEST_F(PdfPrinterSettingsTest, WritingIntoAFolderWithoutWriteAccessIsError1000NamingTheFile) {
  // Removes write access from the data folder; OpenPathForOthers lets nobody reach it.
  ASSERT_EQ(::chmod(env_.DataFolder().c_str(), 0555), 0);
  test::OpenPathForOthers(env_.Root(), env_.DataFolder());
  const std::string file = Data("runonce@Nimbra_Creator.ini");
  // As root the body runs in a forked child, so the value set there does not change this process's
  // settings_.
  const auto outcome = test::RunAsOrdinaryUser([&]() -> std::string {
    try {
      settings_.SetValue("output", "/x.pdf");
      settings_.WriteSettings();
      return "no error";
    } catch (const Error& e) {
      return std::to_string(e.Number()) + "|" + e.Description();
    }
  });
  ::chmod(env_.DataFolder().c_str(), 0755);
  // The mode is restored before any skip, so the scratch folder can still be removed.
  if (!outcome) GTEST_SKIP() << "cannot switch to an ordinary user here";
  // The INI writer's own message follows the code; it names the reason.
  EXPECT_EQ(outcome->rfind("1000|Error writing settings file '" + file + "'. Error 75: ", 0), 0u)
      << *outcome;
  EXPECT_NE(outcome->find("Permission denied"), std::string::npos) << *outcome;
  EXPECT_FALSE(SettingsTestEnvironment::Exists(file));
}

TEST_F(PdfPrinterSettingsTest, MembersAreReachedByNameWithTheirArguments) {
  std::vector<Variant> numbers = {Variant::Long(-1), Variant::Long(-1), Variant::Long(-1)};
  // Names are matched without regard to case. GetVersion writes the three numbers back into its
  // arguments, and its text joins them with dots.
  const std::string version = settings_.Invoke("getversion", InvokeKind::kCall, numbers).ToText();
  EXPECT_EQ(version, numbers[0].ToText() + "." + numbers[1].ToText() + "." + numbers[2].ToText());
  EXPECT_EQ(numbers[0].Type(), VariantType::kLong);
  EXPECT_NE(numbers[2].ToDouble(), -1);
  EXPECT_EQ(Call("GETVERSION").ToText(), version);  // the numbers are optional

  EXPECT_EQ(Call("GetPrinterName").ToText(), "Nimbra_Creator");
  // SetValue with one argument and LoadSettings with two both give 450. An unknown name, and a put
  // on a method, give 438. A null value gives 94.
  EXPECT_EQ(ErrorOf([&] { Call("SetValue", {Variant::String("a")}); }).Number(), 450);
  EXPECT_EQ(ErrorOf([&] { Call("LoadSettings", {Variant(), Variant()}); }).Number(), 450);
  EXPECT_EQ(ErrorOf([&] { Call("Save"); }).Number(), 438);
  EXPECT_EQ(ErrorOf([&] { Call("SetValue", {Variant::String("a"), Variant::Null()}); }).Number(), 94);
  std::vector<Variant> value = {Variant::String("x")};
  EXPECT_EQ(ErrorOf([&] { settings_.Invoke("GetPrinterName", InvokeKind::kPut, value); }).Number(), 438);

  // Init empties the settings.
  Call("SetValue", {Variant::String("a"), Variant::String("1")});
  // Init is checked only through an effect that can be seen: a value set before it reads back
  // empty afterwards.
  Call("Init");
  EXPECT_EQ(Call("GetValue", {Variant::String("a")}).ToText(), "");
}

}  // namespace
}  // namespace nimbra
