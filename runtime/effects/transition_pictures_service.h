// Pictures that the scene-transition players draw for the scenario engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

/// Rows top to bottom, pixels blue, green, red, alpha.
struct BgraPicture {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  /// A transparent 1280x720 picture, the size every transition picture has.
  static BgraPicture Blank() {
    BgraPicture p;
    p.width = 1280;
    p.height = 720;
    p.pixels.assign(static_cast<std::size_t>(p.width) * p.height * 4, 0);
    return p;
  }
};

/// The 1280x720 grey rule picture of a built-in rule name (`@iris`,
/// `@blinds_10`, ...); false for a name it cannot make. The size is set
/// before the name's pattern is looked at.
bool GenerateBuiltinRuleImage(const std::string& rule, std::uint32_t seed, BgraPicture& out);
/// One 1280x720 frame (0..5) of the slanted speed-line picture in 0xRRGGBB.
BgraPicture GenerateSpeedLinesImage(std::int32_t colour, std::int32_t seed, std::int32_t frame);

}  // namespace torvex
