// The operations on the eight cut-in slots and their split lines: store
// with the entry phase, clear with a leave from what is shown, the time
// their moves still need, the finish that ends every move, and the per-frame
// phase advance. Every stored record passes the field clamps first.
#include <algorithm>
#include <cmath>

#include "runtime/render/cutin_composition.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/storage/path_forms.h"

namespace torvex {
namespace {

constexpr int kCutinEntering = 0;
constexpr int kCutinShown = 1;
constexpr int kCutinLeaving = 2;
constexpr int kCutinNoTransition = 0;

// NaN fails both comparisons inside std::clamp and would come out unchanged, so it is turned into
// the low bound first: a NaN zoom becomes 0.25.
float CutinFieldClamp(float v, float low, float high) { return std::isnan(v) ? low : std::clamp(v, low, high); }

bool CutinNumberInRange(int n) { return n >= 1 && n <= 8; }

void ClearOneCutin(CutInState& state, int n, int outKind, int ms, double now) {
  const auto i = static_cast<std::size_t>(n - 1);
  CutInSplitEntry& line = state.splits[i];
  if (line.active) {
    if (ms >= 0) line.out_ms = std::min(ms, 10000);
    if (line.out_ms > 0) {
      line.state = kCutinLeaving;
      line.start_time = now;
    } else {
      line = CutInSplitEntry{};
    }
    ++state.changes;
  }
  CutInSlot& slot = state.slots[i];
  if (!slot.active) return;
  if (outKind >= 0 && outKind <= 6) slot.out_kind = outKind;
  if (ms >= 0) slot.out_ms = std::min(ms, 10000);
  if (slot.out_kind != kCutinNoTransition && slot.out_ms > 0) {
    // The look has to be read before state and start_time change below, because it is computed
    // from the phase the slot is still in.
    const float a = ComputeCutinLook(slot, now).opacity;
    const float k = static_cast<float>(slot.opacity) / 100.0f;
    const double g = k > 0.0f ? static_cast<double>(a / k) : 0.0;
    slot.state = kCutinLeaving;
    // Backdating the start lets the leave begin at the opacity now visible instead of jumping to
    // full. With opacity 80 and a look of 0.4, g is 0.4 / 0.8 = 0.5; an out_ms of 600 then starts
    // 300 ms in the past and has 300 ms left. At opacity 0, g is 0 and the leave is already over.
    slot.start_time = now - (1.0 - g) * slot.out_ms;
  } else {
    slot = CutInSlot{};
  }
  ++state.changes;
}

// While a delay is pending, appear_time lies in the future and the difference is negative, so the
// drift counts as running then too.
bool DriftRunning(const CutInSlot& slot, double now) {
  return slot.drift_ms > 0 && now - slot.appear_time < slot.drift_ms;
}

}  // namespace

// Works on a copy, so the caller's record stays as it was. Numbers go to the nearest bound,
// colours lose everything above 24 bits, and unknown kinds fall back to 1.
CutInSlot SanitizeCutinSlot(const CutInSlot& slot) {
  CutInSlot c = slot;
  c.crop_x = std::clamp(c.crop_x, 0, 16384);
  c.crop_y = std::clamp(c.crop_y, 0, 16384);
  c.crop_w = std::clamp(c.crop_w, 0, 16384);
  c.crop_h = std::clamp(c.crop_h, 0, 16384);
  c.pos_x = std::clamp(c.pos_x, -4096, 8192);
  c.pos_y = std::clamp(c.pos_y, -4096, 8192);
  c.pos_w = std::clamp(c.pos_w, 0, 8192);
  c.pos_h = std::clamp(c.pos_h, 0, 8192);
  c.zoom = CutinFieldClamp(c.zoom, 0.25f, 8.0f);
  c.drift_zoom = CutinFieldClamp(c.drift_zoom, 0.25f, 8.0f);
  c.pan_x = CutinFieldClamp(c.pan_x, -4096, 4096);
  c.pan_y = CutinFieldClamp(c.pan_y, -4096, 4096);
  c.drift_x = CutinFieldClamp(c.drift_x, -4096, 4096);
  c.drift_y = CutinFieldClamp(c.drift_y, -4096, 4096);
  c.drift_ms = std::clamp(c.drift_ms, 0, 60000);
  // Must come before the loop, which uses the count to index clips.
  c.clip_count = std::clamp(c.clip_count, 0, 2);
  for (int k = 0; k < c.clip_count; ++k) {
    CutInClipLine& line = c.clips[static_cast<std::size_t>(k)];
    line.x0 = CutinFieldClamp(line.x0, -8192, 8192);
    line.y0 = CutinFieldClamp(line.y0, -8192, 8192);
    line.x1 = CutinFieldClamp(line.x1, -8192, 8192);
    line.y1 = CutinFieldClamp(line.y1, -8192, 8192);
    // A clip line whose ends coincide has no direction. The count is cut at its index, so a bad
    // first line also drops the second one, even if that is valid.
    if (std::fabs(line.x1 - line.x0) + std::fabs(line.y1 - line.y0) < 0.001f) {
      c.clip_count = k;
      break;
    }
  }
  c.border_color &= 0xFFFFFF;
  c.background_color &= 0xFFFFFF;
  c.border_w = std::clamp(c.border_w, 0, 32);
  if (c.in_kind < 0 || c.in_kind > 6) c.in_kind = 1;
  if (c.out_kind < 0 || c.out_kind > 6) c.out_kind = 1;
  c.extra_a = CutinFieldClamp(c.extra_a, -4096, 4096);
  c.extra_b = CutinFieldClamp(c.extra_b, -4096, 4096);
  c.in_ms = std::clamp(c.in_ms, 0, 10000);
  c.out_ms = std::clamp(c.out_ms, 0, 10000);
  c.delay = std::clamp(c.delay, 0, 10000);
  c.z = std::clamp(c.z, -1000, 1000);
  c.opacity = std::clamp(c.opacity, 0, 100);
  c.ease = std::clamp(c.ease, 0, 3);
  return c;
}

CutInSplitEntry SanitizeCutinLine(const CutInSplitEntry& entry) {
  CutInSplitEntry e = entry;
  e.x0 = CutinFieldClamp(e.x0, -8192, 8192);
  e.y0 = CutinFieldClamp(e.y0, -8192, 8192);
  e.x1 = CutinFieldClamp(e.x1, -8192, 8192);
  e.y1 = CutinFieldClamp(e.y1, -8192, 8192);
  e.color &= 0xFFFFFF;
  e.width = CutinFieldClamp(e.width, 0, 64);
  e.line_ms = std::clamp(e.line_ms, 0, 10000);
  e.delay = std::clamp(e.delay, 0, 10000);
  e.out_ms = std::clamp(e.out_ms, 0, 10000);
  e.z = std::clamp(e.z, -1000, 1000);
  return e;
}

// Two dots are refused anywhere in the name, so "a..b.png" fails as well as a step to the parent
// folder.
bool IsUsableCutInImageName(const std::string& name) {
  if (name.empty() || name.size() > 260 || name.find("..") != std::string::npos) return false;
  if (!IsRelativePathForm(name, 0)) return false;  // a leading separator or any ':'
  return std::all_of(name.begin(), name.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would fail the test against 0x20;
    // the cast lets non-ASCII names pass.
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b != 0x7F;
  });
}

void StoreCutinSlot(CutInState& state, int n, const CutInSlot& slot, double now) {
  if (!CutinNumberInRange(n)) return;
  CutInSlot c = SanitizeCutinSlot(slot);
  c.active = true;
  c.state = c.in_kind != kCutinNoTransition && c.in_ms > 0 ? kCutinEntering : kCutinShown;
  // The delay is kept only as a start in the future. Stored at 1000 with delay 200 and in_ms 300,
  // the slot starts at 1200 and AdvanceCutinPhases shows it at 1500.
  c.start_time = c.appear_time = now + c.delay;
  if (c.state == kCutinShown && c.delay > 0) {
    // Invisible until the delay is over, then shown at once.
    c.state = kCutinEntering;
    // With a zero entry time, AdvanceCutinPhases ends the entry on the first call at or after
    // start_time.
    c.in_kind = kCutinNoTransition;
    c.in_ms = 0;
  }
  state.slots[static_cast<std::size_t>(n - 1)] = c;
  ++state.changes;
}

void StoreCutinLine(CutInState& state, int n, const CutInSplitEntry& line, double now) {
  if (!CutinNumberInRange(n)) return;
  CutInSplitEntry e = SanitizeCutinLine(line);
  e.active = true;
  // A line with a delay but no line_ms still has to enter, since only the entering phase waits for
  // start_time.
  e.state = e.line_ms == 0 && e.delay == 0 ? kCutinShown : kCutinEntering;
  e.start_time = now + e.delay;
  state.splits[static_cast<std::size_t>(n - 1)] = e;
  ++state.changes;
}

void ClearCutinSlot(CutInState& state, int n, int outKind, int ms, double now) {
  // Number 0 addresses all eight; other numbers outside 1..8 do nothing.
  if (n == 0) {
    for (int k = 1; k <= 8; ++k) ClearOneCutin(state, k, outKind, ms, now);
  } else if (CutinNumberInRange(n)) {
    ClearOneCutin(state, n, outKind, ms, now);
  }
}

// Takes the longest remaining move, not the sum. Drifts of shown slots are left out, although
// CutinsMoving counts them.
int CutinRemainingMs(const CutInState& state, double now) {
  double r = 0.0;
  for (const CutInSlot& s : state.slots) {
    if (!s.active || s.state == kCutinShown) continue;
    // A pending delay is included because start_time is still ahead: in_ms 300 with a start 200 ms
    // from now gives 500. Overdue moves give a negative value, which the maximum with 0 hides.
    r = std::max(r, (s.state == kCutinEntering ? s.in_ms : s.out_ms) + s.start_time - now);
  }
  for (const CutInSplitEntry& l : state.splits) {
    if (!l.active || l.state == kCutinShown) continue;
    r = std::max(r, (l.state == kCutinEntering ? l.line_ms : l.out_ms) + l.start_time - now);
  }
  // Adding 0.5 rounds to the nearest millisecond; the cap comes before the cast because converting
  // a double beyond the int range is undefined.
  return static_cast<int>(std::min(r + 0.5, 2147483647.0));
}

void FinishCutinTransitions(CutInState& state, double now) {
  bool changed = false;
  for (CutInSlot& s : state.slots) {
    if (!s.active) continue;
    if (s.state == kCutinLeaving) {
      s = CutInSlot{};
      changed = true;
    } else if (s.state == kCutinEntering) {
      s.state = kCutinShown;
      // Moves the appearance back by the whole drift, so DriftRunning compares drift_ms < drift_ms
      // and answers false.
      s.appear_time = now - s.drift_ms;
      changed = true;
    } else if (DriftRunning(s, now)) {
      s.appear_time = now - s.drift_ms;
      changed = true;
    }
  }
  for (CutInSplitEntry& l : state.splits) {
    if (!l.active) continue;
    if (l.state == kCutinLeaving) {
      l = CutInSplitEntry{};
      changed = true;
    } else if (l.state == kCutinEntering) {
      l.state = kCutinShown;
      changed = true;
    }
  }
  if (changed) ++state.changes;
}

// The counter rises once per call, however many records changed phase. A negative elapsed time,
// from a delay, keeps a record entering.
bool AdvanceCutinPhases(CutInState& state, double now) {
  bool changed = false;
  for (CutInSlot& s : state.slots) {
    if (!s.active) continue;
    if (s.state == kCutinEntering && now - s.start_time >= s.in_ms) {
      s.state = kCutinShown;
      changed = true;
    } else if (s.state == kCutinLeaving && now - s.start_time >= s.out_ms) {
      s = CutInSlot{};
      changed = true;
    }
  }
  for (CutInSplitEntry& l : state.splits) {
    if (!l.active) continue;
    if (l.state == kCutinEntering && now - l.start_time >= l.line_ms) {
      l.state = kCutinShown;
      changed = true;
    } else if (l.state == kCutinLeaving && now - l.start_time >= l.out_ms) {
      l = CutInSplitEntry{};
      changed = true;
    }
  }
  if (changed) ++state.changes;
  return changed;
}

// A shown slot still counts while it drifts, and a record waiting for its delay counts because it
// is in the entering phase.
bool CutinsMoving(const CutInState& state, double now) {
  return std::any_of(state.slots.begin(), state.slots.end(),
                     [&](const CutInSlot& s) { return s.active && (s.state != kCutinShown || DriftRunning(s, now)); }) ||
         std::any_of(state.splits.begin(), state.splits.end(),
                     [](const CutInSplitEntry& l) { return l.active && l.state != kCutinShown; });
}

}  // namespace torvex
