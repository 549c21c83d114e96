// Layer scroll, zoom, fade-out and move, and the slide wipe of the scenario
// background. The per-frame upkeep (TickAnimations) advances what these
// start; the wipe runs its own pumping loop.
#include <algorithm>
#include <cmath>

#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/layers/scene_snapshot.h"
#include "platform/window.h"

namespace torvex {
namespace {

// The motions below copy their curve from here when they start, so a later change of easing leaves
// the curve stored on a running motion as it was.
BgEasing g_easing;
// WipeBackground alone writes this. GetSlideWipeState hands out a reference, so a reader sees the
// offsets of the wipe in progress.
SlideWipeState g_wipe;

// The cast turns a negative layer into a huge unsigned number (-1 becomes 4294967295 with 32-bit
// int), so one comparison rejects both ends.
bool MotionInRange(int layer) { return static_cast<unsigned>(layer) < static_cast<unsigned>(kBgLayerCount); }

// Does no range check: callers pass a layer that MotionInRange accepted, or the constant 0.
ImageLayer& MotionLayer(int layer) { return GetHostScreen().layers[static_cast<std::size_t>(layer)]; }

// The distance a wipe travels is the window's client size. Without a window, or with a size of 0
// or less, each side falls back by itself to 1280 or 720, so the picture still has a way to go.
void WipeTravel(int* width, int* height) {
  *width = 0;
  *height = 0;
  if (MainWindow* window = GetMainWindow(); window != nullptr && window->platform() != nullptr) {
    window->platform()->GetClientSize(width, height);
  }
  if (*width <= 0) *width = 1280;
  if (*height <= 0) *height = 720;
}

}  // namespace

bool StartBgScroll(int layer, const std::string& image, int x, int y, double speed_x, double speed_y) {
  if (!MotionInRange(layer)) return false;
  ImageLayer& l = MotionLayer(layer);
  // The same picture already on the layer is only repositioned, which spares a reload. Otherwise a
  // failed show returns before any scroll field is touched.
  if (l.shown && l.name == image) {
    l.x = x;
    l.y = y;
  } else if (!ShowBgLayer(layer, image, x, y)) {
    return false;
  }
  ImageLayer& shown = MotionLayer(layer);
  shown.scrollX = shown.scrollY = 0;
  shown.scrollVelocityX = static_cast<float>(speed_x);
  shown.scrollVelocityY = static_cast<float>(speed_y);
  shown.scrolling = true;
  shown.tiled = true;
  return true;
}

bool StopBgScroll(int layer) {
  if (!MotionInRange(layer)) return false;
  ImageLayer& l = MotionLayer(layer);
  l.scrolling = false;
  l.scrollX = l.scrollY = 0;
  RebuildSystemUiSprites();
  return true;
}

bool ZoomBgLayer(int layer, float from_scale, float to_scale, int frames) {
  if (!MotionInRange(layer)) return false;
  // The floor is applied before the scales are compared, so 0 and 0.005 both become 0.01 and count
  // as equal: no zoom runs and the scale is set at once.
  from_scale = std::max(from_scale, 0.01f);
  to_scale = std::max(to_scale, 0.01f);
  ImageLayer& l = MotionLayer(layer);
  l.zoomFrom = from_scale;
  l.zoomTo = to_scale;
  l.scale = from_scale;
  l.zoomElapsedMs = 0;
  l.zoomCurve = g_easing.move;
  l.zoomDurationMs = LayerFramesToMs(frames);
  l.zooming = l.zoomDurationMs > 0 && from_scale != to_scale;
  if (!l.zooming) l.scale = to_scale;
  RebuildSystemUiSprites();
  return true;
}

bool FadeOutBackgroundLayer(int layer, int frames) {
  if (!MotionInRange(layer) || !MotionLayer(layer).shown) return false;
  if (frames < 1 || !UserConfig::Instance().gameAnim) return HideBackgroundLayer(layer);
  ImageLayer& l = MotionLayer(layer);
  // An incoming picture of an unfinished transition is dropped first, since this fade takes over
  // the layer's single set of transition fields.
  l.ReleaseIncoming();
  l.transition = 2;
  l.fadeCurve = g_easing.fadeOut;
  l.elapsedMs = 0;
  l.durationMs = LayerFramesToMs(frames);
  RebuildSystemUiSprites();
  return true;
}

bool MoveBackgroundLayer(int layer, int x, int y, int frames) {
  if (!MotionInRange(layer) || !MotionLayer(layer).shown) return false;
  ImageLayer& l = MotionLayer(layer);
  l.subX = l.subY = 0;
  if (frames < 1) {
    l.moving = false;
    l.x = x;
    l.y = y;
  } else {
    l.moving = true;
    // The move starts from the layer's stored position, and its elapsed time restarts at 0, so a
    // new move replaces a running one instead of queueing behind it.
    l.moveFromX = l.x;
    l.moveFromY = l.y;
    l.moveToX = x;
    l.moveToY = y;
    l.moveElapsedMs = 0;
    l.moveDurationMs = LayerFramesToMs(frames);
    l.moveCurve = g_easing.move;
  }
  RebuildSystemUiSprites();
  return true;
}

BackgroundMoveTarget GetBackgroundMoveTarget(int layer) {
  if (!MotionInRange(layer)) return {};
  const ImageLayer& l = MotionLayer(layer);
  if (!l.shown || !l.moving) return {};
  return {true, l.moveToX, l.moveToY, l.name};
}

void SetBgFadeEasing(int fade_in, int fade_out) {
  // Each mode is checked by itself: (5, 0) stores 1 for the fade-in and keeps 0 for the fade-out.
  g_easing.fadeIn = fade_in >= 0 && fade_in <= 3 ? fade_in : 1;
  g_easing.fadeOut = fade_out >= 0 && fade_out <= 3 ? fade_out : 2;
}

void SetBgMoveEasing(int mode) { g_easing.move = mode >= 0 && mode <= 3 ? mode : 3; }

BgEasing GetBgEasing() { return g_easing; }

const SlideWipeState& GetSlideWipeState() { return g_wipe; }

bool WipeBackground(const std::string& path, int duration_ms, int direction) {
  const int duration = UserConfig::Instance().gameAnim ? duration_ms : 0;
  if (duration <= 0) {
    SetScenarioBackground(path);
    return true;
  }
  int width = 0, height = 0;
  WipeTravel(&width, &height);
  ImageLayer& base = MotionLayer(0);
  // The old picture's details are copied out before SetScenarioBackground puts the new picture on
  // the same layer. From here until the end this function holds the old texture.
  const std::int32_t old_texture = base.texture;
  const bool old_visible = base.shown, old_borrowed = base.textureBorrowed;
  const std::int32_t old_width = base.width, old_height = base.height;
  base.texture = 0;  // the new background must not release the old picture
  if (!SetScenarioBackground(path)) {
    MotionLayer(0).texture = old_texture;
    return true;
  }
  std::int32_t outgoing = old_texture;
  // A hidden old picture has nothing to slide out, so it is released now. A borrowed one belongs
  // to its lender and is never released here.
  if (outgoing != 0 && !old_visible && !old_borrowed) ReleaseHostTexture(&outgoing);
  g_wipe = SlideWipeState{};
  g_wipe.active = true;
  g_wipe.texture = old_visible ? outgoing : 0;
  g_wipe.width = old_width;
  g_wipe.height = old_height;
  RebuildSystemUiSprites();

  RunTransitionLoop(duration, [&](double elapsed, bool redraw) {
    // Smoothstep eases both ends of the slide. At a quarter of the duration t is 0.25 and v is
    // 0.0625 * 2.5 = 0.15625, so a 1280 wide window gives an offset of 200 pixels, negative for
    // the default direction.
    const double t = elapsed / duration, v = t * t * (3.0 - 2.0 * t);
    switch (direction) {
      case 1:
        g_wipe.offsetX = static_cast<std::int32_t>(width * v);
        break;
      case 2:
        g_wipe.offsetY = -static_cast<std::int32_t>(height * v);
        break;
      case 3:
        g_wipe.offsetY = static_cast<std::int32_t>(height * v);
        break;
      default:
        g_wipe.offsetX = -static_cast<std::int32_t>(width * v);
        break;
    }
    if (redraw) RebuildSystemUiSprites();
    return true;
  });
  // The wipe is switched off and its texture id cleared before the sprites are rebuilt, so the
  // rebuild finds no wipe using a released texture.
  g_wipe.active = false;
  if (!old_borrowed) ReleaseHostTexture(&outgoing);
  g_wipe.texture = 0;
  RebuildSystemUiSprites();
  return true;
}

}  // namespace torvex
