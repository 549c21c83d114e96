// The changes of the eight script sprites that scenario commands ask for.
// Not built yet: each logs its first call and answers false (nothing shown
// that could change).
#pragma once

#include <string>

namespace torvex {

namespace Sprite {
/// Replaces the image of slot 0..7 at (x, y); x -1 keeps the place.
bool Change(int slot, const std::string& image, int x, int y);
/// Moves slot 0..7 to (x, y) over `ms`, waiting for the move.
bool MoveTo(int slot, int x, int y, int ms);
bool Hide(int slot);
}  // namespace Sprite

/// Opacity 0..1 of slot 0..7 (clamped).
bool SetSpriteAlpha(int slot, double alpha);

}  // namespace torvex
