/*
 * Per-field checks each map the field's text to its normal form or to empty, and CheckFieldOnLeave
 * picks one by control name, reads the form's text and writes the result back. The two combo boxes
 * are checked only when no list entry is selected, that is, for typed text.
 */
#include "gui/dialogs/field_checks.h"

#include <cmath>
#include <cstdint>

#include "gui/dialogs/form_controls.h"
#include "gui/dialogs/settings_form.h"
#include "platform/conversions.h"
#include "platform/text.h"

namespace nimbra {

std::string CheckFontSize(std::string_view text) {
  const std::string trimmed(TrimSpaces(text));
  if (trimmed.empty()) return {};
  // Flooring and then comparing with NumberText rejects fractions: "4.5" floors to 4, and "4"
  // differs from "4.5".
  const double n = std::floor(LeadingNumber(trimmed));
  if (n > 1000 || n < 0) return {};
  if (trimmed != NumberText(n)) return {};
  return trimmed;
}

std::string CheckOutlineWidth(std::string_view text) {
  // Blank text is returned as given, spaces included, unlike CheckFontSize, which empties it.
  if (TrimSpaces(text).empty()) return std::string(text);
  const std::string result = NumberText(std::fabs(LeadingNumber(text)));
  return result == "0" ? std::string() : result;
}

std::string CheckAdjustment(std::string_view text) {
  if (TrimSpaces(text).empty()) return std::string(text);
  const double value = LeadingNumber(text);
  if (value < -100 || value > 100 || value == 0) return {};
  return NumberText(value);
}

std::string CheckRotation(std::string_view text) {
  return NumberText(std::fmin(std::floor(LeadingNumber(text)), 360));
}

std::string NormalizeColor(std::string_view text) {
  const std::string trimmed(TrimSpaces(text));
  std::string_view entry = trimmed;
  if (entry.empty()) return {};
  if (entry.front() == '#') entry.remove_prefix(1);
  // Pads or cuts to six characters: "f" becomes "f00000" and "1234567" becomes "123456".
  const std::string digits = (std::string(entry) + "000000").substr(0, 6);
  // The leading 1 keeps the number's leading zeros, so its last six hex digits are the entry's.
  std::uint32_t number = 1;
  for (char c : digits) {
    if (!IsHexDigit(c)) break;
    number = number * 16 + static_cast<std::uint32_t>(HexDigitValue(c));
  }
  std::string hex;
  // For "00ff00" the number is 0x100ff00, seven digits; the first is dropped, leaving the six
  // entered. Because number starts at 1, hex is never empty.
  for (; number != 0; number /= 16) hex.insert(hex.begin(), HexDigit(number % 16));
  if (hex.size() > 6) hex.erase(0, hex.size() - 6);
  return "#" + hex;
}

void CheckFieldOnLeave(FormControls& form, std::string_view control) {
  auto replace = [&](std::string (*check)(std::string_view)) {
    form.SetText(control, check(form.Text(control)));
  };
  if (control == "txtWatermarkFontSize") {
    replace(CheckFontSize);
  } else if (control == "txtWatermarkOutlineWidth") {
    replace(CheckOutlineWidth);
  } else if (control == "txtWatermarkVerticalAdjustment" ||
             control == "txtWatermarkHorizontalAdjustment") {
    replace(CheckAdjustment);
  } else if (control == "txtWatermarkColor") {
    replace(NormalizeColor);
  } else if (control == "cbWatermarkRotation") {
    // A selected rotation entry is already valid; only typed text is checked.
    if (form.Selected(control) < 0) replace(CheckRotation);
  } else if (control == "cbZoom") {
    if (form.Selected(control) >= 0) return;
    const double value = LeadingNumber(form.Text(control));
    if (value > 0) {
      form.SetText(control, NumberText(value));
    } else {
      // A zero, negative or non-numeric zoom falls back to the default entry.
      LoadZoom(form, DefaultZoomValue());
    }
  }
}

}  // namespace nimbra
