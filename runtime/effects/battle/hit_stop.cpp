#include "runtime/effects/battle/hit_stop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/clock.h"
#include "runtime/effects/battle/battle_fx_runner.h"
#include "runtime/effects/fx_items.h"

namespace torvex::battle {
namespace {

constexpr int kMaxHitStopMs = 2000;
constexpr double kMaxFreezeSpanMs = 4000.0;

struct HitStopState {
  bool active = false;
  double startMs = 0, endMs = 0;
  double totalMs = 0;             ///< all finished freezes
  double lastCompensatedMs = -1;   ///< below 0: nothing handed over yet
};

HitStopState& HitStopRecord() {
  static HitStopState state;
  return state;
}

double SteadyMs() { return static_cast<double>(NowUs()) / 1000.0; }

// A freeze whose end has passed joins the total.
void FoldFinishedFreeze(HitStopState& s, double now) {
  if (s.active && s.endMs <= now) {
    s.totalMs += s.endMs - s.startMs;
    s.active = false;
  }
}

}  // namespace

void HitStop(int ms, BattleFxHost* host) {
  if (ms < 1 || IsBattleFxSkipping()) return;
  ms = std::min(ms, kMaxHitStopMs);
  HitStopState& s = HitStopRecord();
  const double now = SteadyMs();
  const double end = now + ms;
  FoldFinishedFreeze(s, now);
  if (s.active) {
    s.endMs = std::max(s.endMs, end);
    if (s.endMs - s.startMs > kMaxFreezeSpanMs) s.endMs = s.startMs + kMaxFreezeSpanMs;
  } else {
    s.startMs = now;
    s.endMs = end;
    s.active = true;
  }
  if (host != nullptr) host->WaitMs(ms);
}

double GetFreezeAwareClockMs() { return ToFreezeAwareMs(SteadyMs()); }

double ToFreezeAwareMs(double steady_ms) {
  HitStopState& s = HitStopRecord();
  FoldFinishedFreeze(s, steady_ms);
  const double running = s.active ? steady_ms - s.startMs : 0.0;
  return steady_ms - s.totalMs - std::max(running, 0.0);
}

void CompensateFreezeTime() {
  HitStopState& s = HitStopRecord();
  const double now = SteadyMs();
  FoldFinishedFreeze(s, now);
  const double frozen = s.totalMs + (s.active ? now - s.startMs : 0.0);
  if (s.lastCompensatedMs < 0) {
    s.lastCompensatedMs = frozen;
    return;
  }
  const double d = std::floor(std::max(0.0, frozen - s.lastCompensatedMs));
  s.lastCompensatedMs += d;
  if (d > 0) DelayFxItemStarts(d);
}

bool IsHitStopFrozen() {
  HitStopState& s = HitStopRecord();
  FoldFinishedFreeze(s, SteadyMs());
  return s.active;
}

void EndHitStopNow() {
  HitStopState& s = HitStopRecord();
  const double now = SteadyMs();
  // A freeze already over counts only up to its end.
  FoldFinishedFreeze(s, now);
  if (!s.active) return;
  s.totalMs += std::max(now - s.startMs, 0.0);
  s.active = false;
}

void ResetHitStopForTesting() { HitStopRecord() = HitStopState{}; }

}  // namespace torvex::battle
