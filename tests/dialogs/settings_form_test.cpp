// Loading the dialogs' controls from the settings and saving them back, rule by rule.
#include <gtest/gtest.h>

#include "gui/dialogs/settings_form.h"
#include "settings/localisation.h"
#include "settings/settings_keys.h"
#include "tests/dialogs/form_values_support.h"

namespace nimbra {
namespace {

// Marks a LoadCase whose selection is not checked. It must differ from -1, which the cases use as
// a real expectation: no entry chosen, typed text only.
constexpr int kAny = -2;

// Entries are file name, shown name and path. The cases refer to them by index: 0 is DejaVu Sans,
// 1 is Liberation Sans.
std::vector<FontEntry> TwoFonts() {
  return {{"DejaVuSans.ttf", "DejaVu Sans", "/fonts/DejaVuSans.ttf"},
          {"LiberationSans-Regular.ttf", "Liberation Sans", "/fonts/LiberationSans-Regular.ttf"}};
}

class SettingsFormTest : public testing::Test {
 protected:
  // The form of `kind` loaded from the defaults with `key` = `value`.
  test::FormValues Loaded(DialogKind kind, const std::string& key, const std::string& value) {
    // Each call builds a new SettingsForm and keeps it in rules_, so Saved must follow the Loaded
    // it belongs to. FillLists runs before SetConfig so the lists have entries to select.
    rules_ = std::make_unique<SettingsForm>(labels_, kind, TwoFonts());
    test::FormValues form;
    rules_->FillLists(form);
    // Only `key` differs from the defaults the form is loaded from.
    auto settings = DefaultSettings();
    settings->Set(key, value);
    rules_->SetConfig(*settings, form);
    return form;
  }
  // Saved through the rules that loaded the form.
  DictionaryPtr Saved(test::FormValues& form, const std::string& defaultFolder = "/out/") {
    // GetConfig writes into fresh defaults, so any key the form does not write reads back as its
    // default. `defaultFolder` matters only where an output name is joined to a folder.
    auto settings = DefaultSettings();
    rules_->GetConfig(form, *settings, defaultFolder);
    return settings;
  }
  const Labels labels_;  // no language file: the English captions
  // Shared between Loaded and Saved, and replaced by each Loaded.
  std::unique_ptr<SettingsForm> rules_;
};

// One row: the value loaded for `key`, and what control `control` must show for it.
struct LoadCase {
  const char* key;
  const char* value;
  const char* control;
  const char* text;  // nullptr: not checked
  int selected;      // kAny: not checked
};

class LoadRule : public SettingsFormTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(LoadRule, ShowsTheValue) {
  const LoadCase& c = GetParam();
  // Each case is checked in both dialogs, so a list rule that differs between them fails here.
  for (DialogKind kind : {DialogKind::kJobSettings, DialogKind::kOptions}) {
    test::FormValues form = Loaded(kind, c.key, c.value);
    if (c.text) {
      EXPECT_EQ(form.Text(c.control), c.text) << c.key << "=" << c.value;
    }
    if (c.selected != kAny) {
      EXPECT_EQ(form.Selected(c.control), c.selected) << c.key << "=" << c.value;
    }
  }
}

// Matching ignores case and surrounding spaces, as with " c2c " and "TOP". An empty or unknown
// value falls to an entry: rotation "" gives entry 0, layer "under" gives top, keylength "56"
// gives 128, target "poster" gives Default. A number shows as typed text with nothing selected
// (-1). An unreadable rotation shows "0" as text, while an unreadable zoom picks "Fit all". A font
// matches by its file name or its shown name.
INSTANTIATE_TEST_SUITE_P(
    Lists, LoadRule,
    testing::Values(
        LoadCase{"watermarkrotation", "45", "cbWatermarkRotation", "45", -1},
        LoadCase{"watermarkrotation", "C2C", "cbWatermarkRotation", nullptr, 0},
        LoadCase{"watermarkrotation", " c2c ", "cbWatermarkRotation", nullptr, 0},
        LoadCase{"watermarkrotation", "", "cbWatermarkRotation", nullptr, 0},
        LoadCase{"watermarkrotation", "-C2c", "cbWatermarkRotation", nullptr, 1},
        LoadCase{"watermarkrotation", "abc", "cbWatermarkRotation", "0", -1},
        LoadCase{"zoom", "150", "cbZoom", "150", -1},
        LoadCase{"zoom", "0", "cbZoom", "Fit all", 0},
        LoadCase{"zoom", "abc", "cbZoom", "Fit all", 0},
        LoadCase{"zoom", " FitWidth", "cbZoom", "Fit width", 1},
        LoadCase{"watermarkfontname", "LiberationSans-Regular.ttf", "cbWatermarkFontName",
                 "Liberation Sans", 1},
        LoadCase{"watermarkfontname", " liberation sans ", "cbWatermarkFontName",
                 "Liberation Sans", 1},
        LoadCase{"watermarklayer", "top", "cbWatermarkLayer", nullptr, 0},
        LoadCase{"watermarklayer", "Bottom ", "cbWatermarkLayer", nullptr, 1},
        LoadCase{"watermarklayer", "under", "cbWatermarkLayer", nullptr, 0},
        LoadCase{"mergeposition", "top", "cbAppendPosition", "Top", 1},
        LoadCase{"mergeposition", "TOP", "cbAppendPosition", "Top", 1},
        LoadCase{"mergeposition", "bottom", "cbAppendPosition", "Bottom", 0},
        LoadCase{"mergeposition", "", "cbAppendPosition", "Bottom", 0},
        LoadCase{"keylength", "40", "cbKeyLength", "40", 0},
        LoadCase{"keylength", "56", "cbKeyLength", "128", 1},
        LoadCase{"target", " Ebook", "cbQuality", "Ebook", 2},
        LoadCase{"target", "", "cbQuality", "Default", 0},
        LoadCase{"target", "poster", "cbQuality", "Default", 0},
        LoadCase{"watermarkverticalposition", "BOTTOM", "cbWatermarkVerticalPosition", "Bottom", 2},
        LoadCase{"watermarkhorizontalposition", "left", "cbWatermarkHorizontalPosition", "Left", 0},
        LoadCase{"watermarkhorizontalposition", "middle", "cbWatermarkHorizontalPosition", "Left", 0},
        LoadCase{"watermarkcolor", " #d9d9d9 ", "txtWatermarkColor", "#D9D9D9", kAny},
        LoadCase{"watermarkfontsize", " 45 ", "txtWatermarkFontSize", "45", kAny},
        LoadCase{"ownerpassword", " secret ", "txtOwnerPassword", "secret", kAny},
        LoadCase{"output", "  /out/a.pdf ", "txtPDFFileName", "/out/a.pdf", kAny}));

// Each stored number must load as the restriction check box, the print list index and the copy
// check box. Empty and "0" both load as unrestricted, with print at index 2 and copy checked.
TEST_F(SettingsFormTest, PermissionsLoadAsRestrictionPrintingAndCopying) {
  struct Case {
    const char* value;
    bool restricted;
    int print;
    bool copy;
  };
  for (const Case& c : {Case{"61632", true, 0, false}, Case{"61636", true, 1, false},
                        Case{"63684", true, 2, false}, Case{"63700", true, 2, true},
                        Case{"61648", true, 0, true}, Case{"", false, 2, true},
                        Case{"0", false, 2, true}}) {
    for (DialogKind kind : {DialogKind::kJobSettings, DialogKind::kOptions}) {
      test::FormValues form = Loaded(kind, "permissions", c.value);
      EXPECT_EQ(form.Checked("chkPermissions"), c.restricted) << c.value;
      EXPECT_EQ(form.Selected("cbPermissionsPrint"), c.print) << c.value;
      EXPECT_EQ(form.Checked("chkPermissionsCopy"), c.copy) << c.value;
    }
  }
}

// A restricted form saves a number built from the print and copy choices. An unrestricted one
// saves an empty value, whatever the other two controls show.
TEST_F(SettingsFormTest, PermissionsSaveAsTheirNumberOnlyWhenSet) {
  struct Case {
    bool restricted;
    int print;
    bool copy;
    const char* stored;
  };
  for (const Case& c : {Case{true, 2, true, "63700"}, Case{true, 0, false, "61632"},
                        Case{true, 1, true, "61652"}, Case{false, 2, true, ""}}) {
    // Loads unrestricted, then sets all three controls from the case before saving.
    test::FormValues form = Loaded(DialogKind::kJobSettings, "permissions", "");
    form.SetChecked("chkPermissions", c.restricted);
    form.Select("cbPermissionsPrint", c.print);
    form.SetChecked("chkPermissionsCopy", c.copy);
    EXPECT_EQ(Saved(form)->Item("permissions"), c.stored);
  }
}

TEST_F(SettingsFormTest, TypedAndChosenListValuesAreSaved) {
  struct Case {
    const char* control;
    const char* typed;  // nullptr: choose entry `entry`
    int entry;
    const char* key;
    const char* stored;
  };
  // Blank typed rotation saves "c2c", the first entry's value. A typed zoom of "0" saves empty, as
  // does a typed font name that is not in the list.
  for (const Case& c : {
           Case{"cbWatermarkRotation", "45", 0, "watermarkrotation", "45"},
           Case{"cbWatermarkRotation", "  ", 0, "watermarkrotation", "c2c"},
           Case{"cbWatermarkRotation", nullptr, 1, "watermarkrotation", "-c2c"},
           Case{"cbZoom", "150", 0, "zoom", "150"},
           Case{"cbZoom", "0", 0, "zoom", ""},
           Case{"cbZoom", nullptr, 1, "zoom", "fitwidth"},
           Case{"cbWatermarkLayer", nullptr, 1, "watermarklayer", "bottom"},
           Case{"cbWatermarkLayer", nullptr, 0, "watermarklayer", "top"},
           Case{"cbAppendPosition", nullptr, 1, "mergeposition", "top"},
           Case{"cbKeyLength", nullptr, 0, "keylength", "40"},
           Case{"cbQuality", nullptr, 4, "target", "prepress"},
           Case{"cbWatermarkFontName", nullptr, 0, "watermarkfontname", "DejaVuSans.ttf"},
           Case{"cbWatermarkFontName", "No Such Font", 0, "watermarkfontname", ""},
       }) {
    // Every case loads the same form; only the control under test is then changed.
    test::FormValues form = Loaded(DialogKind::kOptions, "zoom", "fitall");
    if (c.typed) {
      form.SetText(c.control, c.typed);
    } else {
      form.Select(c.control, c.entry);
    }
    EXPECT_EQ(Saved(form)->Item(c.key), c.stored) << c.control << " " << (c.typed ? c.typed : "");
  }
}

// Watermark text that is only blanks saves empty, but other text keeps its spaces. An empty
// outline width saves "0" and a negative one saves empty. An adjustment with "%" saves empty.
// Passwords, titles and file names lose outer spaces but keep inner ones.
TEST_F(SettingsFormTest, TextFieldsSaveByTheirRules) {
  struct Case {
    const char* control;
    const char* text;
    const char* key;
    const char* stored;
  };
  for (const Case& c : {
           Case{"txtWatermarkText", "  ", "watermarktext", ""},
           Case{"txtWatermarkText", " Draft ", "watermarktext", " Draft "},
           Case{"txtWatermarkFontSize", "", "watermarkfontsize", ""},
           Case{"txtWatermarkFontSize", "60", "watermarkfontsize", "60"},
           Case{"txtWatermarkOutlineWidth", "", "watermarkoutlinewidth", "0"},
           Case{"txtWatermarkOutlineWidth", "-1", "watermarkoutlinewidth", ""},
           Case{"txtWatermarkVerticalAdjustment", "-20", "watermarkverticaladjustment", "-20"},
           Case{"txtWatermarkVerticalAdjustment", "20%", "watermarkverticaladjustment", ""},
           Case{"txtWatermarkHorizontalAdjustment", "", "watermarkhorizontaladjustment", ""},
           Case{"txtWatermarkColor", " ", "watermarkcolor", ""},
           Case{"txtOwnerPassword", "  pass word ", "ownerpassword", "pass word"},
           Case{"txtTitle", " Report ", "title", "Report"},
           Case{"txtAppendFileName", " /in/a.pdf ", "mergefile", "/in/a.pdf"},
       }) {
    // The loaded title is irrelevant here. It only makes Loaded build the rules that Saved uses.
    test::FormValues form = Loaded(DialogKind::kJobSettings, "title", "");
    form.SetText(c.control, c.text);
    EXPECT_EQ(Saved(form)->Item(c.key), c.stored) << c.control << " \"" << c.text << "\"";
  }
}

TEST_F(SettingsFormTest, AFontChosenForAnotherNameKeepsThatName) {
  // "arial.ttf" is not in the list; the stamp draws it with the font in its place. Until the
  // person picks another font the setting keeps its own name.
  rules_ = std::make_unique<SettingsForm>(
      labels_, DialogKind::kOptions,
      std::vector<FontEntry>{{"Other.ttf", "Other", "/fonts/Other.ttf"},
                             {"Shown.ttf", "Shown", "/fonts/Shown.ttf"}});
  test::FormValues form;
  // Fills the list with Other and Shown. Loading "shown" then matches Shown's shown name without
  // regard to case.
  rules_->FillLists(form);
  auto settings = DefaultSettings();
  settings->Set("watermarkfontname", "shown");
  rules_->SetConfig(*settings, form);
  // Fatal, because the save checks below depend on entry 1 being chosen.
  ASSERT_EQ(form.Selected("cbWatermarkFontName"), 1);
  // While the selection still matches the loaded name, the setting's own text is written back
  // instead of the entry's file name.
  EXPECT_EQ(Saved(form)->Item("watermarkfontname"), "shown");
  form.Select("cbWatermarkFontName", 0);
  // Picking another entry replaces the name with that entry's file name.
  EXPECT_EQ(Saved(form)->Item("watermarkfontname"), "Other.ttf");

  // A machine without fonts to choose from keeps whatever the setting says.
  rules_ = std::make_unique<SettingsForm>(labels_, DialogKind::kOptions, std::vector<FontEntry>{});
  // `settings` still holds "shown" from above, and there is no entry it could match.
  test::FormValues bare;
  rules_->FillLists(bare);
  rules_->SetConfig(*settings, bare);
  EXPECT_EQ(Saved(bare)->Item("watermarkfontname"), "shown");
}

TEST_F(SettingsFormTest, ThePerJobDialogHasItsOwnOutputShowPdfAndDocumentRules) {
  // In the per-job dialog showpdf is a check box. "ask" shows checked and saves as "yes", since
  // there is no third state.
  test::FormValues form = Loaded(DialogKind::kJobSettings, "showpdf", "ask");
  EXPECT_TRUE(form.Checked("chkShowPDF"));
  EXPECT_EQ(Saved(form)->Item("showpdf"), "yes");
  // The value matches without regard to case; "NO" unchecks.
  form = Loaded(DialogKind::kJobSettings, "showpdf", "NO");
  EXPECT_FALSE(form.Checked("chkShowPDF"));
  EXPECT_EQ(Saved(form)->Item("showpdf"), "no");

  // Document properties show as stored here, trimmed in the options dialog; both save trimmed.
  form = Loaded(DialogKind::kJobSettings, "author", " Ann ");
  EXPECT_EQ(form.Text("txtAuthor"), " Ann ");
  EXPECT_EQ(Saved(form)->Item("author"), "Ann");
  form = Loaded(DialogKind::kOptions, "author", " Ann ");
  EXPECT_EQ(form.Text("txtAuthor"), "Ann");

  // The output name goes into the default folder with ".pdf"; the field keeps the trimmed text.
  form = Loaded(DialogKind::kJobSettings, "output", "/docs/old.pdf");
  form.SetText("txtPDFFileName", "  report ");
  EXPECT_EQ(Saved(form, "/docs/")->Item("output"), "/docs/report.pdf");
  EXPECT_EQ(form.Text("txtPDFFileName"), "report");
  // The options dialog stores the name as typed, macros included.
  form = Loaded(DialogKind::kOptions, "output", "<desktop>/<title>.pdf");
  EXPECT_EQ(form.Text("txtPDFFileName"), "<desktop>/<title>.pdf");
  form.SetText("txtPDFFileName", " <docname> ");
  // Saved trimmed, with no folder and no ".pdf" added.
  EXPECT_EQ(Saved(form)->Item("output"), "<docname>");
}

// Unknown words do not share one default. "maybe" leaves rememberlastfilename on, while "1" turns
// suppresserrors off, so only each key's own words are taken.
TEST_F(SettingsFormTest, OptionsDialogFlagsAndChoices) {
  struct Case {
    const char* key;
    const char* value;
    const char* control;
    int shown;  // check box: 0/1; option group: the position
    const char* stored;
  };
  for (const Case& c : {
           Case{"confirmoverwrite", " No", "chkConfirmOverwrite", 0, "no"},
           Case{"confirmoverwrite", "", "chkConfirmOverwrite", 1, "yes"},
           Case{"rememberlastfilename", "maybe", "chkRememberLastFileName", 1, "yes"},
           Case{"rememberlastfoldername", "no", "chkRememberLastFolderName", 0, "no"},
           Case{"suppresserrors", "YES", "chkSuppressErrors", 1, "yes"},
           Case{"suppresserrors", "1", "chkSuppressErrors", 0, "no"},
           Case{"usedefaultauthor", "yes", "chkUseDefaultAuthor", 1, "yes"},
           Case{"usedefaulttitle", "", "chkUseDefaultTitle", 0, "no"},
           Case{"openfolder", "yes", "chkOpenFolder", 1, "yes"},
           Case{"showpdf", "Yes", "optShowPDF", 1, "yes"},
           Case{"showpdf", "no", "optShowPDF", 2, "no"},
           Case{"showpdf", "", "optShowPDF", 0, "ask"},
           Case{"showsaveas", "nofile", "optShowDialog", 0, "nofile"},
           Case{"showsaveas", "sometimes", "optShowDialog", 0, "nofile"},
           Case{"showsaveas", "ALWAYS", "optShowDialog", 1, "always"},
           Case{"showsaveas", "never", "optShowDialog", 2, "never"},
           Case{"showsettings", "never", "rbShowSettings", 1, "never"},
           Case{"showsettings", "", "rbShowSettings", 0, "always"},
       }) {
    test::FormValues form = Loaded(DialogKind::kOptions, c.key, c.value);
    // Controls named with "opt" or "rb" are option groups read by position. The rest are check
    // boxes compared as 0 or 1.
    const bool option = std::string(c.control).starts_with("opt") ||
                        std::string(c.control).starts_with("rb");
    EXPECT_EQ(option ? form.Option(c.control) : int(form.Checked(c.control)), c.shown)
        << c.key << "=" << c.value;
    EXPECT_EQ(Saved(form)->Item(c.key), c.stored) << c.key << "=" << c.value;
  }
}

TEST_F(SettingsFormTest, DefaultsSurviveALoadAndSave) {
  // Every key a control shows comes back as its default, except the quality list, which
  // always has an entry chosen and stores "default" for the empty default.
  for (DialogKind kind : {DialogKind::kJobSettings, DialogKind::kOptions}) {
    rules_ = std::make_unique<SettingsForm>(labels_, kind, TwoFonts());
    test::FormValues form;
    rules_->FillLists(form);
    auto defaults = DefaultSettings();
    // Uses a font file name that is in TwoFonts, so the font list loads with a selection that
    // saves back unchanged.
    defaults->Set("watermarkfontname", "DejaVuSans.ttf");
    rules_->SetConfig(*defaults, form);
    // Saving into a copy of the defaults means keys no control writes compare equal as they are.
    // Only keys the form writes can differ.
    auto saved = defaults->Clone();
    rules_->GetConfig(form, *saved, "/out/");
    for (const auto& entry : *defaults) {
      std::string expected = entry.value.Text();
      // The quality list always has an entry chosen, and its first entry stores "default".
      if (entry.key == "target") expected = "default";
      // The per-job check box has no "ask", so the default saves as "yes", as in the per-job
      // showpdf test above.
      if (entry.key == "showpdf" && kind == DialogKind::kJobSettings) expected = "yes";
      EXPECT_EQ(saved->Item(entry.key), expected) << entry.key;
    }
  }
}

}  // namespace
}  // namespace nimbra
