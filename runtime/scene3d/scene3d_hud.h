// The 3D action HUD's overlay sprites, which the system-UI rebuild lays over
// the composed frame. The HUD itself is part of the action host
// (Scene3DActionHost::DrawHud, scene3d_hud.cpp). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/render/render_core.h"

namespace torvex {

/// One HUD sprite of the texture in client pixels; a texture id of 0 or
/// less adds nothing.
void AddHudSprite(std::vector<SystemUiSprite>* list, std::int32_t texture, std::int32_t x, std::int32_t y,
                  std::int32_t width, std::int32_t height, float opacity);
/// Appends the action host's HUD sprites.
void AppendScene3DHudSprites(std::vector<SystemUiSprite>* list);

}  // namespace torvex
