/*
 * Converts hex colour text to red, green and blue parts and packs them into one 32-bit number,
 * with red in the low byte, green next and blue above it. SplitColor and ColorToHex turn such a
 * number back into parts and "#" text.
 */
#include "platform/colors.h"

#include "platform/text.h"

namespace nimbra {
namespace {

// The hex number at the start of the pair; 0 when the pair is missing or starts otherwise.
int PairValue(std::string_view text, std::size_t offset) {
  // A short or bad pair stops at the first non-hex character: "F" gives 15, "1Z" gives 1 and "ZZ"
  // gives 0.
  if (offset >= text.size()) return 0;
  std::string_view pair = text.substr(offset, 2);
  int value = 0;
  for (char c : pair) {
    int digit = HexDigitValue(c);
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

RgbColor ParseColor(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  return RgbColor{PairValue(text, 0), PairValue(text, 2), PairValue(text, 4)};
}

std::int32_t ColorFromHex(std::string_view text) {
  RgbColor c = ParseColor(text);
  // "#FF8000" gives 255 | 128 << 8 | 0 << 16 = 33023.
  return c.red | (c.green << 8) | (c.blue << 16);
}

RgbColor SplitColor(std::int32_t colour) {
  auto bits = static_cast<std::uint32_t>(colour);
  return RgbColor{static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF)};
}

std::string ColorToHex(std::int32_t colour) {
  RgbColor c = SplitColor(colour);
  std::string text = "#";
  for (int part : {c.red, c.green, c.blue}) AppendHexByte(text, static_cast<unsigned char>(part));
  return text;
}

}  // namespace nimbra
