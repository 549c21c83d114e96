/*
 * Fires timed cues once each and turns elapsed milliseconds into a fade gain. Fire compares the
 * cues with a playback position and marks the ones it reports, until ResetFired arms them again. A
 * fade is set up by one of the Start calls, moved on by Advance and read through Volume; when the
 * curve reaches 1, Advance drops the mode to kNone and raises the finished flag. The two classes
 * share no state.
 */
#include "plugin/velaudio/fade_cue.h"

#include <algorithm>
#include <cstdio>

namespace velaudio {

bool CuePointManager::Add(int ms, int id) {
  if (ms < 0) return false;
  m_entries.push_back({ms, id, false});
  return true;
}

void CuePointManager::ResetFired() {
  for (auto& e : m_entries) e.fired = false;
}

void CuePointManager::Fire(int position_ms, const std::function<void(int)>& callback) {
  for (auto& e : m_entries) {
    if (e.fired || e.ms > position_ms) continue;
    // Marked before the callback runs, so a cue whose callback throws is not reported again by the
    // next Fire.
    e.fired = true;
    if (callback) callback(e.id);
  }
}

std::string CuePointManager::Dump() const {
  std::size_t pending = 0;
  std::string ids;
  for (const auto& e : m_entries) {
    if (!e.fired) ++pending;
    if (!ids.empty()) ids += ",";
    ids += std::to_string(e.id);
  }
  return "CuePointManager { count=" + std::to_string(m_entries.size()) + ", pending=" + std::to_string(pending) +
         ", ids=[" + ids + "] }";
}

int FadeController::StartFadeIn(int ms) {
  // No length means no fade: the volume jumps to its end value and finished is set at once. The
  // codes returned, 0, 1 and here in StartFadeOut 2, equal the FadeMode values.
  if (ms <= 0) {
    m_volume = 1.0f;
    m_mode = FadeMode::kNone;
    m_finished = true;
    return 0;
  }
  m_elapsed = 0;
  m_duration = ms;
  m_volume = 0.0f;
  m_mode = FadeMode::kFadeIn;
  m_finished = false;
  return 1;
}

int FadeController::StartFadeOut(int ms) {
  if (ms <= 0) {
    m_volume = 0.0f;
    m_mode = FadeMode::kNone;
    m_finished = true;
    return 0;
  }
  m_elapsed = 0;
  m_duration = ms;
  m_volume = 1.0f;
  m_mode = FadeMode::kFadeOut;
  m_finished = false;
  return 2;
}

void FadeController::Advance(int step_ms) {
  if (m_mode == FadeMode::kNone || m_duration < 1) return;
  m_elapsed += step_ms;
  const float t = std::clamp(static_cast<float>(m_elapsed) / static_cast<float>(m_duration), 0.0f, 1.0f);
  // Halfway, at t = 0.5, linear gives 0.5, ease-in 0.25 and ease-out 0.75.
  float f = t;
  if (m_curve == FadeCurve::kEaseIn)
    f = t * t;
  else if (m_curve == FadeCurve::kEaseOut)
    f = 1.0f - (1.0f - t) * (1.0f - t);
  if (f >= 1.0f) {
    // Stores the exact end gain, so no rounding remainder stays audible after a fade-out.
    m_volume = m_mode == FadeMode::kFadeIn ? 1.0f : 0.0f;
    m_mode = FadeMode::kNone;
    m_finished = true;
  } else {
    m_volume = m_mode == FadeMode::kFadeIn ? f : 1.0f - f;
  }
}

std::string FadeController::Dump() const {
  const char* mode = m_mode == FadeMode::kFadeIn ? "FadeIn" : m_mode == FadeMode::kFadeOut ? "FadeOut" : "None";
  const char* curve = m_curve == FadeCurve::kEaseIn ? "EaseIn" : m_curve == FadeCurve::kEaseOut ? "EaseOut" : "Linear";
  char buf[128];
  std::snprintf(buf, sizeof buf, "FadeController { mode=%s, volume=%.3f, elapsed=%d, duration=%d, finished=%s, curve=%s }",
                mode, static_cast<double>(m_volume), m_elapsed, m_duration, m_finished ? "true" : "false", curve);
  return buf;
}

}  // namespace velaudio
