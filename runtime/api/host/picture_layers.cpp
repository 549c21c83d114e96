// The per-layer operations of the character layers and the event CG that
// the Chara and EventCG objects call: hide, change and the presentation
// settings.
#include <algorithm>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/core/debug_log.h"
#include "runtime/screens/character_state.h"
#include "runtime/screens/part_image_loader.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

bool InRange(int layer) { return layer >= 0 && layer < kCharacterLayerCount; }

// Does no range check of its own; callers test InRange first.
CharacterSlot& Slot(int layer) { return GetHostScreen().characters[static_cast<std::size_t>(layer)]; }

}  // namespace

// Empties the slot at once but does not rebuild the sprite list; HideCharacterLayer does that
// after the call.
void EmptyCharacterLayer(int layer) {
  if (!InRange(layer)) return;
  CharacterSlot& c = Slot(layer);
  c.ReleaseTextures();
  c.shown = false;
  c.id.clear();
  c.specShown.clear();
  c.characterKey.clear();
  c.alpha = 1.0f;
  c.fading = 0;
  c.fadeElapsedMs = c.fadeDurationMs = 0;
  ResetCharacterTransform(layer);
}

bool HideCharacterLayer(int layer, int frames) {
  if (!InRange(layer)) return false;
  CharacterSlot& c = Slot(layer);
  // Hiding a layer that is already hidden counts as success; a layer number out of range does not.
  if (!c.shown) return true;
  if (frames < 1) {
    EmptyCharacterLayer(layer);
  } else {
    // A hide during a cross-fade drops the older picture, so the current one fades out alone. The
    // slot stays shown while it fades, and a second hide in that time starts the clock again from
    // 0.
    ReleaseHostTexture(&c.prevTexture);
    c.fading = 2;
    c.fadeElapsedMs = 0;
    c.fadeDurationMs = LayerFramesToMs(frames);
  }
  RebuildSystemUiSprites();
  // A face taken from this stand goes with it, also while it fades out.
  RefreshMessageFace();
  return true;
}

bool ChangeCharacterLayer(int layer, const std::string& spec, int frames) {
  if (!InRange(layer)) {
    DebugOut("[Character] Change: layer out of range\n");
    return false;
  }
  if (spec.empty()) return false;
  CharacterSlot& c = Slot(layer);
  if (!c.shown) {
    DebugOut("[Character] Change: layer " + std::to_string(layer) + " is not visible\n");
    return false;
  }
  CharacterPicture picture;
  // The new picture is loaded before the slot is touched, so a failed load leaves the old picture
  // standing.
  if (!LoadCharacterPicture(spec, "Change", &picture)) return false;
  if (frames < 1) {
    c.ReleaseTextures();
    c.prevWidth = c.prevHeight = 0;
    c.prevAlpha = 0.0f;
  } else {
    // A change during a cross-fade drops the oldest picture and fades in
    // over the partly shown one, held fully visible.
    const bool was_crossfading = c.fading == 1 && c.prevTexture != 0;
    ReleaseHostTexture(&c.prevTexture);
    // The id moves from texture to prevTexture, and texture is zeroed below, so the slot does not
    // hold one id in two places and release it twice.
    c.prevTexture = c.texture;
    c.prevWidth = c.width;
    c.prevHeight = c.height;
    // A slot that was not cross-fading hands on its present alpha: one caught at 0.4 fades over
    // from 0.4 and does not jump to full.
    c.prevAlpha = was_crossfading ? 1.0f : std::clamp(c.alpha, 0.0f, 1.0f);
    c.texture = 0;
  }
  // The fit percent of a new folder applies; the same folder keeps the slot's.
  if (!picture.folder.empty() && picture.folder != c.folder) {
    // This must run before PutCharacterPicture is given the slot, while c.folder still names the
    // old folder. A new folder with no entry in the map also leaves the percent as it was.
    const auto& fit = GetHostScreen().fitPercent;
    if (const auto it = fit.find(picture.folder); it != fit.end()) c.visiblePercent = it->second;
  }
  PutCharacterPicture(&c, spec, picture, frames);
  DebugLog("[Character] Change layer=" + std::to_string(layer) + " id=" + c.id + " path=" + spec +
           " frames=" + std::to_string(frames) + "\n");
  RebuildSystemUiSprites();
  RefreshMessageFace();
  return true;
}

bool IsCharacterLayerAnimating(int layer) { return InRange(layer) && Slot(layer).fading != 0; }

// Stores the percent under the lower-cased folder name, and ChangeCharacterLayer looks it up by
// exact match. Slots already on screen are not updated here.
void SetCharacterFitPercent(const std::string& folder, int percent) {
  const std::string lower = AsciiToLower(folder);
  if (lower.empty()) return;
  // Values outside 1 to 100 become 100, so both 0 and 150 mean full size.
  GetHostScreen().fitPercent[lower] = percent >= 1 && percent <= 100 ? percent : 100;
  GetCharacterImageLoader().AddSearchFolder(lower);
}

// Stores the clamped offset without rebuilding the sprites.
void SetCharacterStandOffsetY(int dy) { GetHostScreen().standOffsetY = std::clamp(dy, -2160, 2160); }

void SetCharacterBody(const std::string& folder, const std::string& part) {
  GetCharacterImageLoader().SetBasePart(folder, part);
}

void HideEventCgLayerMs(float ms) {
  EventCgState& cg = GetHostScreen().eventCg;
  if (!cg.shown) return;
  // Less than one millisecond, such as 0.5 or a negative value, clears the picture at once.
  // Otherwise it stays shown with fading at 2 while the time runs.
  if (ms < 1.0f) {
    cg.Clear();
  } else {
    cg.fading = 2;
    cg.fadeElapsedMs = 0;
    cg.fadeDurationMs = ms;
  }
  DebugLog("[EventCG] Hide: duration=" + std::to_string(static_cast<int>(ms)) + "ms\n");
  RebuildSystemUiSprites();
}

void ClearEventCgLayer() {
  GetHostScreen().eventCg.Clear();
  RebuildSystemUiSprites();
}

// Counts a fade or move of the main picture and a fade of any overlay, so a still picture with one
// fading overlay is animating.
bool IsEventCgLayerAnimating() {
  const EventCgState& cg = GetHostScreen().eventCg;
  if (cg.fading != 0 || cg.moving) return true;
  return std::any_of(cg.overlays.begin(), cg.overlays.end(), [](const EventCgOverlay& o) { return o.fading != 0; });
}

void SetEventCgFolder(const std::string& folder) { GetCgImageLoader().AddSearchFolder(folder); }

void SetEventCgBase(const std::string& folder, const std::string& part) {
  PartImageLoader& loader = GetCgImageLoader();
  // The folder is registered for searching as well as given its base part, unlike in
  // SetCharacterBody, which sets the part alone.
  loader.AddSearchFolder(folder);
  loader.SetBasePart(folder, part);
}

}  // namespace torvex
