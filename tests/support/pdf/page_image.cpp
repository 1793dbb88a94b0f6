/*
 * Renders one PDF page to a temporary PPM with pdftoppm, loads its RGB bytes and deletes the file,
 * then answers colour questions about them. The constructor parses the binary PPM header by hand.
 * At reads one pixel, and RedIn maps pixel centres back to PDF points to count the red ones in a
 * rectangle. A page that could not be rendered or parsed keeps width 0, so Valid() is false.
 */
#include "tests/support/pdf/page_image.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/pdf/pdf_shell.h"

namespace nimbra::test {

Page::Page(const std::string& pdf, int page) {
  const std::string base = pdf + ".page" + std::to_string(page);
  const std::string p = std::to_string(page);
  PdfShell("pdftoppm -r " + std::to_string(kDpi) + " -f " + p + " -l " + p + " -singlefile " +
           PdfShellQuote(pdf) + " " + PdfShellQuote(base));
  std::ostringstream bytes;
  bytes << std::ifstream(base + ".ppm", std::ios::binary).rdbuf();
  const std::string ppm = bytes.str();
  std::filesystem::remove(base + ".ppm");
  // "P6\n<w> <h>\n255\n" then the pixels.
  std::size_t at = 0;
  auto word = [&ppm, &at]() {
    while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    const std::size_t start = at;
    while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    return ppm.substr(start, at - start);
  };
  // When pdftoppm wrote nothing, the empty read also gives a word other than P6, which leaves the
  // page invalid.
  if (word() != "P6") return;
  width_ = std::stoi(word());
  height_ = std::stoi(word());
  word();
  // Skips the single whitespace byte after the maxval word. The rest is rows of three bytes per
  // pixel, top row first.
  pixels_ = ppm.substr(at + 1);
  if (pixels_.size() < static_cast<std::size_t>(width_ * height_ * 3)) width_ = height_ = 0;
}

Rgb Page::At(int x, int y) const {
  const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 3;
  return {static_cast<unsigned char>(pixels_[i]), static_cast<unsigned char>(pixels_[i + 1]),
          static_cast<unsigned char>(pixels_[i + 2])};
}

int Page::RedIn(double x0, double y0, double x1, double y1) const {
  const double pageHeight = height_ * 72.0 / kDpi;
  int n = 0;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const double px = (x + 0.5) * 72.0 / kDpi;
      // Each pixel is 72 / 20 = 3.6 points, and rows count down from the top. On a 234-row page
      // (842.4 points), row 0's centre lies at y 842.4 - 1.8 = 840.6.
      const double py = pageHeight - (y + 0.5) * 72.0 / kDpi;
      if (px < x0 || px > x1 || py < y0 || py > y1) continue;
      const Rgb c = At(x, y);
      if (c.r > 180 && c.g < 90 && c.b < 90) ++n;
    }
  }
  return n;
}

}  // namespace nimbra::test
