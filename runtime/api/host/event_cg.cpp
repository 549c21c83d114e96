// The event CG's overlay pictures and its view: change, layer and move.
// The ticker in host_screen.cpp runs the fades and the pan they start.
#include <algorithm>
#include <string>

#include "platform/debug_output.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/screens/gallery_services.h"
#include "runtime/screens/part_image_loader.h"
#include "runtime/core/debug_log.h"

namespace torvex {
namespace {

// Puts a freshly loaded picture on the overlay in place of its old one.
bool LoadOverlay(const std::string& name, EventCgOverlay* o) {
  // Loads into locals and releases the old texture only once the new one has arrived, so a failed
  // load answers false and leaves the overlay's picture and fields as they were.
  std::int32_t texture = 0, width = 0, height = 0;
  if (!LoadEventCgTexture(name, &texture, &width, &height)) return false;
  ReleaseHostTexture(&o->texture);
  o->shown = true;
  o->path = name;
  o->texture = texture;
  o->width = width;
  o->height = height;
  return true;
}

// A duration below 1 sets the final alpha at once and clears fading, which also ends a fade still
// under way. Otherwise alpha takes the starting value immediately, so sprites rebuilt right after
// the call already show it.
void StartOverlayFade(EventCgOverlay* o, float from, float to, int duration_ms) {
  if (duration_ms < 1) {
    o->alpha = to;
    o->fading = 0;
    return;
  }
  o->alpha = from;
  o->startAlpha = from;
  o->targetAlpha = to;
  o->fadeElapsedMs = 0;
  o->fadeDurationMs = static_cast<float>(duration_ms);
  o->fading = 1;
}

}  // namespace

// The loader also reports a folder; the callers have no use for it, so it is dropped here.
bool LoadEventCgTexture(const std::string& name, std::int32_t* texture, std::int32_t* width, std::int32_t* height) {
  std::string folder;
  return GetCgImageLoader().LoadTexture(name, "load", texture, width, height, &folder);
}

bool ChangeEventCg(const std::string& diff, int duration_ms, const std::string& type) {
  EventCgState& cg = GetHostScreen().eventCg;
  if (!cg.shown) {
    DebugOut("[EventCG] Change: no base CG is showing\n");
    return false;
  }
  // Changes use overlay 0, the same slot as layer 0 of SetEventCgLayer, so either call replaces
  // the picture the other put there.
  EventCgOverlay& o = cg.overlays[0];
  if (!LoadOverlay(diff, &o)) return false;
  // The type "cut" turns the duration into 0, which makes the new picture opaque at once; any
  // other type fades it in from transparent.
  StartOverlayFade(&o, 0.0f, 1.0f, type == "cut" ? 0 : duration_ms);
  DebugLog("[EventCG] Change: " + diff + " type=" + type + " duration=" + std::to_string(duration_ms) + "ms\n");
  RebuildSystemUiSprites();
  return true;
}

bool SetEventCgLayer(const std::string& base, const std::string& diff, int layer, int alpha, int duration_ms) {
  // The cast covers both ends with one test: -1 becomes a huge unsigned number and is refused like
  // 4.
  if (static_cast<unsigned>(layer) > 3u) {
    DebugOut("[EventCG] Layer: layer index out of range (0-3)\n");
    return false;
  }
  EventCgState& cg = GetHostScreen().eventCg;
  // The base matters only while no CG is showing; otherwise its name is ignored and the current
  // one stays. Clear runs after the load has succeeded and before the new fields are written, so
  // it cannot wipe them.
  if (!cg.shown) {
    std::int32_t texture = 0, width = 0, height = 0;
    if (!LoadEventCgTexture(base, &texture, &width, &height)) return false;
    cg.Clear();
    cg.shown = true;
    cg.baseName = base;
    cg.texture = texture;
    cg.width = width;
    cg.height = height;
  }
  EventCgOverlay& o = cg.overlays[static_cast<std::size_t>(layer)];
  // Must be read before LoadOverlay, which marks the overlay as shown. A visible layer fades on
  // from its present alpha, even in the middle of a fade; a hidden one starts from 0.
  const float current = o.shown ? o.alpha : 0.0f;
  if (!LoadOverlay(diff, &o)) return false;
  StartOverlayFade(&o, current, std::clamp(static_cast<float>(alpha) / 255.0f, 0.0f, 1.0f), duration_ms);
  DebugLog("[EventCG] Layer: base=" + base + " diff=" + diff + " layer=" + std::to_string(layer) +
           " alpha=" + std::to_string(alpha) + " duration=" + std::to_string(duration_ms) + "ms\n");
  RebuildSystemUiSprites();
  return true;
}

bool MoveEventCg(double x, double y, double zoom_percent, int duration_ms) {
  EventCgState& cg = GetHostScreen().eventCg;
  if (!cg.shown) {
    DebugOut("[EventCG] Move: no base CG is showing\n");
    return false;
  }
  // Percent becomes a factor kept within 0.1 to 10: 150 gives 1.5, 5 gives 0.1 and 2000 gives 10.
  const float zoom = static_cast<float>(std::clamp(zoom_percent / 100.0, 0.1, 10.0));
  if (duration_ms < 1) {
    cg.viewX = static_cast<float>(x);
    cg.viewY = static_cast<float>(y);
    cg.zoom = zoom;
    cg.moving = false;
    RebuildSystemUiSprites();
    return true;
  }
  // The pan starts from the current view, so a move requested during another continues from the
  // point reached instead of jumping.
  cg.fromX = cg.viewX;
  cg.fromY = cg.viewY;
  cg.fromZoom = static_cast<float>(cg.zoom);
  cg.toX = static_cast<float>(x);
  cg.toY = static_cast<float>(y);
  cg.toZoom = zoom;
  cg.moveElapsedMs = 0;
  cg.moveDurationMs = static_cast<float>(duration_ms);
  cg.moving = true;
  DebugLog("[EventCG] Move: dst=(" + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) +
           ") zoom=" + std::to_string(static_cast<int>(zoom_percent)) + "% duration=" + std::to_string(duration_ms) +
           "ms\n");
  return true;
}

}  // namespace torvex
