// The background image layers and particles as the scenario engine clears
// them. Not built yet: each logs its first call and does nothing.
#pragma once

namespace torvex {

void HideAllBackgroundLayers();
/// Hides the base background; always true.
bool HideBackground();
/// Clears layer 0..19; false out of range.
bool HideBackgroundLayer(int layer);
bool IsAnyParticleActive();

}  // namespace torvex
