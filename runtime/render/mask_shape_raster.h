// Coverage bitmaps of the generated mask shapes: white BGRA pixels whose
// alpha is the coverage, with a transparent border so that sampling at the
// shape's rectangle edge stays inside the texture.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/render/mask_layers.h"

namespace torvex {

struct MaskShapeBitmap {
  std::int32_t width = 0;  ///< border included
  std::int32_t height = 0;
  static constexpr std::int32_t kBorder = 2;  ///< transparent pixels on each side
  std::vector<std::uint8_t> pixels;  ///< rows top to bottom, B G R A
};

/// False only for a polygon with fewer than 3 points (nothing is written).
bool RasterizeMaskShape(const MaskSlot& slot, MaskShapeBitmap* out);

}  // namespace torvex
