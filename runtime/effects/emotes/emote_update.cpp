// The per-frame life of shown emotes: start after the delay or with the
// text, the sound at the start, expiry, characters never seen, textures
// lost with the device, and the transforms of model emotes.
#include <algorithm>
#include <string>

#include "runtime/effects/emotes/emote_host.h"
#include "runtime/effects/emotes/emote_model.h"

namespace torvex::emote {

namespace {

constexpr double kMaxEntryLagMs = 1000.0;
constexpr double kUnseenCharaMs = 3000.0;

}  // namespace

bool EmoteRegistry::Update(double nowMs, bool animEnabled, float flashStrength) {
  if (shown.empty()) return false;
  for (std::size_t i = shown.size(); i-- > 0;) {
    EmoteInstance& e = shown[i];
    if (!e.started) {
      if (e.waitText && host != nullptr) {
        // The text seen incomplete and then complete: the player finished
        // the line, so the emote starts now rather than after its delay.
        if (!host->IsTextComplete()) {
          e.textIncomplete = true;
        } else if (e.textIncomplete) {
          e.startAtMs = nowMs;
        }
      }
      if (nowMs >= e.startAtMs) {
        e.started = true;
        // Frames that stalled before the start cost at most one second of
        // the entry animation.
        e.startAtMs = std::max(nowMs - kMaxEntryLagMs, e.startAtMs);
        if (!e.muted && !e.def.se.empty() && host != nullptr) host->PlaySe(e.def.se);
      }
    }
    const bool expired = e.started && e.def.timeMs > 0 && nowMs - e.startAtMs >= e.def.timeMs;
    const bool lost = e.targetKind == EmoteTargetKind::Chara && !e.seenWithChara &&
                      nowMs - e.createdAtMs > kUnseenCharaMs;
    if (expired || lost) {
      RemoveAt(i);
      continue;
    }
    if (e.textureLost &&
        (e.sourceKind == EmoteSourceKind::Shape || e.sourceKind == EmoteSourceKind::Image)) {
      e.textureLost = false;
      std::string ignored;
      LoadVisual(e, &ignored);
    }
    if (e.modelInstance <= 0) continue;
    const bool is_anime = e.sourceKind == EmoteSourceKind::Anime;
    EmoteDrawItem item;
    float factor = 1.0f;
    if (ComputeDrawItem(e, nowMs, animEnabled, flashStrength, &item, &factor)) {
      const float base = e.def.size * e.def.scale;
      const float f = item.w > 0 && e.def.size > 0 && base > 0 ? item.w / base : 1.0f;
      if (host != nullptr) {
        host->SetModelTransform(is_anime, e.modelInstance, item.x, item.y, f * e.def.scale, item.alpha,
                                item.alpha > 0.004f);
      }
      e.modelShown = true;
    } else if (e.modelShown || !e.started) {
      if (host != nullptr) host->SetModelTransform(is_anime, e.modelInstance, 0, 0, 1.0f, 0, false);
      e.modelShown = false;
    }
  }
  return true;
}

}  // namespace torvex::emote
