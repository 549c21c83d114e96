// Automatic blinking, lip-sync from a sound level, and physics chains: the
// per-update behaviours that write an instance's parameters on their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/motion/model/evaluation.h"
#include "plugin/motion/model/model_data.h"

namespace velmotion {

struct BlinkState {
  bool autoBlink = false;
  std::vector<std::string> blinkParams;
  float minIntervalMs = 2500.0f;
  float maxIntervalMs = 6000.0f;
  float closeMs = 70.0f;
  float closedMs = 60.0f;
  float openMs = 150.0f;
  float countdown = 0.0f;
  std::int32_t blinkState = 0;  ///< 0 waiting, 1 closing, 2 closed, 3 opening
  float blinkElapsed = 0.0f;
  float closeness = 0.0f;
  std::uint32_t randomState = 0x92D68CA2u;
  std::vector<float> baseValues;
  std::vector<float> lastWritten;
  bool blinkApplied = false;
};

struct LipSyncState {
  bool lipSync = false;
  std::vector<std::string> lipSyncParams;
  float level = 0.0f;
  float mouth = 0.0f;
  float attack = 0.35f;
  float gain = 3.5f;
  float releasePerSecond = 3.0f;
  float silence = 0.0f;
};

struct PhysicsChainState {
  float position = 0.0f;
  float velocity = 0.0f;
  float smoothedTarget = 0.0f;
  std::vector<float> angles;
  std::vector<float> velocities;
};

/// Ids cut at ',' and trimmed of spaces and tabs; empty pieces dropped.
std::vector<std::string> SplitParamList(const char* text);

void SetAutoBlink(BlinkState* blink, std::int32_t handle, bool on);
void SetAutoBlinkTiming(BlinkState* blink, float min_interval, float max_interval, float close_ms, float closed_ms,
                        float open_ms);
void UpdateAutoBlink(BlinkState* blink, const MotionModel& model, float dt, ParameterValues* values);

/// The level of interleaved 16-bit samples (RMS of the channel means / 32768), or -1 when there are none.
float LipSyncLevel(const std::int16_t* samples, int count, int channels);
void SetLipSyncTuning(LipSyncState* lip, float gain, float attack, float release_per_second);
void UpdateLipSync(LipSyncState* lip, const MotionModel& model, float dt, ParameterValues* values);

/// Steps every chain by `dt` ms with the total horizontal wind `wind_x`.
void UpdatePhysics(std::vector<PhysicsChainState>* states, const MotionModel& model, float dt, float wind_x,
                   ParameterValues* values);
void ResetPhysics(std::vector<PhysicsChainState>* states);

}  // namespace velmotion
