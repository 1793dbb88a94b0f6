#pragma once
// One page of a PDF rendered with pdftoppm at a low resolution, for tests that check where
// colour lands (backgrounds, stamps, what lies under what).
#include <string>

namespace nimbra::test {

struct Rgb {
  int r, g, b;
};

class Page {
 public:
  static constexpr int kDpi = 20;
  Page(const std::string& pdf, int page);
  bool Valid() const { return width_ > 0; }
  Rgb At(int x, int y) const;
  // Pixels that are red (r > 180, g and b < 90) in a rectangle given in points from the lower
  // left corner of the page as shown.
  int RedIn(double x0, double y0, double x1, double y1) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::string pixels_;
};

}  // namespace nimbra::test
