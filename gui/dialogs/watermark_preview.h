#pragma once
// The small preview of the watermark page: a marker of the watermark's colour placed on a paper
// as the vertical and horizontal position and adjustment place the text on the page.
#include <string>
#include <string_view>

namespace nimbra {

struct MarkerPlacement {
  double left = 0;
  double top = 0;
  bool operator==(const MarkerPlacement&) const = default;
};

struct PreviewGeometry {
  double paperWidth = 0;
  double paperHeight = 0;
  double markerWidth = 0;
  double markerHeight = 0;
};

// Where the marker goes. Positions are the stored keys (top/center/bottom, left/center/right;
// anything else counts as center); adjustments are the field texts in percent of the paper,
// after their field check (so 0 and values outside -100..100 count as 0). A positive
// adjustment moves the marker away from the edge it is placed at, and down or right from the
// centre.
MarkerPlacement PreviewMarkerPlacement(std::string_view verticalPosition,
                                       std::string_view horizontalPosition,
                                       std::string_view verticalAdjustment,
                                       std::string_view horizontalAdjustment,
                                       const PreviewGeometry& geometry);

// The colour text of the swatch and the marker: the field's text, or the default watermark
// colour when it is empty, normalised.
std::string PreviewColor(std::string_view colorField);

}  // namespace nimbra
