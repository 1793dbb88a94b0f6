#pragma once
// The checks a settings dialog runs when the person leaves a field. They never complain: an
// entry is put into its normal form or emptied (an empty field falls back to the setting's
// default when the job runs). Numbers are written as the settings write them (NumberText).
#include <string>
#include <string_view>

namespace nimbra {

class FormControls;

// Watermark font size: trimmed; emptied unless it is a whole number from 0 to 1000 written
// plainly ("45" stays; "045", "12pt", "4.5" and "1001" are emptied).
std::string CheckFontSize(std::string_view text);
// Outline width: the size of the leading number ("-3" -> "3", "1.50" -> "1.5"); 0 empties it.
std::string CheckOutlineWidth(std::string_view text);
// Vertical or horizontal adjustment in percent: the leading number; 0 and values outside
// -100..100 empty it.
std::string CheckAdjustment(std::string_view text);
// Typed rotation: the leading number rounded down, at most 360 ("45.7" -> "45", "abc" -> "0").
std::string CheckRotation(std::string_view text);

// Colour text "#RRGGBB" in upper case. Short entries are padded with zeros on the right
// ("f" -> "#F00000"); the hex digits are read up to the first other character, behind a
// leading 1 that keeps leading zeros, and the last six digits of that number are kept (so
// "12G456" -> "#112"). Blank stays empty.
std::string NormalizeColor(std::string_view text);

// Runs the check of `control` on the form (txtWatermarkFontSize, txtWatermarkOutlineWidth,
// txtWatermarkVerticalAdjustment, txtWatermarkHorizontalAdjustment, txtWatermarkColor; and for
// typed text in cbWatermarkRotation and cbZoom, a zoom that is not above 0 going back to the
// default "fit all" entry). Other controls are left alone.
void CheckFieldOnLeave(FormControls& form, std::string_view control);

}  // namespace nimbra
