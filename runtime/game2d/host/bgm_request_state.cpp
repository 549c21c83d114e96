#include "runtime/game2d/host/bgm_request_state.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/platform/game2d_platform.h"

namespace torvex {
namespace {

float BgmDistanceValue(float value) { return std::isfinite(value) && value >= 0 ? value : 0.0f; }

}  // namespace

bool SameBgm(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return false;
  return game2d::NormalizeBgmName(a) == game2d::NormalizeBgmName(b);
}

float PanFromOffset(float x, float listener_x, float view_width) {
  if (!std::isfinite(view_width) || !(view_width > 0)) return 0.0f;
  const float p = (x - listener_x) / (view_width * 0.5f);
  if (!std::isfinite(p)) return 0.0f;
  return std::clamp(p, -1.0f, 1.0f);
}

// The engine's one clock, which the BGM's own volume fades also follow.
double BgmClockSeconds() { return NowSeconds(); }

bool BgmRequestState::Play(game2d::IGame2DPlatform* platform, const std::string& track, std::int32_t fade_ms,
                           double now) {
  if (platform == nullptr || track.empty()) return false;
  if (kind == kPlayPending && SameBgm(name, track)) return true;
  const std::string current = platform->CurrentBgm();
  const std::int32_t d = std::max(fade_ms, 0);
  if (SameBgm(current, track)) {
    // Already playing: a change under way is called off and the level
    // comes back.
    if (kind != kNone) {
      Clear();
      platform->SetBgmVolume(100, d / 2);
    }
    return platform->PlayBgm(track, d);
  }
  if (fade_ms > 0 && !current.empty() && kind != kStopPending) {
    const std::int32_t half = std::max(d / 2, 1);
    const std::int32_t rest = d - half >= 1 ? d - half : 0;
    if (kind == kNone) {
      platform->SetBgmVolume(0, half);
      kind = kPlayPending;
      due = now + half / 1000.0;
    }
    // A fade-out already running keeps its due time; only the track that
    // follows it changes.
    name = track;
    fade = static_cast<std::uint32_t>(rest);
    return true;
  }
  Clear();
  return platform->PlayBgm(track, d);
}

void BgmRequestState::Stop(game2d::IGame2DPlatform* platform, std::int32_t fade_ms, double now) {
  if (platform == nullptr || kind == kStopPending) return;
  const std::int32_t old_kind = kind;
  Clear();
  if (fade_ms >= 1 && !platform->CurrentBgm().empty()) {
    std::int32_t c = fade_ms;
    if (old_kind == kPlayPending) {
      // The music is fading out already for the play that is called off.
      c = std::max(c / 2, 1);
    } else {
      platform->SetBgmVolume(0, c);
    }
    kind = kStopPending;
    due = now + c / 1000.0;
    return;
  }
  platform->StopBgm(0);
}

void BgmRequestState::Tick(game2d::IGame2DPlatform* platform, double now) {
  if (kind != kNone && !(due > now + 1e-9)) Apply(platform);
}

void BgmRequestState::Flush(game2d::IGame2DPlatform* platform) {
  if (kind != kNone) Apply(platform);
}

void BgmRequestState::Apply(game2d::IGame2DPlatform* platform) {
  const std::int32_t taken = kind;
  const std::string track = name;
  const std::uint32_t fade_in = fade;
  Clear();
  if (platform == nullptr) return;
  if (taken == kStopPending) {
    platform->StopBgm(0);
  } else if (taken == kPlayPending &&
             !platform->PlayBgm(track, static_cast<std::int32_t>(std::min<std::uint32_t>(fade_in, 600000)))) {
    Game2DLog("Game2D.playBgm: 曲を鳴らせません: " + track);
    // The old track is silent by now; it is stopped so that it is no
    // longer reported as playing.
    platform->StopBgm(0);
  }
}

void BgmRequestState::Clear() {
  kind = kNone;
  name.clear();
  fade = 0;
  due = 0;
}

std::string BgmRequestState::Name(game2d::IGame2DPlatform* platform) const {
  if (kind == kPlayPending) return name;
  if (kind == kStopPending) return {};
  return platform != nullptr ? platform->CurrentBgm() : std::string();
}

std::int32_t BgmRequestState::Position(game2d::IGame2DPlatform* platform) const {
  if (kind != kNone || platform == nullptr) return -1;
  return platform->BgmPosition();
}

void BgmRequestState::SetSeDistance(float near_distance, float far_distance) {
  near = BgmDistanceValue(near_distance);
  far = BgmDistanceValue(far_distance);
}

}  // namespace torvex
