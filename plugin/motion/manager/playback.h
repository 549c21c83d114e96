// Motion playback with fades, loops and cross-fades, keyframe curves, and
// expressions. Slots and the expression refer to the model's records by
// index, so adding motion or expression files during playback keeps them valid.
#pragma once

#include <cstdint>
#include <string>

#include "plugin/motion/model/evaluation.h"
#include "plugin/motion/model/model_data.h"

namespace velmotion {

struct MotionSlot {
  std::int64_t motion = -1;  ///< index into the model's motions, -1 none
  float time = 0.0f;
  float speed = 1.0f;
  float weight = 1.0f;
  bool playing = false;
  bool finished = false;
  float fadeIn = -1.0f;
  float fadeOut = -1.0f;
  float elapsed = 0.0f;
  float fadeOutElapsed = 0.0f;
  bool fadingOut = false;
  std::int32_t loop = -1;
};

struct PlaybackState {
  MotionSlot current;
  MotionSlot fading;
  float defaultFadeMs = 300.0f;
  std::int64_t expression = -1;  ///< index into the model's expressions, -1 none
  float expressionWeight = 0.0f;
  float expressionTarget = 1.0f;
  bool expressionActive = false;
};

/// False (with its log line for an unknown name) when nothing starts.
bool PlayMotion(PlaybackState* state, const MotionModel& model, const char* name, float speed);
bool PlayMotionEx(PlaybackState* state, const MotionModel& model, const char* name, float speed, float fade_in_ms,
                  float fade_out_ms, std::int32_t loop);
void StopMotion(PlaybackState* state);
void StopMotionFade(PlaybackState* state, float fade_ms);
bool SetExpression(PlaybackState* state, const MotionModel& model, const char* name);

float AdvanceMotionSlot(MotionSlot* slot, const MotionModel& model, float dt, float default_fade);
float EvaluateCurve(const MotionCurve& curve, float t);
void UpdateMotion(PlaybackState* state, const MotionModel& model, float dt, ParameterValues* values);
void UpdateExpression(PlaybackState* state, const MotionModel& model, float dt, ParameterValues* values);

}  // namespace velmotion
