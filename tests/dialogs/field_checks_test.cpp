// The checks run on leaving a field: each entry is normalised or emptied, never reported.
#include "gui/dialogs/field_checks.h"

#include <gtest/gtest.h>

#include "gui/dialogs/settings_form.h"
#include "tests/dialogs/form_values_support.h"

namespace nimbra {
namespace {

// One table row holds the check under test, the text typed and what the field should hold after
// leaving it. The name only labels the failure output.
struct CheckCase {
  const char* name;
  // Each check returns the replacement text for the field, and an empty result empties the field.
  std::string (*check)(std::string_view);
  const char* entry;
  const char* result;
};

// A value-parameterised fixture, so each CheckCase runs and is reported as a test of its own.
class FieldCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(FieldCheck, NormalisesOrEmptiesTheEntry) {
  const CheckCase& c = GetParam();
  EXPECT_EQ(c.check(c.entry), c.result) << c.name << " of \"" << c.entry << "\"";
}

// By example: blanks around a font size are trimmed, but "045" is refused as not plain. Outline
// widths and adjustments read a leading number and drop the rest, so "1.50mm" becomes 1.5 and
// "12.50%" becomes 12.5. Rotation rounds toward negative infinity ("-30.5" becomes -31) and turns
// text into "0" rather than emptying it. A short colour such as "f" is padded with zeros on the
// right, and a long one is cut to six digits.
INSTANTIATE_TEST_SUITE_P(
    Rules, FieldCheck,
    testing::Values(
        // Font size: only a plain whole number from 0 to 1000 stays.
        CheckCase{"font size", CheckFontSize, "45", "45"},
        CheckCase{"font size", CheckFontSize, " 45 ", "45"},
        CheckCase{"font size", CheckFontSize, "045", ""},
        CheckCase{"font size", CheckFontSize, "1001", ""},
        CheckCase{"font size", CheckFontSize, "1000", "1000"},
        CheckCase{"font size", CheckFontSize, "12pt", ""},
        CheckCase{"font size", CheckFontSize, "4.5", ""},
        CheckCase{"font size", CheckFontSize, "-5", ""},
        CheckCase{"font size", CheckFontSize, "0", "0"},
        CheckCase{"font size", CheckFontSize, "", ""},
        // Outline width: the size of the number; 0 empties.
        CheckCase{"outline", CheckOutlineWidth, "2", "2"},
        CheckCase{"outline", CheckOutlineWidth, "-3", "3"},
        CheckCase{"outline", CheckOutlineWidth, "1.50mm", "1.5"},
        CheckCase{"outline", CheckOutlineWidth, "0", ""},
        CheckCase{"outline", CheckOutlineWidth, "abc", ""},
        CheckCase{"outline", CheckOutlineWidth, "", ""},
        // Adjustments: -100..100 without 0.
        CheckCase{"adjustment", CheckAdjustment, "0", ""},
        CheckCase{"adjustment", CheckAdjustment, "150", ""},
        CheckCase{"adjustment", CheckAdjustment, "-20", "-20"},
        CheckCase{"adjustment", CheckAdjustment, "100", "100"},
        CheckCase{"adjustment", CheckAdjustment, "-100.5", ""},
        CheckCase{"adjustment", CheckAdjustment, "12.50%", "12.5"},
        CheckCase{"adjustment", CheckAdjustment, "", ""},
        // Typed rotation: rounded down, at most 360.
        CheckCase{"rotation", CheckRotation, "45", "45"},
        CheckCase{"rotation", CheckRotation, "45.7", "45"},
        CheckCase{"rotation", CheckRotation, "400", "360"},
        CheckCase{"rotation", CheckRotation, "-30.5", "-31"},
        CheckCase{"rotation", CheckRotation, "abc", "0"},
        // Colour: "#" and six upper-case hex digits.
        CheckCase{"colour", NormalizeColor, "#d9d9d9", "#D9D9D9"},
        CheckCase{"colour", NormalizeColor, "00ff00", "#00FF00"},
        CheckCase{"colour", NormalizeColor, "f", "#F00000"},
        CheckCase{"colour", NormalizeColor, "12G456", "#112"},
        CheckCase{"colour", NormalizeColor, "#1234567", "#123456"},
        CheckCase{"colour", NormalizeColor, "#", "#000000"},
        CheckCase{"colour", NormalizeColor, "   ", ""}));

// Gives the form the zoom and watermark-rotation lists with their captions; the first zoom entry,
// "Fit all", is the fallback for rejected zoom text.
class LeavingAList : public testing::Test {
 protected:
  void SetUp() override {
    // SetItems clears text and selection, so every test starts with nothing chosen in either list.
    form_.SetItems("cbZoom", {"Fit all", "Fit width"});
    form_.SetItems("cbWatermarkRotation", {"Lower left corner to Upper right corner",
                                           "Upper left corner to Lower right corner"});
  }
  test::FormValues form_;
};

// Typed zoom text above zero is kept as a number with no entry selected, and "75.5%" loses its
// percent sign. Zero, negative or non-numeric text is replaced by entry 0, "Fit all", with that
// entry selected.
TEST_F(LeavingAList, TypedZoomKeepsAPositiveNumberElseGoesBackToFitAll) {
  struct Case {
    const char* typed;
    const char* text;
    int selected;
  };
  for (const Case& c : {Case{"150", "150", -1}, Case{"75.5%", "75.5", -1},
                        Case{"0", "Fit all", 0}, Case{"abc", "Fit all", 0},
                        Case{"-20", "Fit all", 0}}) {
    // SetText selects an entry only when the text equals a caption, so typed numbers leave the
    // selection at -1.
    form_.SetText("cbZoom", c.typed);
    CheckFieldOnLeave(form_, "cbZoom");
    EXPECT_EQ(form_.Text("cbZoom"), c.text) << c.typed;
    EXPECT_EQ(form_.Selected("cbZoom"), c.selected) << c.typed;
  }
}

// Picking an entry sets its caption as the text, and leaving the list does not change it. Text
// typed into the rotation list still goes through the rotation check, so 725 is capped at 360.
TEST_F(LeavingAList, ChosenEntriesAreLeftAlone) {
  form_.Select("cbZoom", 1);
  CheckFieldOnLeave(form_, "cbZoom");
  EXPECT_EQ(form_.Text("cbZoom"), "Fit width");
  form_.Select("cbWatermarkRotation", 1);
  CheckFieldOnLeave(form_, "cbWatermarkRotation");
  EXPECT_EQ(form_.Selected("cbWatermarkRotation"), 1);
  form_.SetText("cbWatermarkRotation", "725");
  CheckFieldOnLeave(form_, "cbWatermarkRotation");
  EXPECT_EQ(form_.Text("cbWatermarkRotation"), "360");
}

// CheckFieldOnLeave picks the check from the control's name. Font size refuses "045", the colour
// "f" is padded, a vertical adjustment of 150 is out of range, and the outline width -2 keeps only
// its size.
TEST_F(LeavingAList, TextFieldsAreCheckedByTheirName) {
  form_.SetText("txtWatermarkFontSize", "045");
  form_.SetText("txtWatermarkColor", "f");
  form_.SetText("txtWatermarkVerticalAdjustment", "150");
  form_.SetText("txtWatermarkHorizontalAdjustment", "-20");
  form_.SetText("txtWatermarkOutlineWidth", "-2");
  form_.SetText("txtWatermarkText", " 045 ");
  for (const char* control : {"txtWatermarkFontSize", "txtWatermarkColor",
                              "txtWatermarkVerticalAdjustment", "txtWatermarkHorizontalAdjustment",
                              "txtWatermarkOutlineWidth", "txtWatermarkText"}) {
    CheckFieldOnLeave(form_, control);
  }
  EXPECT_EQ(form_.Text("txtWatermarkFontSize"), "");
  EXPECT_EQ(form_.Text("txtWatermarkColor"), "#F00000");
  EXPECT_EQ(form_.Text("txtWatermarkVerticalAdjustment"), "");
  EXPECT_EQ(form_.Text("txtWatermarkHorizontalAdjustment"), "-20");
  EXPECT_EQ(form_.Text("txtWatermarkOutlineWidth"), "2");
  EXPECT_EQ(form_.Text("txtWatermarkText"), " 045 ");  // no check of its own
}

}  // namespace
}  // namespace nimbra
