// The per-layer operations of the character layers and the event CG that
// the Chara and EventCG objects call: hide, change, clear and the
// presentation settings.
#include <algorithm>

#include "platform/text.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/core/debug_log.h"

namespace torvex {
namespace {

bool InRange(int layer) { return layer >= 0 && layer < kCharacterLayerCount; }

CharacterSlot& Slot(int layer) { return GetHostScreen().characters[static_cast<std::size_t>(layer)]; }

void EmptySlot(CharacterSlot& c) {
  c.ReleaseTextures();
  const int visible = c.visiblePercent;
  c = CharacterSlot{};
  c.visiblePercent = visible;
}

// The position text ShowCharacter reads back for the slot's placement.
std::string PositionText(const CharacterSlot& c) {
  static const char* const kNames[] = {"", "center", "left", "right", "middleleft", "middleright"};
  if (c.positionKind >= 1 && c.positionKind <= 5) return kNames[c.positionKind];
  return std::to_string(c.x) + "," + std::to_string(c.y);
}

}  // namespace

bool HideCharacterLayer(int layer, int frames) {
  if (!InRange(layer)) return false;
  CharacterSlot& c = Slot(layer);
  if (!c.shown) return true;
  if (frames < 1) {
    EmptySlot(c);
  } else {
    ReleaseHostTexture(&c.prevTexture);
    c.fading = 2;
    c.fadeElapsedMs = 0;
    c.fadeDurationMs = static_cast<float>(frames * kMsPerFrame);
  }
  RebuildSystemUiSprites();
  return true;
}

bool ChangeCharacterLayer(int layer, const std::string& spec, int frames) {
  if (!InRange(layer)) return false;
  if (!Slot(layer).shown) {
    DebugLog("[Character] Change: layer " + std::to_string(layer) + " is not visible\n");
    return false;
  }
  return ShowCharacter(layer, spec, PositionText(Slot(layer)), frames);
}

bool IsCharacterLayerAnimating(int layer) { return InRange(layer) && Slot(layer).fading != 0; }

void ClearAllCharacterLayers() {
  for (int i = 0; i < kCharacterLayerCount; ++i) EmptySlot(Slot(i));
  RebuildSystemUiSprites();
}

void SetCharacterFitPercent(const std::string& id, int percent) {
  if (id.empty()) return;
  GetHostScreen().fitPercent[AsciiToLower(id)] = percent >= 1 && percent <= 100 ? percent : 100;
}

void SetCharacterStandOffsetY(int dy) { GetHostScreen().standOffsetY = std::clamp(dy, -2160, 2160); }

void SetCharacterBody(const std::string& id, const std::string& part) { GetHostScreen().bodyParts[id] = part; }

std::string GetCharacterBody(const std::string& id) {
  const auto& parts = GetHostScreen().bodyParts;
  const auto it = parts.find(id);
  return it == parts.end() ? std::string() : it->second;
}

void HideEventCgLayer(int frames) { HideEventCgLayerMs(frames < 1 ? 0 : static_cast<float>(frames * kMsPerFrame)); }

void HideEventCgLayerMs(float ms) {
  EventCgState& cg = GetHostScreen().eventCg;
  if (!cg.shown) return;
  if (ms <= 0.0f) {
    cg.Clear();
  } else {
    cg.fading = 2;
    cg.fadeElapsedMs = 0;
    cg.fadeDurationMs = ms;
  }
  RebuildSystemUiSprites();
}

void ClearEventCgLayer() {
  GetHostScreen().eventCg.Clear();
  RebuildSystemUiSprites();
}

bool IsEventCgLayerAnimating() {
  const EventCgState& cg = GetHostScreen().eventCg;
  if (cg.fading != 0 || cg.moving) return true;
  return std::any_of(cg.overlays.begin(), cg.overlays.end(), [](const EventCgOverlay& o) { return o.fading != 0; });
}

void SetEventCgFolder(const std::string& folder) { GetHostScreen().eventCgFolder = folder; }

void SetEventCgBase(const std::string& folder, const std::string& part) {
  GetHostScreen().eventCgBaseParts[folder] = part;
}

std::string GetEventCgFolder() { return GetHostScreen().eventCgFolder; }

}  // namespace torvex
