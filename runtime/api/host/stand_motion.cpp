#include "runtime/api/host/stand_motion.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "runtime/api/host/api_host_state.h"

namespace torvex {
namespace {

// Hop and shake added onto a sample; `force` takes them whenever their
// duration is above 0 (past times), else only while active.
void AddHopAndShake(const StandMotion& m, double t, bool force, StandSample* s) {
  if ((m.hop.active || force) && m.hop.duration > 0) {
    const double h = (t - m.hop.start) / m.hop.duration;
    if (h >= 0.0 && h < 1.0) {
      const double count = std::max(m.hop.count, 1);
      const double q = std::fmod(h, 1.0 / count) * count;
      s->y -= static_cast<float>(m.hop.height * 4.0 * q * (1.0 - q));
    }
  }
  if ((m.shake.active || force) && m.shake.duration > 0) {
    const double h = (t - m.shake.start) / m.shake.duration;
    if (h >= 0.0 && h < 1.0) {
      const float phase = static_cast<float>(((t - m.shake.start) / 1000.0) * 2.0 * 3.14159265 * 14.0);
      const float fade = static_cast<float>(1.0 - h);
      const float a = m.shake.amplitude;
      const float vertical = std::sin(phase * 1.37f + 1.1f) * fade * a;
      const float horizontal = std::sin(phase) * fade * a;
      switch (m.shake.axis) {
        case 0: s->x += horizontal; break;
        case 1: s->y += vertical; break;
        case 2: s->x += horizontal; s->y += vertical * 0.7f; break;
        default: s->x += horizontal; s->y += vertical; break;
      }
    }
  }
}

}  // namespace

// `past`: the channels sampled for any time and hop and shake taken whenever
// their duration is above 0, so past times (trail images) can be asked.
StandSample Sample(int slot, double t, bool past) {
  StandSample s;
  if (slot < 0 || slot >= kStandSlotCount) return s;
  const StandMotion& m = GetStandMotions()[static_cast<std::size_t>(slot)];
  float* out[4] = {&s.x, &s.y, &s.scale, &s.opacity};
  for (std::size_t i = 0; i < 4; ++i) {
    *out[i] = past ? m.tweens[i].SampleAt(m.current[i], t) : m.tweens[i].ValueAt(m.current[i], t);
  }
  AddHopAndShake(m, t, past, &s);
  return s;
}

StandSample SampleStandMotion(int slot, double t) { return Sample(slot, t, false); }
StandSample SampleStandMotionAt(int slot, double t) { return Sample(slot, t, true); }

StandTrailSettings GetStandTrail(int slot, double t) {
  if (slot < 0 || slot >= kStandSlotCount) return {};
  const StandMotion& m = GetStandMotions()[static_cast<std::size_t>(slot)];
  const StandTrailSettings& set =
      (m.trailOverride.count > 0 && t < m.trailOverrideExpiry) ? m.trailOverride : m.trailBase;
  if (set.count > 0 && m.trailStart > 0 && t < m.trailStart + static_cast<double>(set.spacingMs) * set.count) {
    return set;
  }
  return {};
}

void SpeakerFocus::Follow(const SpeakerFocusState& settings) {
  enabled = settings.on;
  percent = settings.dim_percent;
  fadeMs = settings.fade_ms;
  // A line with a speaker dims the others; a line without one dims everybody
  // only under the narration rule.
  lineActive = settings.speaker_set;
  focusActive = settings.speaker_named || settings.narration;
  target = settings.speaker;
}

SpeakerFocus& SpeakerFocus::Get() {
  return HostState().speakerFocus;
}

void SpeakerFocus::Reset() {
  target.clear();
  m_slots = {};
}

float SpeakerFocus::BrightnessFor(int slot, std::string_view key_in, double t) {
  if (slot < 0 || slot > 31) return 1.0f;
  const std::string key = AsciiToLower(key_in);
  float v = 1.0f;
  if (enabled && lineActive && focusActive) {
    const bool speaking = !target.empty() && !key.empty() && (key == target || SameCharacterBase(target, key));
    v = speaking ? 1.0f : static_cast<float>(percent) / 100.0f;
  }
  Entry& e = m_slots[static_cast<std::size_t>(slot)];
  auto now = [&]() {
    if (fadeMs <= 0 || e.from == e.to) return e.to;
    const double p = std::clamp((t - e.start) / fadeMs, 0.0, 1.0);
    return static_cast<float>(e.from + (e.to - e.from) * p);
  };
  if (e.initialised && e.key == key) {
    if (v != e.to) {
      e.from = now();
      e.to = v;
      e.start = t;
    }
    return now();
  }
  e.initialised = true;
  e.key = key;
  e.from = e.to = v;
  e.start = t;
  return v;
}

bool SpeakerFocus::IsFading(double t) const {
  if (fadeMs <= 0) return false;
  return std::any_of(m_slots.begin(), m_slots.end(),
                     [&](const Entry& e) { return e.initialised && e.from != e.to && t - e.start < fadeMs; });
}

std::string CharacterBaseName(std::string_view key) {
  const std::size_t pos = key.rfind('_');
  if (pos == std::string_view::npos || pos == 0 || pos + 1 == key.size()) return {};
  return std::string(key.substr(0, pos));
}

bool SameCharacterBase(std::string_view a, std::string_view b) {
  if (a == b) return false;
  const std::string base = CharacterBaseName(a);
  return !base.empty() && base == CharacterBaseName(b);
}

std::map<std::string, std::int32_t>& GetFitOffsetTable() {
  return HostState().fitOffsets;
}

std::int32_t GetFitOffset(std::string_view folder) {
  const auto& table = GetFitOffsetTable();
  auto it = table.find(AsciiToLower(folder));
  return it == table.end() ? 0 : it->second;
}

void SetFitOffset(std::string_view folder, std::int32_t offset) {
  GetFitOffsetTable()[AsciiToLower(folder)] = std::clamp(offset, -2160, 2160);
}

}  // namespace torvex
