// The mouse-gesture ring's record and its pictures: one picture for each
// direction that has an action and an image, and five decorations
// (backdrop, ring, hub, plate, highlighted plate). Pictures load in passes
// with a budget, so that a press during a click wait waits for one decode
// at most; showing the ring completes the loading first. Showing, lighting
// and hiding it are the screen host's (view_and_settings.h), which draws it
// with ComposeGestureDecoration. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/render/render_core.h"

namespace torvex {

struct GestureImage {
  std::int32_t texture = 0, width = 0, height = 0;
  std::string path;
};

/// Decoration slots.
enum GestureDecorationSlot : int {
  kGestureBackdrop = 0,
  kGestureRingImage = 1,
  kGestureHub = 2,
  kGesturePlate = 3,
  kGesturePlateHighlighted = 4,
  kGestureDecorationSlots = 5,
};

struct GestureRingRecord {
  bool visible = false;
  std::int32_t centerX = 0, centerY = 0;  ///< the press point, client pixels
  std::string highlight;
  /// Only directions with an action (not "none") and a loaded image.
  std::map<std::string, GestureImage> directionImages;
  std::array<GestureImage, kGestureDecorationSlots> decorations;  ///< path: the one loaded
  std::array<std::string, kGestureDecorationSlots> decorationPaths;
  bool imagesReady = false;
};

GestureRingRecord& GetGestureRing();

/// Loads missing pictures: a budget of 1 or more stops after that many load
/// attempts (failures count), 0 or less loads everything.
void PreloadGestureImages(int budget);
/// One load attempt (a click wait's start, each press while gestures are on).
void PreloadOneGestureImage();
/// Stores the five decoration paths and lets the next passes reload them.
void SetGestureDecoration(const std::array<std::string, kGestureDecorationSlots>& paths);
/// The direction actions or images changed: the next pass looks again.
void InvalidateGestureImages();
/// Centre, no highlight, everything loaded; visible when a direction has a
/// picture.
void ShowGestureRingImages(std::int32_t x, std::int32_t y);

/// Appends the visible ring's sprites for a client area of width x height:
/// the backdrop over the whole area, ring and hub at the centre, then each
/// direction's plate and picture 150 design pixels out (the highlighted one
/// on its own plate and opaque, the others at 0.78). Nothing while hidden.
void ComposeGestureDecoration(std::vector<SystemUiSprite>* list, int width, int height);

/// How pictures become textures; tests replace it. `load` answers false or
/// a texture of 0 on failure.
struct GestureTextureService {
  std::function<bool(const std::string& path, GestureImage* out)> load;
  std::function<void(std::int32_t texture)> release;
  std::function<void()> beginBatch, endBatch;
};
void SetGestureTextureServiceForTest(GestureTextureService service);

}  // namespace torvex
