// The options dialog's settings: loaded without the one-shot file, reset to the defaults, and
// written to the printer's settings file on OK.
#include <gtest/gtest.h>

#include "gui/dialogs/font_list.h"
#include "gui/dialogs/options_settings.h"
#include "gui/dialogs/settings_form.h"
#include "platform/files.h"
#include "settings/folders.h"
#include "settings/ini_file.h"
#include "settings/localisation.h"
#include "settings/log.h"
#include "settings/settings_keys.h"
#include "tests/dialogs/form_values_support.h"
#include "tests/support/env_guard.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

using test_support::ScopedEnv;
using test_support::ScratchFolder;

// Redirects the config, home, app folder, registry file and temp folder into the scratch folder
// before any Folders lookup. data_ is the data folder that holds the settings files.
class OptionsSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    env_.Set("XDG_CONFIG_HOME", scratch_ / "config");
    env_.Set("HOME", scratch_ / "home");
    env_.Set("NIMBRA_APP_FOLDER", scratch_ / "app");
    env_.Set("NIMBRA_REGISTRY", scratch_ / "registry.reg");
    env_.Set("TMPDIR", scratch_ / "tmp");
    MkDirRecurse(scratch_ / "app");
    MkDirRecurse(scratch_ / "tmp");
    log_.SetSessionId("test");
    data_ = folders_.DataFolder();
  }

  ScratchFolder scratch_{"dialogs-options"};
  ScopedEnv env_;
  std::string data_;
  // Found on first use, after SetUp set the environment.
  Folders folders_;
  // RunLog is built from folders_, so it must be declared after it, because members are
  // constructed in declaration order.
  RunLog log_{folders_};
  const Labels labels_{scratch_ / "app"};
};

// The printer's settings file holds values that differ from the defaults, and a run-once file also
// exists. Options loads the settings file only and leaves the run-once file in place. After a
// reset, the defaults are shown in the form and accepted, and every default key is then written
// with its default value.
TEST_F(OptionsSettingsTest, DefaultsThenOkWritesEveryDefaultKey) {
  WriteTextFile(data_ + "/settings@Nimbra_Creator.ini",
                "[PDF Printer]\r\noutput=/srv/x.pdf\r\nwatermarktext=Draft\r\nres=600\r\n"
                "statusfile=/srv/status.ini\r\n");
  WriteTextFile(data_ + "/runonce@Nimbra_Creator.ini", "[PDF Printer]\r\noutput=/once.pdf\r\n");

  OptionsSettings options(log_, folders_, "Nimbra_Creator");
  EXPECT_EQ(options.FileName(), data_ + "/settings@Nimbra_Creator.ini");
  EXPECT_EQ(options.Settings().Item("output"), "/srv/x.pdf");
  EXPECT_TRUE(PathExists(data_ + "/runonce@Nimbra_Creator.ini"));  // left for the next job

  // Uses the fontconfig fonts, so the form's font list has real entries.
  SettingsForm rules(labels_, DialogKind::kOptions, ReadTrueTypeFonts());
  test::FormValues form;
  // The lists are filled before SetConfig, so list settings have captions to select.
  rules.FillLists(form);
  rules.SetConfig(options.Settings(), form);
  // SetConfig runs a second time so the form shows the defaults rather than the loaded values,
  // since Accept reads the values back from the form.
  options.ResetToDefaults();
  rules.SetConfig(options.Settings(), form);
  options.Accept(form, rules);

  IniFile written;
  written.Load(data_ + "/settings@Nimbra_Creator.ini");
  const DictionaryPtr section = written.data()->Section("PDF Printer");
  ASSERT_TRUE(section);
  const DictionaryPtr defaults = DefaultSettings();
  for (const auto& entry : *defaults) {
    // The quality list always has an entry chosen; its first stands for the empty default.
    const std::string expected = entry.key == "target" ? "default" : entry.value.Text();
    EXPECT_EQ(section->Item(entry.key), expected) << entry.key;
    EXPECT_TRUE(section->Exists(entry.key)) << entry.key;
  }
  // Both show-settings keys are pinned by name to the words the option buttons store for the
  // defaults.
  EXPECT_EQ(section->Item("showsaveas"), "nofile");
  EXPECT_EQ(section->Item("showsettings"), "always");
}

// No settings file exists here, so Accept creates one at FileName.
TEST_F(OptionsSettingsTest, OkStoresWhatTheFormShows) {
  OptionsSettings options(log_, folders_, "Nimbra_Creator");
  SettingsForm rules(labels_, DialogKind::kOptions, {});
  test::FormValues form;
  rules.FillLists(form);
  rules.SetConfig(options.Settings(), form);
  form.SetText("txtWatermarkText", "Draft");
  // Macro member 3 is txtWatermarkText, so "<date>" is appended after "Draft".
  InsertMacro(form, 3, "<date>");
  // Option 1 of the show-settings buttons is stored as "never".
  form.SetOption("rbShowSettings", 1);
  options.Accept(form, rules);
  IniFile written;
  written.Load(options.FileName());
  EXPECT_EQ(written.data()->Section("PDF Printer")->Item("watermarktext"), "Draft<date>");
  EXPECT_EQ(written.data()->Section("PDF Printer")->Item("showsettings"), "never");
}

// Members 0 to 9 map to the ten text boxes in this order. A macro is appended to the existing
// text, and an empty macro from a cancelled picker leaves the text unchanged.
TEST(MacroButtons, AMacroGoesToTheEndOfItsTextBox) {
  test::FormValues form;
  const std::vector<std::string> targets{"txtPDFFileName", "txtAppendFileName",
                                         "txtSuperimposeFileName", "txtWatermarkText",
                                         "txtAuthor", "txtTitle", "txtSubject", "txtKeywords",
                                         "txtOwnerPassword", "txtUserPassword"};
  for (int member = 0; member < 10; ++member) {
    EXPECT_EQ(MacroTarget(member), targets[member]);
    form.SetText(targets[member], "a");
    InsertMacro(form, member, "<title>");
    EXPECT_EQ(form.Text(targets[member]), "a<title>");
    InsertMacro(form, member, "");  // cancelled picker
    EXPECT_EQ(form.Text(targets[member]), "a<title>");
  }
  // Any member outside 0 to 9 has no target.
  EXPECT_EQ(MacroTarget(10), "");
  EXPECT_EQ(MacroTarget(-1), "");
}

}  // namespace
}  // namespace nimbra
