// Cut-ins in the composed frame: the entry, exit, zoom and pan animation of
// each slot, its picture clipped to the frame with up to two slanted edges,
// border and background, its screen-filter slot, and the split lines drawn
// as growing rotated bars. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "runtime/render/cutin_filter_state.h"
#include "runtime/render/frame_composition.h"

namespace torvex {

/// Loads a cut-in picture into a texture; 0 on failure.
using CutinImageLoader = int (*)(const std::string& name, int* width, int* height);

struct CutinLook {
  float opacity = 1, offsetX = 0, offsetY = 0, zoom = 1, panX = 0, panY = 0;
};
/// Slot 1..8 at `now_ms` (steady milliseconds).
CutinLook ComputeCutinState(int slot, double now_ms);
/// The same for one slot record: a free slot has opacity 0.
CutinLook ComputeCutinLook(const CutInSlot& slot, double now_ms);

struct CutinRects {
  float frameX = 0, frameY = 0, frameW = 0, frameH = 0;
  float pictureX = 0, pictureY = 0, pictureW = 0, pictureH = 0;
};
/// The frame and picture rectangles in design pixels; false when empty.
bool ComputeCutinImageRect(const CutInSlot& slot, const CutinLook& look, int image_width, int image_height,
                           CutinRects* out);

/// kind 0 linear, 1 t^2, 2 1 - (1 - t)^2, else smoothstep.
float EvaluateEasing(int kind, float t);

/// Slots (1..8) and split lines (-1..-8) of the pass, by order; a slot
/// comes before the split line of its number on equal order.
std::vector<int> ListCutinsForPass(int pass);

/// Appends the cut-ins of pass 0 (under the message window) or 1.
void ComposeCutins(const CompositionFrame& frame, int pass, CutinImageLoader loader);
/// Composition with an explicit clock (tests).
void ComposeCutinsAt(const CompositionFrame& frame, int pass, CutinImageLoader loader, double now_ms);

/// Releases the draw state's textures when the device or texture generation
/// moved on (they died with it) and forgets them.
void SyncCutinDrawState();

}  // namespace torvex
