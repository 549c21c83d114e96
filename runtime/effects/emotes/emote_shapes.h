// The vector shapes of the 24 emote presets, drawn on the CPU into square
// BGRA pictures so that a game can show emotes without image files.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/effects/emotes/emote_raster.h"

namespace torvex::emote {

inline constexpr int kMinShapeSide = 16;
inline constexpr int kMaxShapeSide = 1024;

/// The preset's shape as side x side x 4 BGRA bytes (side = size clamped to
/// 16..1024). A colour of 0 takes the preset's; no outline when `noEdge` is
/// set or neither the given nor the preset's edge colour is set. False, with
/// no pixels, when the name is no preset.
bool RasterizePresetShape(std::string_view name, std::uint32_t color, std::uint32_t edgeColor, bool noEdge,
                          int size, std::vector<std::uint8_t>* pixels);
/// One pass of the named shape; a name that is no preset draws nothing.
void DrawPresetShape(std::string_view canonical, EmoteShapeRaster* raster);

}  // namespace torvex::emote
