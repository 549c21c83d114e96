#include "plugin/motion/manager/playback.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/debug_output.h"

namespace velmotion {
namespace {

std::int64_t IndexOf(const Motion* found, const MotionModel& model) {
  return found == nullptr ? -1 : found - model.motions.data();
}

const Motion* MotionAt(const MotionModel& model, std::int64_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < model.motions.size()
             ? &model.motions[static_cast<std::size_t>(index)]
             : nullptr;
}

const Motion* Lookup(const MotionModel& model, const char* name) {
  const Motion* found = model.FindMotion(name);
  if (found == nullptr) torvex::DebugPrintf("[velmotion] モーション '%s' が見つかりません\n", name);
  return found;
}

bool Loops(const MotionSlot& slot, const Motion& motion) { return slot.loop < 0 ? motion.loop : slot.loop != 0; }

float DefaultOf(const MotionModel& model, const std::string& id) {
  for (const ModelParameter& p : model.parameters) {
    if (p.name == id) return p.defaultValue;
  }
  return 0.0f;
}

}  // namespace

bool PlayMotion(PlaybackState* state, const MotionModel& model, const char* name, float speed) {
  if (name == nullptr) return false;
  const Motion* motion = Lookup(model, name);
  if (motion == nullptr) return false;
  state->fading = MotionSlot();
  state->current = MotionSlot();
  state->current.motion = IndexOf(motion, model);
  state->current.speed = speed;
  state->current.playing = true;
  return true;
}

bool PlayMotionEx(PlaybackState* state, const MotionModel& model, const char* name, float speed, float fade_in_ms,
                  float fade_out_ms, std::int32_t loop) {
  if (name == nullptr) return false;
  const Motion* motion = Lookup(model, name);
  if (motion == nullptr) return false;
  float fade_in = fade_in_ms;
  if (fade_in < 0.0f) fade_in = motion->fadeIn > 0.0f ? motion->fadeIn : state->defaultFadeMs;
  fade_in = std::max(0.0f, fade_in);
  const float cross_fade = fade_out_ms >= 0.0f ? fade_out_ms : fade_in;
  if (state->current.playing && state->current.motion >= 0 && cross_fade > 0.0f) {
    state->fading = state->current;
    state->fading.fadeOutElapsed = 0.0f;
    state->fading.fadeOut = cross_fade;
    state->fading.fadingOut = true;
  } else {
    state->fading = MotionSlot();
  }
  MotionSlot& slot = state->current;
  slot = MotionSlot();
  slot.motion = IndexOf(motion, model);
  slot.speed = speed;
  slot.weight = fade_in > 0.0f ? 0.0f : 1.0f;
  slot.fadeIn = fade_in;
  slot.fadeOut = motion->fadeOut > 0.0f ? motion->fadeOut : -1.0f;
  slot.loop = loop;
  slot.playing = true;
  return true;
}

void StopMotion(PlaybackState* state) {
  state->current.playing = false;
  state->current.motion = -1;
  state->fading = MotionSlot();
}

void StopMotionFade(PlaybackState* state, float fade_ms) {
  if (fade_ms <= 0.0f || !state->current.playing || state->current.motion < 0) {
    StopMotion(state);
    return;
  }
  state->fading = state->current;
  state->fading.fadeOut = fade_ms;
  state->fading.fadingOut = true;
  state->fading.fadeOutElapsed = 0.0f;
  state->current.playing = false;
  state->current.motion = -1;
}

bool SetExpression(PlaybackState* state, const MotionModel& model, const char* name) {
  if (name == nullptr) return false;
  const Expression* found = model.FindExpression(name);
  if (found == nullptr) return false;
  state->expression = found - model.expressions.data();
  state->expressionWeight = 0.0f;
  state->expressionTarget = 1.0f;
  state->expressionActive = true;
  return true;
}

float AdvanceMotionSlot(MotionSlot* slot, const MotionModel& model, float dt, float default_fade) {
  const Motion* motion = MotionAt(model, slot->motion);
  if (motion == nullptr) return 0.0f;
  const float duration = motion->duration;
  if (slot->fadingOut) {
    slot->fadeOutElapsed += dt;
    const float d = slot->fadeOut < 0.0f ? default_fade : slot->fadeOut;
    const float w = d > 0.0f ? 1.0f - slot->fadeOutElapsed / d : 0.0f;
    if (d <= 0.0f || w <= 0.0f) {
      slot->playing = false;
      slot->motion = -1;
      return 0.0f;
    }
    slot->time += dt * slot->speed;
    if (duration > 0.0f && slot->time >= duration) {
      slot->time = Loops(*slot, *motion) ? std::fmod(slot->time, duration) : duration;
    }
    slot->weight = w;
    return w;
  }
  if (!slot->playing) return 0.0f;
  slot->time += dt * slot->speed;
  slot->elapsed += dt;
  const bool loops = Loops(*slot, *motion);
  if (slot->time >= duration) {
    if (loops) {
      slot->time = duration > 0.0f ? std::fmod(slot->time, duration) : 0.0f;
    } else {
      slot->time = duration;
      slot->playing = false;
      slot->finished = true;
    }
  }
  float f = 1.0f;
  if (slot->fadeIn >= 0.0f) {
    f = slot->fadeIn > 0.0f ? std::clamp(slot->elapsed / slot->fadeIn, 0.0f, 1.0f) : 1.0f;
  } else if (motion->fadeIn > 0.0f) {
    f = std::clamp(slot->time / motion->fadeIn, 0.0f, 1.0f);
  }
  const float e = slot->fadeOut >= 0.0f ? slot->fadeOut : motion->fadeOut;
  if (!loops && e > 0.0f && e > duration - slot->time) f *= std::clamp((duration - slot->time) / e, 0.0f, 1.0f);
  slot->weight = std::clamp(f, 0.0f, 1.0f);
  return slot->weight;
}

float EvaluateCurve(const MotionCurve& curve, float t) {
  const auto& k = curve.keyframes;
  if (k.empty()) return 0.0f;
  if (t <= k.front().time) return k.front().value;
  if (t >= k.back().time) return k.back().value;
  std::size_t i = 0;
  for (; i + 1 < k.size(); ++i) {
    if (k[i].time <= t && t <= k[i + 1].time) break;
  }
  if (i + 1 >= k.size()) return k.back().value;
  if (k[i].stepped) return k[i].value;
  const float span = k[i + 1].time - k[i].time;
  if (span < 0.001f) return k[i].value;
  const float y0 = k[i].value;
  const float y1 = k[i + 1].value;
  float m0 = k[i].outTangent;
  float m1 = k[i + 1].inTangent;
  const float u = (t - k[i].time) / span;
  const float linear = y0 + (y1 - y0) * u;
  if (std::fabs(m0) < 0.0001f && std::fabs(m1) < 0.0001f) {
    if (k.size() < 3) return linear;
    if (i > 0 && k[i + 1].time - k[i - 1].time > 0.001f) {
      m0 = (k[i + 1].value - k[i - 1].value) / (k[i + 1].time - k[i - 1].time);
    }
    if (i + 2 < k.size() && k[i + 2].time - k[i].time > 0.001f) {
      m1 = (k[i + 2].value - k[i].value) / (k[i + 2].time - k[i].time);
    }
    if (std::fabs(m0) < 0.0001f && std::fabs(m1) < 0.0001f) return linear;
  }
  const float u2 = u * u;
  const float u3 = u2 * u;
  return (2 * u3 - 3 * u2 + 1) * y0 + (u3 - 2 * u2 + u) * m0 * span + (-2 * u3 + 3 * u2) * y1 +
         (u3 - u2) * m1 * span;
}

void UpdateMotion(PlaybackState* state, const MotionModel& model, float dt, ParameterValues* values) {
  const float wb = AdvanceMotionSlot(&state->fading, model, dt, state->defaultFadeMs);
  const float wa = AdvanceMotionSlot(&state->current, model, dt, state->defaultFadeMs);
  if (wa <= 0.0f && wb <= 0.0f) return;
  std::unordered_map<std::string, float> sum;
  std::unordered_map<std::string, float> weight_sum;
  const auto add = [&](const MotionSlot& slot, float w) {
    const Motion* motion = MotionAt(model, slot.motion);
    if (w <= 0.0f || motion == nullptr) return;
    for (const MotionCurve& curve : motion->curves) {
      sum[curve.param] += EvaluateCurve(curve, slot.time) * w;
      weight_sum[curve.param] += w;
    }
  };
  // A slot that just ended keeps its motion for this update's weight.
  add(state->fading, wb);
  add(state->current, wa);
  for (const auto& [id, ws] : weight_sum) {
    if (ws <= 0.0001f) continue;
    const float c = std::clamp(ws, 0.0f, 1.0f);
    const float avg = sum[id] / ws;
    const float base = DefaultOf(model, id);
    (*values)[id] = base + (avg - base) * c;
  }
}

void UpdateExpression(PlaybackState* state, const MotionModel& model, float dt, ParameterValues* values) {
  if (!state->expressionActive || state->expression < 0 ||
      static_cast<std::size_t>(state->expression) >= model.expressions.size()) {
    return;
  }
  const Expression& e = model.expressions[static_cast<std::size_t>(state->expression)];
  float a = state->expressionWeight;
  const float b = state->expressionTarget;
  const float fade = a < b ? e.fadeIn : e.fadeOut;
  if (fade > 0.0f) {
    const float step = dt / fade;
    a = a < b ? std::min(b, a + step) : std::max(b, a - step);
  } else {
    a = b;
  }
  state->expressionWeight = a;
  if (b <= 0.0f && a <= 0.001f) {
    state->expressionActive = false;
    state->expression = -1;
    state->expressionWeight = 0.0f;
    return;
  }
  for (const ExpressionParam& p : e.params) {
    const auto it = values->find(p.param);
    const float cur = it == values->end() ? 0.0f : it->second;
    float v;
    if (p.blend == 1) {
      v = cur + p.value * a;
    } else if (p.blend == 2) {
      v = cur * ((p.value - 1.0f) * a + 1.0f);
    } else {
      v = cur + (p.value - cur) * a;
    }
    (*values)[p.param] = v;
  }
}

}  // namespace velmotion
