// The shown frame's pixels as the render core reads them back, handed to
// whoever scales or copies them (save thumbnails, captures) without a copy
// of their own.
#pragma once

#include <cstdint>

namespace torvex {

/// 4 bytes a pixel, rows from the top `rowPitch` bytes apart, red first when
/// `rgba` (else blue first); the fourth byte is not the frame's (a shown
/// frame is opaque). `height` counts the rows handed out: the frame's own, or
/// the rows a read picked for a scale to that height.
struct ShownFramePixels {
  const std::uint8_t* pixels = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t rowPitch = 0;
  bool rgba = false;
};

}  // namespace torvex
