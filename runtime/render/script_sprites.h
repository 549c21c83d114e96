// The eight script sprites, the 2D camera and the whole-screen colour
// adjustment target, as scripts and scenario commands change them. The
// sprite slots live with the API host's screen state. Main thread only.
#pragma once

#include <string>

namespace torvex::Sprite {

/// Shows `image` in the slot in place of its picture (as ShowSprite).
bool Change(int slot, const std::string& image, int x, int y);
/// Releases the slot's picture and empties it; false only out of range.
bool Hide(int slot);
/// alpha 0..1 (clamped); false out of range or for an empty slot.
bool SetAlpha(int slot, float alpha);
/// Clears the emotes, ends the battle shatter and empties all 8 slots.
void ClearAll();
/// Moves to (x, y) over `ms` (smoothstep), pumping messages and redrawing;
/// a quit ends the move at its target. 0 ms or less moves at once.
bool MoveTo(int slot, int x, int y, int ms);

}  // namespace torvex::Sprite

namespace torvex {

/// Opacity 0..1 (clamped) of a shown slot; false out of range or hidden.
bool SetSpriteAlpha(int slot, double alpha);

/// Camera.set: current, tween start and target all become the values.
void SetCamera(float x, float y, float zoom, float angle);
/// The tween's target while one runs, else the current values.
void GetCamera(float* x, float* y, float* zoom, float* angle);

}  // namespace torvex
