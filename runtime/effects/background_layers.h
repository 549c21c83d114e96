// The background image layers and particles as the scenario engine clears
// them. Not built yet: each logs its first call and does nothing.
#pragma once

#include <string>

namespace torvex {

/// The target of a background layer's running move.
struct BackgroundMoveTarget {
  bool moving = false;
  int x = 0, y = 0;
  std::string image;
  /// "x,y" or "x,y,image"; anything else is no move (test answers).
  static BackgroundMoveTarget FromServiceAnswer(const std::string& text);
};

void HideAllBackgroundLayers();
/// Hides the base background; always true.
bool HideBackground();
/// Clears layer 0..19; false out of range.
bool HideBackgroundLayer(int layer);
bool IsAnyParticleActive();
/// Fades layer 0..19 out over `frames`.
bool FadeOutBackgroundLayer(int layer, int frames);
/// Moves layer 0..19 to (x, y) over `frames`.
bool MoveBackgroundLayer(int layer, int x, int y, int frames);
/// The running move of layer 0..19; `moving` false when none.
BackgroundMoveTarget GetBackgroundMoveTarget(int layer);
/// Ends the layer's move at its target: at once for 0 frames, else with a
/// fade, or through `rule` when given.
bool FinishBackgroundMove(int layer, int frames, const std::string& rule, int vague);

}  // namespace torvex
