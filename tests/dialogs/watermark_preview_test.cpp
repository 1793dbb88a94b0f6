// Where the preview marker stands for each placement of the watermark.
#include <gtest/gtest.h>

#include "gui/dialogs/watermark_preview.h"

namespace nimbra {
namespace {

TEST(WatermarkPreview, TheMarkerFollowsPositionAndAdjustment) {
  // Paper 200 x 300, marker 40 x 20.
  const PreviewGeometry g{200, 300, 40, 20};
  struct Case {
    const char* vertical;
    const char* horizontal;
    const char* verticalAdjustment;
    const char* horizontalAdjustment;
    MarkerPlacement expected;
  };
  for (const Case& c : {
           Case{"center", "center", "", "", {80, 140}},
           Case{"top", "left", "", "", {0, 0}},
           Case{"bottom", "right", "", "", {160, 280}},
           // Positive adjustments move away from the edge, down or right from the centre.
           Case{"top", "left", "10", "10", {20, 30}},
           Case{"bottom", "right", "10", "10", {140, 250}},
           Case{"center", "center", "10", "-10", {60, 170}},
           // Adjustments that fail their field check count as none.
           Case{"top", "left", "150", "0", {0, 0}},
           Case{"top", "left", "abc", "-101", {0, 0}},
           // An unknown position is the centre.
           Case{"middle", "", "", "", {80, 140}},
       }) {
    EXPECT_EQ(PreviewMarkerPlacement(c.vertical, c.horizontal, c.verticalAdjustment,
                                     c.horizontalAdjustment, g),
              c.expected)
        << c.vertical << "/" << c.horizontal << " " << c.verticalAdjustment << "/"
        << c.horizontalAdjustment;
  }
}

TEST(WatermarkPreview, AnEmptyColourShowsTheDefault) {
  EXPECT_EQ(PreviewColor(""), "#D9D9D9");
  EXPECT_EQ(PreviewColor("f"), "#F00000");
}

}  // namespace
}  // namespace nimbra
