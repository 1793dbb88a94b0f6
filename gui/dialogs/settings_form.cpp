/*
 * Moves values between a settings dictionary and the controls of the two settings dialogs.
 * SetConfig loads every control and GetConfig writes every control back; for the per-job dialog
 * both stop after the shared controls and leave the options-only keys alone. Keyed lists are
 * mapped to their setting keys by walking the dictionary that supplies the entries, so an item's
 * index is its entry's position. FillLists must run before SetConfig, because each loader returns
 * early when a list has too few items. SetConfig records the loaded font, which GetConfig consults
 * to tell whether it changed.
 */
#include "gui/dialogs/settings_form.h"

#include <utility>

#include "gui/dialogs/fixed_lists.h"
#include "gui/dialogs/form_controls.h"
#include "gui/dialogs/output_name.h"
#include "gui/dialogs/permissions.h"
#include "platform/conversions.h"
#include "platform/text.h"
#include "settings/settings_keys.h"

namespace nimbra {
namespace {


// A keyword setting as the rules compare it.
std::string Keyword(const Dictionary& settings, std::string_view key) {
  return KeywordSetting(settings, key, FlagTrim::kYes);
}

std::string YesNo(bool on) { return on ? "yes" : "no"; }

// The number a leading numeric prefix denotes, as the settings write numbers.
std::string Number(std::string_view text) { return NumberText(LeadingNumber(text)); }

// Position of `key` in a keyed list, -1 when absent.
int KeyPosition(const Dictionary& list, std::string_view key) {
  // Counts entries in iteration order and returns the index of the first key equal to `key`. That
  // index is used directly as a list item index, so the third entry selects item 2.
  int i = 0;
  for (const auto& entry : list) {
    if (entry.key == key) return i;
    ++i;
  }
  return -1;
}

std::string KeyAt(const Dictionary& list, int position) {
  // -1, the value for no selection, and positions past the end both give an empty key.
  if (position < 0) return {};
  int i = 0;
  for (const auto& entry : list) {
    if (i++ == position) return entry.key;
  }
  return {};
}

// First entry, then the entry whose key is the lower-cased trimmed value.
void LoadKeyed(FormControls& form, std::string_view control, const Dictionary& list,
               const Dictionary& settings, std::string_view key) {
  // A list that has not been filled is left without any selection.
  if (form.ItemCount(control) == 0) return;
  // The first entry is the fallback for a missing or unknown value.
  form.Select(control, 0);
  const int position = KeyPosition(list, Keyword(settings, key));
  // The position is also checked against the item count, in case the control holds fewer items
  // than the dictionary has entries.
  if (position >= 0 && position < form.ItemCount(control)) form.Select(control, position);
}

void LoadRotation(FormControls& form, const Dictionary& settings) {
  constexpr std::string_view control = "cbWatermarkRotation";
  // The rule needs the two fixed entries at items 0 and 1.
  if (form.ItemCount(control) < 2) return;
  const std::string value = Keyword(settings, "watermarkrotation");
  // Empty counts as "c2c", the first entry. Any value other than the two keywords is shown as
  // typed text normalised by Number, not as a list entry.
  if (value == "c2c" || value.empty()) {
    form.Select(control, 0);
  } else if (value == "-c2c") {
    form.Select(control, 1);
  } else {
    form.SetText(control, Number(value));
  }
}

std::string SaveRotation(const Labels& labels, const FormControls& form) {
  const std::string text = form.Text("cbWatermarkRotation");
  const std::vector<std::string> captions = RotationCaptions(labels);
  // The reverse of LoadRotation: a blank field or the first caption gives "c2c", and the second
  // caption gives "-c2c". Captions are compared untrimmed, so a caption with an extra blank is
  // parsed as a number instead.
  if (TrimSpaces(text).empty() || text == captions[0]) return "c2c";
  if (text == captions[1]) return "-c2c";
  return Number(text);
}

std::string SaveZoom(const Labels& labels, const FormControls& form) {
  const int selected = form.Selected("cbZoom");
  // A selected entry wins and is stored by its key; only free text is parsed as a number.
  if (selected >= 0) return KeyAt(*ZoomList(labels), selected);
  const std::string value = Number(form.Text("cbZoom"));
  // A typed value whose number text is "0" is stored empty. This matches LoadZoom, which shows any
  // value not above 0 as the first entry.
  return value == "0" ? std::string() : value;
}

void LoadPermissions(FormControls& form, const Dictionary& settings) {
  const PermissionChoice choice = ReadPermissions(settings.Item("permissions"));
  form.SetChecked("chkPermissions", choice.restricted);
  // The print list holds three choices. The enumerator's integer value is used as the item index,
  // while SavePermissions reads index 1 back as low quality and index 2 as high quality.
  if (form.ItemCount("cbPermissionsPrint") >= 3) {
    form.Select("cbPermissionsPrint", static_cast<int>(choice.print));
  }
  form.SetChecked("chkPermissionsCopy", choice.copy);
}

std::string SavePermissions(const FormControls& form) {
  PermissionChoice choice;
  choice.restricted = form.Checked("chkPermissions");
  const int print = form.Selected("cbPermissionsPrint");
  // Index 0, no selection (-1) and any other index all mean printing is not allowed.
  choice.print = print == 1   ? PrintPermission::kLowQuality
                 : print == 2 ? PrintPermission::kHighQuality
                              : PrintPermission::kNotAllowed;
  choice.copy = form.Checked("chkPermissionsCopy");
  return PermissionsValue(choice);
}

}  // namespace

std::string DefaultZoomValue() { return DefaultSetting("zoom"); }

void LoadZoom(FormControls& form, std::string_view value) {
  constexpr std::string_view control = "cbZoom";
  // Needs the first entry and the fit-width entry at items 0 and 1.
  if (form.ItemCount(control) < 2) return;
  const double number = LeadingNumber(value);
  // The keyword is tested before the number, trimmed and case-insensitively, so " FitWidth"
  // selects item 1. "150" is shown as a typed number, while "0" or "-5" select item 0.
  if (AsciiLowerCase(TrimSpaces(value)) == "fitwidth") {
    form.Select(control, 1);
  } else if (number > 0) {
    form.SetText(control, NumberText(number));
  } else {
    form.Select(control, 0);
  }
}

SettingsForm::SettingsForm(const Labels& labels, DialogKind kind, std::vector<FontEntry> fonts)
    : labels_(labels), kind_(kind), fonts_(std::move(fonts)) {}

// Forwards this form's fonts to the free FillLists; call it before SetConfig.
void SettingsForm::FillLists(FormControls& form) const { nimbra::FillLists(labels_, form, fonts_); }

void SettingsForm::SetConfig(const Dictionary& settings, FormControls& form) {
  const bool job = kind_ == DialogKind::kJobSettings;
  form.SetText("txtPDFFileName", TrimSpaces(settings.Item("output")));
  LoadKeyed(form, "cbQuality", *QualityList(labels_), settings, "target");
  // The per-job dialog reads the flag without trimming; the options dialog reads it with
  // FlagTrim::kYes.
  form.SetChecked("chkOpenFolder", job ? IsYes(settings.Item("openfolder"))
                                       : IsYes(settings.Item("openfolder"), FlagTrim::kYes));
  // Each name gives both the key, lower-cased to "author", and the control, "txtAuthor". The
  // per-job dialog keeps the stored text untrimmed.
  for (const char* name : {"Author", "Title", "Subject", "Keywords"}) {
    const std::string value = settings.Item(AsciiLowerCase(name));
    form.SetText(std::string("txt") + name, job ? value : TrimSpaces(value));
  }

  form.SetText("txtWatermarkText", TrimSpaces(settings.Item("watermarktext")));
  // The raw value is kept for GetConfig, which writes it back unchanged while the matching entry
  // stays chosen.
  loadedFontValue_ = settings.Item("watermarkfontname");
  loadedFontEntry_ = -1;
  // The first font is the fallback. A value with no entry, or an entry beyond the list's items,
  // leaves item 0 selected and loadedFontEntry_ at -1. GetConfig then stores the file of whatever
  // font is shown.
  if (form.ItemCount("cbWatermarkFontName") > 0) {
    form.Select("cbWatermarkFontName", 0);
    loadedFontEntry_ = FindFontEntry(fonts_, loadedFontValue_);
    if (loadedFontEntry_ >= 0 && loadedFontEntry_ < form.ItemCount("cbWatermarkFontName")) {
      form.Select("cbWatermarkFontName", loadedFontEntry_);
    } else {
      loadedFontEntry_ = -1;
    }
  }
  form.SetText("txtWatermarkFontSize", TrimSpaces(settings.Item("watermarkfontsize")));
  LoadRotation(form, settings);
  // Colours are shown upper-cased, but GetConfig stores the field as typed.
  form.SetText("txtWatermarkColor", AsciiUpperCase(TrimSpaces(settings.Item("watermarkcolor"))));
  form.SetText("txtWatermarkOutlineWidth", TrimSpaces(settings.Item("watermarkoutlinewidth")));
  if (form.ItemCount("cbWatermarkLayer") >= 2) {
    // Only "bottom" selects item 1; anything else, including a missing value, shows top.
    form.Select("cbWatermarkLayer", Keyword(settings, "watermarklayer") == "bottom" ? 1 : 0);
  }
  LoadKeyed(form, "cbWatermarkVerticalPosition", *VerticalPositionList(labels_), settings,
            "watermarkverticalposition");
  LoadKeyed(form, "cbWatermarkHorizontalPosition", *HorizontalPositionList(labels_), settings,
            "watermarkhorizontalposition");
  form.SetText("txtWatermarkVerticalAdjustment", TrimSpaces(settings.Item("watermarkverticaladjustment")));
  form.SetText("txtWatermarkHorizontalAdjustment",
               TrimSpaces(settings.Item("watermarkhorizontaladjustment")));

  form.SetText("txtAppendFileName", TrimSpaces(settings.Item("mergefile")));
  if (form.ItemCount("cbAppendPosition") >= 2) {
    // Only "top" selects item 1; item 0 is saved back as "bottom".
    form.Select("cbAppendPosition", Keyword(settings, "mergeposition") == "top" ? 1 : 0);
  }
  form.SetText("txtSuperimposeFileName", TrimSpaces(settings.Item("superimpose")));

  form.SetText("txtOwnerPassword", TrimSpaces(settings.Item("ownerpassword")));
  form.SetText("txtUserPassword", TrimSpaces(settings.Item("userpassword")));
  if (form.ItemCount("cbKeyLength") >= 2) {
    // Only exactly "40" selects item 0. Anything else, including a missing value, shows item 1,
    // which is saved as "128".
    form.Select("cbKeyLength", TrimSpaces(settings.Item("keylength")) == "40" ? 0 : 1);
  }
  LoadPermissions(form, settings);
  // The zoom text goes to LoadZoom untrimmed; LoadZoom trims it only for the keyword test.
  LoadZoom(form, settings.Item("zoom"));

  if (job) {
    // IsNotNo leaves the box checked for any value other than a no. The options-only keys below
    // are not shown in this dialog.
    form.SetChecked("chkShowPDF", IsNotNo(settings.Item("showpdf")));
    return;
  }
  // These three boxes default to on: only an explicit "no" clears them.
  form.SetChecked("chkConfirmOverwrite", Keyword(settings, "confirmoverwrite") != "no");
  form.SetChecked("chkRememberLastFileName", Keyword(settings, "rememberlastfilename") != "no");
  form.SetChecked("chkRememberLastFolderName",
                  Keyword(settings, "rememberlastfoldername") != "no");
  // These three boxes default to off: only "yes" checks them.
  form.SetChecked("chkSuppressErrors", Keyword(settings, "suppresserrors") == "yes");
  form.SetChecked("chkUseDefaultAuthor", Keyword(settings, "usedefaultauthor") == "yes");
  form.SetChecked("chkUseDefaultTitle", Keyword(settings, "usedefaulttitle") == "yes");
  const std::string showPdf = Keyword(settings, "showpdf");
  // Option indices match the arrays in GetConfig. For showpdf, yes is 1, no is 2 and anything else
  // is 0 ("ask"). For showsaveas, always is 1, never is 2 and anything else is 0 ("nofile").
  form.SetOption("optShowPDF", showPdf == "yes" ? 1 : showPdf == "no" ? 2 : 0);
  const std::string showSaveAs = Keyword(settings, "showsaveas");
  form.SetOption("optShowDialog", showSaveAs == "always" ? 1 : showSaveAs == "never" ? 2 : 0);
  form.SetOption("rbShowSettings", Keyword(settings, "showsettings") == "never" ? 1 : 0);
}

void SettingsForm::GetConfig(FormControls& form, Dictionary& settings,
                             std::string_view defaultFolder) const {
  const bool job = kind_ == DialogKind::kJobSettings;
  if (job) {
    // The trimmed text is written back to the field, while the setting receives the name completed
    // by OutputNameForSave.
    const std::string typed(TrimSpaces(form.Text("txtPDFFileName")));
    form.SetText("txtPDFFileName", typed);
    settings.Set("output", OutputNameForSave(typed, defaultFolder));
  } else {
    settings.Set("output", std::string(TrimSpaces(form.Text("txtPDFFileName"))));
  }
  // With no selection, KeyAt gives an empty key, so an empty target is stored.
  settings.Set("target", KeyAt(*QualityList(labels_), form.Selected("cbQuality")));
  // The per-job dialog stores showpdf from its check box as yes/no; the options dialog writes
  // ask/yes/no further down.
  if (job) settings.Set("showpdf", YesNo(form.Checked("chkShowPDF")));
  settings.Set("openfolder", YesNo(form.Checked("chkOpenFolder")));
  for (const char* name : {"Author", "Title", "Subject", "Keywords"}) {
    settings.Set(AsciiLowerCase(name), std::string(TrimSpaces(form.Text(std::string("txt") + name))));
  }

  const std::string watermarkText = form.Text("txtWatermarkText");
  // Whitespace-only text is stored empty; any other text is stored as typed, outer blanks
  // included.
  settings.Set("watermarktext", TrimSpaces(watermarkText).empty() ? std::string() : watermarkText);
  const std::string shownFont = form.Text("cbWatermarkFontName");
  // Without any font to choose from, the setting cannot have been changed.
  const bool fontUnchanged = fonts_.empty() ||
                             (loadedFontEntry_ >= 0 &&
                              loadedFontEntry_ < static_cast<int>(fonts_.size()) &&
                              fonts_[loadedFontEntry_].displayName == shownFont);
  settings.Set("watermarkfontname",
               fontUnchanged ? loadedFontValue_ : FontFileForDisplayName(fonts_, shownFont));
  const std::string fontSize = form.Text("txtWatermarkFontSize");
  // Only a completely empty field is stored empty; anything else goes through Number.
  settings.Set("watermarkfontsize", fontSize.empty() ? std::string() : Number(fontSize));
  settings.Set("watermarkrotation", SaveRotation(labels_, form));
  const std::string color = form.Text("txtWatermarkColor");
  settings.Set("watermarkcolor", TrimSpaces(color).empty() ? std::string() : color);
  const double outline = LeadingNumber(form.Text("txtWatermarkOutlineWidth"));
  // A negative width is stored empty; zero and above are stored as number text.
  settings.Set("watermarkoutlinewidth", outline >= 0 ? NumberText(outline) : std::string());
  const int layer = form.Selected("cbWatermarkLayer");
  // No selection (-1) stores an empty layer.
  settings.Set("watermarklayer", layer == 0 ? "top" : layer == 1 ? "bottom" : "");
  settings.Set("watermarkverticalposition",
               KeyAt(*VerticalPositionList(labels_), form.Selected("cbWatermarkVerticalPosition")));
  settings.Set(
      "watermarkhorizontalposition",
      KeyAt(*HorizontalPositionList(labels_), form.Selected("cbWatermarkHorizontalPosition")));
  for (const auto& [control, key] :
       {std::pair{"txtWatermarkVerticalAdjustment", "watermarkverticaladjustment"},
        std::pair{"txtWatermarkHorizontalAdjustment", "watermarkhorizontaladjustment"}}) {
    const std::string text = form.Text(control);
    // A text is kept only when Number would reproduce it exactly. Any text that Number would
    // rewrite is stored empty rather than corrected.
    const std::string number = Number(text);
    settings.Set(key, number == text ? number : std::string());
  }

  settings.Set("mergefile", std::string(TrimSpaces(form.Text("txtAppendFileName"))));
  // Item 1 stores "top"; item 0 and no selection both store "bottom".
  settings.Set("mergeposition", form.Selected("cbAppendPosition") == 1 ? "top" : "bottom");
  settings.Set("superimpose", std::string(TrimSpaces(form.Text("txtSuperimposeFileName"))));
  settings.Set("ownerpassword", std::string(TrimSpaces(form.Text("txtOwnerPassword"))));
  settings.Set("userpassword", std::string(TrimSpaces(form.Text("txtUserPassword"))));
  // Item 0 stores "40"; any other selection, or none, stores "128".
  settings.Set("keylength", form.Selected("cbKeyLength") == 0 ? "40" : "128");
  settings.Set("permissions", SavePermissions(form));
  settings.Set("zoom", SaveZoom(labels_, form));

  // The per-job dialog leaves the options-only keys in `settings` untouched.
  if (job) return;
  settings.Set("confirmoverwrite", YesNo(form.Checked("chkConfirmOverwrite")));
  settings.Set("rememberlastfilename", YesNo(form.Checked("chkRememberLastFileName")));
  settings.Set("rememberlastfoldername", YesNo(form.Checked("chkRememberLastFolderName")));
  settings.Set("suppresserrors", YesNo(form.Checked("chkSuppressErrors")));
  settings.Set("usedefaultauthor", YesNo(form.Checked("chkUseDefaultAuthor")));
  settings.Set("usedefaulttitle", YesNo(form.Checked("chkUseDefaultTitle")));
  static constexpr const char* kShowPdf[] = {"ask", "yes", "no"};
  static constexpr const char* kShowSaveAs[] = {"nofile", "always", "never"};
  const int showPdf = form.Option("optShowPDF");
  // Indices outside 0..2, such as -1 when no option is chosen, fall back to index 0: "ask" here
  // and "nofile" below.
  settings.Set("showpdf", kShowPdf[showPdf >= 0 && showPdf < 3 ? showPdf : 0]);
  const int showSaveAs = form.Option("optShowDialog");
  settings.Set("showsaveas", kShowSaveAs[showSaveAs >= 0 && showSaveAs < 3 ? showSaveAs : 0]);
  // Option 1 stores "never" and anything else stores "always"; SetConfig maps only "never" to 1.
  settings.Set("showsettings", form.Option("rbShowSettings") == 1 ? "never" : "always");
}

}  // namespace nimbra
