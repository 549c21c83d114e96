// Small drawing helpers behind the SpriteSheet and TextureFilter objects
// (the Easing curves are in runtime/render/screen_effect_math.h). Main
// thread only.
#pragma once

#include <string_view>

#include <string>

#include "runtime/render/screen_effect_math.h"

namespace torvex {

/// One cell of a sprite sheet: source rectangle in image pixels, destination
/// in design pixels.
struct SheetCell {
  int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
  int dstX = 0, dstY = 0, dstW = 0, dstH = 0;
};
/// Loads the sheet and hands one sprite of the cell to the immediate sprite
/// draw; false for a size below 1, a path that does not resolve (after the
/// missing-resource notice) or an image that cannot be loaded.
bool DrawSpriteSheetCell(const std::string& path, const SheetCell& cell);
/// The texture coordinates of the last drawn cell (u, v, width, height).
void GetLastSheetCellUv(float uv[4]);

/// Sampling mode of the immediate sprite draw: 0 and 2 are kept, others 1.
void SetTextureFilterMode(int mode);
int GetTextureFilterMode();

}  // namespace torvex
