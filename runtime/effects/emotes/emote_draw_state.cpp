/*
 * Works out where and how a shown emote is drawn at a given time. ComputeDrawItem takes the anchor
 * point, adds the definition's offsets and the pose from EvaluateEmoteAnim, and fills the draw
 * item. The pose starts neutral and passes through the definition's animations in order: movements
 * and rotations add up, while scales and alphas multiply, so several animations can act together.
 */
#include "runtime/effects/emotes/emote_draw_state.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace torvex::emote {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kPopPeakMs = 180.0f;  // 60 % of the default pop of 300 ms
constexpr float kFadeInMs = 120.0f;
constexpr float kFadeOutMs = 200.0f;

// `u` is the position within the current period, from 0 up to but not including 1, and `t` the
// milliseconds since this animation began. Movements are fractions of `amplitude`, so a larger
// emote moves further.
void ApplyPeriodicKind(EmoteAnimKind kind, float u, float t, float amplitude, float flash, EmoteAnimPose* pose) {
  const float s = amplitude;
  switch (kind) {
    case EmoteAnimKind::Bounce: pose->dy -= std::sin(u * kPi) * s * 0.18f; break;
    // Four full swings per period, weakening to half strength: at amplitude 100 they start 6
    // pixels wide to each side and end near 3.
    case EmoteAnimKind::Shake: pose->dx += std::sin(8.0f * kPi * u) * s * 0.06f * (1.0f - 0.5f * u); break;
    case EmoteAnimKind::Pulse: {
      const float v = std::sin(u * kPi);
      pose->scale *= 1.0f + 0.12f * v * v;
      break;
    }
    // The step number is capped before the integer conversion, since converting a float beyond the
    // integer's range is undefined.
    case EmoteAnimKind::Tremble: {
      // A new jitter every 33 ms, the same for the same time.
      const auto n = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::min(t / 33.0f, 1e15f)));
      // The unsigned product wraps, which is well defined. Separate bytes of it drive x and y,
      // each within 2.5 % of the amplitude either way.
      const std::uint32_t h = n * 2654435761u;
      pose->dx += (static_cast<float>((h >> 8) & 0xFFu) / 255.0f - 0.5f) * s * 0.05f;
      pose->dy += (static_cast<float>((h >> 16) & 0xFFu) / 255.0f - 0.5f) * s * 0.05f;
      break;
    }
    case EmoteAnimKind::Float:
      pose->dy -= u * s * 0.6f;
      // Fades in over the first 15 % of the period and out over the last 30 %: at u = 0.85 the
      // alpha factor is 1 - 0.15 / 0.3 = 0.5.
      if (u < 0.15f) {
        pose->alpha *= u / 0.15f;
      } else if (u > 0.7f) {
        pose->alpha *= 1.0f - (u - 0.7f) / 0.3f;
      }
      break;
    case EmoteAnimKind::Spin: pose->rotation += 2.0f * kPi * u; break;
    case EmoteAnimKind::Sway: pose->rotation += std::sin(2.0f * kPi * u) * 0.20943952f; break;
    case EmoteAnimKind::Blink: {
      // With flashing switched off by the player the blink does not dim.
      const float f = std::isnan(flash) ? 0.0f : std::clamp(flash, 0.0f, 1.0f);
      // Dims in the second half of the period: full flash strength leaves 0.15 of the alpha, half
      // strength 0.575. A NaN strength counts as 0.
      if (u >= 0.5f) pose->alpha *= 1.0f - 0.85f * f;
      break;
    }
    case EmoteAnimKind::Drop:
      pose->dy += u * s * 0.5f;
      if (u > 0.65f) pose->alpha *= 1.0f - (u - 0.65f) / 0.35f;
      break;
    default: break;
  }
}

}  // namespace

EmoteAnimPose EvaluateEmoteAnim(const EmoteDef& def, double elapsedMs, std::int32_t lifeMs, float amplitude,
                                bool animEnabled, float flashStrength) {
  EmoteAnimPose pose;
  if (!animEnabled) return pose;
  const double big_t = std::max(0.0, elapsedMs);
  const auto tt = static_cast<float>(big_t);
  bool pop_seen = false;
  // The clamp keeps the index within the three entries read from def.anims, whatever count the
  // definition carries.
  const int count = std::clamp(def.animCount, 0, 3);
  for (int i = 0; i < count; ++i) {
    const EmoteAnimKind kind = def.anims[static_cast<std::size_t>(i)];
    if (kind == EmoteAnimKind::None || kind == EmoteAnimKind::Fade) continue;
    float period = static_cast<float>(def.periodMs);
    if (kind == EmoteAnimKind::Pop) {
      pop_seen = true;
      // A custom period applies to pop only when pop is the only animation.
      if (period <= 0 || count > 1) period = 300.0f;
      const float o = tt / period;
      if (o < 1.0f) {
        // Rises along a quarter sine to 1.25 at 60 % of the period, then falls linearly to 1. With
        // 300 ms the peak is at 180 ms, and at 240 ms the scale is 1.125.
        pose.scale *= o < 0.6f ? 1.25f * std::sin(o / 0.6f * kPi / 2.0f) : 1.25f - (o - 0.6f) * 0.25f / 0.4f;
      }
      continue;
    }
    if (period <= 0) period = static_cast<float>(DefaultAnimPeriodMs(kind));
    // A kind without a positive default period is skipped, as the division below needs one.
    if (period <= 0) continue;
    // Animations listed after pop start when the pop reaches its peak.
    const float t = pop_seen ? tt - kPopPeakMs : tt;
    if (t < 0) continue;
    // With loop 2 and a period of 600 ms the animation stops at 1200 ms; a loop of 0 or less
    // repeats without end.
    if (def.loop > 0 && t >= static_cast<float>(def.loop) * period) continue;
    const float u = std::fmod(t, period) / period;
    ApplyPeriodicKind(kind, u, t, amplitude, flashStrength, &pose);
  }
  // Pop replaces the default fade-in, as it already grows the emote from nothing.
  if (!pop_seen && tt < kFadeInMs) pose.alpha *= tt / kFadeInMs;
  if (lifeMs > 0) {
    // For a life of 1000 ms the alpha is halved at 900 ms and stays 0 from 1000 ms on.
    const float remaining = static_cast<float>(lifeMs) - tt;
    if (remaining < kFadeOutMs) pose.alpha *= remaining > 0 ? remaining / kFadeOutMs : 0.0f;
  }
  return pose;
}

// Returns false for an emote that has not started or has no anchor point, leaving both outputs
// untouched.
bool EmoteRegistry::ComputeDrawItem(const EmoteInstance& instance, double nowMs, bool animEnabled,
                                    float flashStrength, EmoteDrawItem* item, float* alphaFactor) {
  if (!instance.started) return false;
  float ax = 0, ay = 0, factor = 1;
  if (!ComputeAnchorPoint(instance, &ax, &ay, &factor)) return false;
  const double elapsed = nowMs - instance.startAtMs;
  const EmoteDef& def = instance.def;
  float base_w = def.size * def.scale, base_h = base_w;
  if (instance.sourceKind == EmoteSourceKind::Image) {
    base_w = static_cast<float>(instance.textureW) * def.scale;
    base_h = static_cast<float>(instance.textureH) * def.scale;
  }
  // The movements are measured in the height before the pose's scale, so a pop or pulse does not
  // enlarge them.
  const EmoteAnimPose pose = EvaluateEmoteAnim(def, elapsed, def.timeMs, base_h, animEnabled, flashStrength);
  *alphaFactor = factor;
  item->x = ax + def.dx + pose.dx;
  item->y = ay + def.dy + pose.dy;
  item->rotation = pose.rotation;
  const float alpha = pose.alpha * factor;
  // std::clamp would let NaN through, so it is turned into an invisible 0 first.
  item->alpha = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
  item->w = base_w * pose.scale;
  item->h = base_h * pose.scale;
  item->texture = instance.texture;
  if (instance.sourceKind == EmoteSourceKind::Image && !instance.frameTextures.empty() && def.frameMs > 0 &&
      animEnabled) {
    // Frame 0 is the instance's own texture and the extra frames follow it. With two extras at 100
    // ms each, 250 ms gives frame 2, which is frameTextures[1], and 350 ms wraps to frame 0.
    const auto frame = static_cast<std::uint64_t>(std::floor(std::max(0.0, elapsed) / def.frameMs)) %
                       (instance.frameTextures.size() + 1);
    if (frame > 0) item->texture = instance.frameTextures[frame - 1];
  }
  return true;
}

}  // namespace torvex::emote
