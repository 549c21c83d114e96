/*
 * Drives one model's mouth from the playing voice, one step per frame. Select names the model and
 * resets its state; Update then sends the measured level, or, when the level is negative, eases
 * toward random targets that alternate between wide and narrow. Sound queries and model calls go
 * through a shared set of hooks, each falling back to the real function when empty.
 */
#include "runtime/effects/voice_lip_sync.h"

#include <algorithm>
#include <utility>

#include "platform/clock.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/media/audio_channels.h"
#include "runtime/plugins/model_libraries.h"

namespace torvex {
namespace {

constexpr float kPhaseMs = 100.0f;
constexpr float kFirstStepMs = 16.0f;
constexpr float kLongestStepMs = 100.0f;
constexpr float kApproachMs = 40.0f;

VoiceLipSyncHooks& LipSyncTestHooks() {
  static VoiceLipSyncHooks hooks;
  return hooks;
}

bool LipSyncVoicePlays() {
  const VoiceLipSyncHooks& hooks = LipSyncTestHooks();
  return hooks.is_voice_playing ? hooks.is_voice_playing() : IsVoicePlaying();
}
float LipSyncVoiceLevel() {
  const VoiceLipSyncHooks& hooks = LipSyncTestHooks();
  return hooks.voice_level ? hooks.voice_level() : GetVoiceLevel();
}
void SendMouthValue(int handle, float value) {
  if (LipSyncTestHooks().set_value) {
    LipSyncTestHooks().set_value(handle, value);
  } else {
    MotionSetLipSyncValue(handle, value);
  }
}
void EnableModelLipSync(int handle, bool on) {
  if (LipSyncTestHooks().set_enabled) {
    LipSyncTestHooks().set_enabled(handle, on);
  } else {
    MotionSetLipSync(handle, on);
  }
}

}  // namespace

void VoiceLipSync::Update() {
  if (m_model <= 0) return;
  // The engine clock counts microseconds: nanoseconds / 1e6 as milliseconds.
  const double now_ms = static_cast<double>(NowUs()) * 1000.0 / 1000000.0;
  // A last time of 0 means no earlier frame, so a nominal step is used.
  const float dt = m_last_ms > 0.0 ? static_cast<float>(now_ms - m_last_ms) : kFirstStepMs;
  m_last_ms = now_ms;
  // A long pause counts as 100 ms and a clock running backward as 0.
  const float step = std::min(kLongestStepMs, std::max(0.0f, dt));
  if (!LipSyncVoicePlays()) {
    // Sends the closing 0 once, not on each silent frame.
    if (m_value > 0.0f) {
      m_value = 0.0f;
      SendMouthValue(m_model, 0.0f);
    }
    m_countdown = 0.0f;
    return;
  }
  const float level = LipSyncVoiceLevel();
  if (level >= 0.0f) {
    m_value = level;
    SendMouthValue(m_model, m_value);
    return;
  }
  m_countdown -= step;
  if (m_countdown <= 0.0f) {
    std::uint32_t x = m_random;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m_random = x;
    const float r = static_cast<float>(x & 0xFFFFFFu) / 16777215.0f;
    // The flag tells the phase just ending: after open comes 0 to 0.07, otherwise 0.1 to 0.29.
    m_target = m_open_phase ? 0.07f * r : 0.1f + 0.19f * r;
    m_open_phase = !m_open_phase;
    m_countdown = kPhaseMs;
  }
  // A 16 ms step covers 0.4 of the gap; from 40 ms on it lands on the target instead of
  // overshooting.
  m_value += (m_target - m_value) * (step >= kApproachMs ? 1.0f : step / kApproachMs);
  SendMouthValue(m_model, m_value);
}

void VoiceLipSync::Select(int handle) {
  if (handle != m_model) {
    // Must run before m_model is overwritten, or the old mouth would stay open.
    if (m_model > 0) SendMouthValue(m_model, 0.0f);
    m_model = handle;
    m_value = 0.0f;
    m_countdown = 0.0f;
    m_target = 0.0f;
    m_open_phase = false;
  }
  if (handle > 0) EnableModelLipSync(handle, true);
}

VoiceLipSync& GetVoiceLipSync() {
  static VoiceLipSync record;
  return record;
}

void UpdateVoiceLipSync() { GetVoiceLipSync().Update(); }

void SetVoiceLipSyncHooksForTest(VoiceLipSyncHooks hooks) { LipSyncTestHooks() = std::move(hooks); }

void SetVoiceLipSyncModel(int handle) { GetVoiceLipSync().Select(handle); }

}  // namespace torvex
