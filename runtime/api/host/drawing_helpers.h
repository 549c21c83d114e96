// Small drawing helpers behind the SpriteSheet and TextureFilter objects
// (the Easing curves are in runtime/render/screen_effect_math.h). Main
// thread only.
#pragma once

#include <string>

#include "runtime/render/screen_effect_math.h"

namespace torvex {

/// One cell of a sprite sheet: source rectangle in image pixels, destination
/// in design pixels.
struct SheetCell {
  int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
  int dstX = 0, dstY = 0, dstW = 0, dstH = 0;
};
/// Loads the sheet through the graphics manager's flat interface and hands
/// one sprite of the cell to its immediate sprite draw; false for a size
/// below 1, a path that does not resolve (after the missing-resource notice),
/// or a texture the manager does not give or cannot size. Nothing starts the
/// graphics manager, so a sheet that resolves answers false as well.
bool DrawSpriteSheetCell(const std::string& path, const SheetCell& cell);

}  // namespace torvex
