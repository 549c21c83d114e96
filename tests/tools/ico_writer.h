// Test writer of .ico and .cur directories: several pictures of one colour
// each (stored as PNG), with the directory fields open to fault cases.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace torvex::testing {

struct IcoPicture {
  int width = 16;
  int height = 16;
  std::uint32_t bgra = 0xFF3366CCu;  ///< the colour of every pixel, B in the low byte
  int bits = 32;                     ///< the entry's bits per pixel (icons only)
  int hot_x = 0, hot_y = 0;          ///< the entry's hot spot (cursors only)
  std::optional<std::uint32_t> offset_field;  ///< written in place of the picture's real offset
};

/// A whole file of type 1 (icon) or 2 (cursor); the pictures follow the
/// directory in their order.
std::vector<std::uint8_t> WriteIcoFile(int type, const std::vector<IcoPicture>& pictures);

}  // namespace torvex::testing
