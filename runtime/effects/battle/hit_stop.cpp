#include "runtime/effects/battle/hit_stop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/clock.h"
#include "runtime/effects/battle/battle_fx_runner.h"
#include "runtime/effects/fx_items.h"

namespace torvex::battle {
namespace {

// Kept in whole microseconds of the steady clock, so that a freeze ends
// exactly when the clock reaches its end.
constexpr std::int64_t kMaxHitStopUs = 2000 * 1000;
constexpr std::int64_t kMaxFreezeSpanUs = 4000 * 1000;

struct HitStopState {
  bool active = false;
  std::int64_t startUs = 0, endUs = 0;
  std::int64_t totalUs = 0;            ///< all finished freezes
  std::int64_t lastCompensatedUs = -1;  ///< below 0: nothing handed over yet
};

HitStopState& HitStopRecord() {
  static HitStopState state;
  return state;
}

std::int64_t SteadyUs() { return static_cast<std::int64_t>(NowUs()); }

// A freeze whose end has passed joins the total.
void FoldFinishedFreeze(HitStopState& s, std::int64_t now) {
  if (s.active && s.endUs <= now) {
    s.totalUs += s.endUs - s.startUs;
    s.active = false;
  }
}

std::int64_t FrozenUs(HitStopState& s, std::int64_t now) {
  FoldFinishedFreeze(s, now);
  return s.totalUs + (s.active ? std::max<std::int64_t>(now - s.startUs, 0) : 0);
}

}  // namespace

void HitStop(int ms, BattleFxHost* host) {
  if (ms < 1 || IsBattleFxSkipping()) return;
  const std::int64_t us = std::min<std::int64_t>(static_cast<std::int64_t>(ms) * 1000, kMaxHitStopUs);
  HitStopState& s = HitStopRecord();
  const std::int64_t now = SteadyUs();
  FoldFinishedFreeze(s, now);
  if (s.active) {
    s.endUs = std::min(std::max(s.endUs, now + us), s.startUs + kMaxFreezeSpanUs);
  } else {
    s.startUs = now;
    s.endUs = now + us;
    s.active = true;
  }
  if (host != nullptr) host->WaitMs(static_cast<int>(us / 1000));
}

double GetFreezeAwareClockMs() {
  const std::int64_t now = SteadyUs();
  return static_cast<double>(now - FrozenUs(HitStopRecord(), now)) / 1000.0;
}

double ToFreezeAwareMs(double steady_ms) {
  const auto now = static_cast<std::int64_t>(std::llround(steady_ms * 1000.0));
  return static_cast<double>(now - FrozenUs(HitStopRecord(), now)) / 1000.0;
}

void CompensateFreezeTime() {
  HitStopState& s = HitStopRecord();
  const std::int64_t frozen = FrozenUs(s, SteadyUs());
  if (s.lastCompensatedUs < 0) {
    s.lastCompensatedUs = frozen;
    return;
  }
  // Whole milliseconds only; the rest waits for the next call.
  const std::int64_t d = std::max<std::int64_t>(0, frozen - s.lastCompensatedUs) / 1000;
  s.lastCompensatedUs += d * 1000;
  if (d > 0) DelayFxItemStarts(static_cast<std::uint32_t>(d));
}

bool IsHitStopFrozen() {
  HitStopState& s = HitStopRecord();
  FoldFinishedFreeze(s, SteadyUs());
  return s.active;
}

void EndHitStopNow() {
  HitStopState& s = HitStopRecord();
  const std::int64_t now = SteadyUs();
  // A freeze already over counts only up to its end.
  FoldFinishedFreeze(s, now);
  if (!s.active) return;
  s.totalUs += std::max<std::int64_t>(now - s.startUs, 0);
  s.active = false;
}

void ResetHitStopForTesting() { HitStopRecord() = HitStopState{}; }

}  // namespace torvex::battle
