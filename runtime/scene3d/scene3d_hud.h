// The 3D action HUD's colour textures: one 1x1 texture per colour, made on
// first use and kept while the graphics device lives. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace torvex {

/// The HUD's texture of the colour 0xAARRGGBB. A failed creation is not
/// remembered. A re-created device forgets (without releasing) every
/// texture first.
int GetHudColourTexture(std::uint32_t argb);
/// Releases every HUD colour texture (the HUD is reset).
void ReleaseHudColourTextures();
/// Colours the HUD holds a texture for.
std::size_t HudColourTextureCount();

}  // namespace torvex
