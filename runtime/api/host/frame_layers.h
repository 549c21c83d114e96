// Placement of the host's shown layers in the composed frame: image layers
// (fitted, scaled, tiled, with their incoming picture and rule), script
// sprites, characters (position codes, height percentage, fit offsets,
// motion and speaker focus), the event CG with its overlays and the common
// image. Each sprite goes through the emit step of frame composition.
#pragma once

#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/render/frame_composition.h"

namespace torvex {

void ComposeImageLayer(const CompositionFrame& frame, const ImageLayer& layer);
/// The outgoing picture of a running slide wipe, fitted inside the design area.
void ComposeSlideWipe(const CompositionFrame& frame, const SlideWipeState& wipe);
void ComposeScriptSprite(const CompositionFrame& frame, const SpriteSlot& sprite);
/// One picture of character slot `index`: its outgoing one, or its current
/// one (which also draws the afterimages of its motion trail).
void ComposeCharacter(const CompositionFrame& frame, int index, const CharacterSlot& slot, std::int32_t texture,
                      int width, int height, float opacity, double now_ms, bool current_image);
void ComposeEventCg(const CompositionFrame& frame, const EventCgState& cg);
/// The particle slots on layer 0..5 that play and are not held: each its
/// 1280x720 picture over the design area, with the slot's blend.
void ComposeParticleLayer(const CompositionFrame& frame, int layer);
/// Contain fit in the design area, appended directly.
void ComposeCommonImage(const CompositionFrame& frame, std::int32_t texture, int width, int height);

}  // namespace torvex
