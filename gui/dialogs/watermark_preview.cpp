/*
 * Places the preview marker on the paper from the stored position keys and the adjustment field
 * texts. Place computes each axis separately, using the adjustment as a fraction of the paper.
 */
#include "gui/dialogs/watermark_preview.h"

#include "gui/dialogs/field_checks.h"
#include "platform/conversions.h"
#include "settings/settings_keys.h"

namespace nimbra {
namespace {

// Offset along one axis: `low` / `high` are the keys of the near and far edge.
double Place(std::string_view position, std::string_view low, std::string_view high,
             double paper, double marker, double fraction) {
  // Take paper 200, marker 20 and fraction 0.1. The near edge gives 20 and the far edge 200 - 20 -
  // 20 = 160. The centre, used for any other key, gives 90 + 20 = 110.
  if (position == low) return fraction * paper;
  if (position == high) return paper - marker - fraction * paper;
  return (paper - marker) / 2 + fraction * paper;
}

double Fraction(std::string_view adjustment) {
  // Converts percent to a fraction after CheckAdjustment, so "25" gives 0.25.
  return LeadingNumber(CheckAdjustment(adjustment)) / 100;
}

}  // namespace

MarkerPlacement PreviewMarkerPlacement(std::string_view verticalPosition,
                                       std::string_view horizontalPosition,
                                       std::string_view verticalAdjustment,
                                       std::string_view horizontalAdjustment,
                                       const PreviewGeometry& g) {
  MarkerPlacement placement;
  placement.top = Place(verticalPosition, "top", "bottom", g.paperHeight, g.markerHeight,
                        Fraction(verticalAdjustment));
  placement.left = Place(horizontalPosition, "left", "right", g.paperWidth, g.markerWidth,
                         Fraction(horizontalAdjustment));
  return placement;
}

std::string PreviewColor(std::string_view colorField) {
  return NormalizeColor(colorField.empty() ? DefaultSetting("watermarkcolor") : colorField);
}

}  // namespace nimbra
