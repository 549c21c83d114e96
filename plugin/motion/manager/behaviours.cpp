/*
 * Drives blinking, lip sync and physics by writing model parameters into a shared value map. The
 * caller owns the state structs and passes them to an update function with the elapsed time in
 * milliseconds; the setters only change state, which the next update turns into parameter values.
 * Blinking scales whatever value it finds, lip sync overwrites it, and physics both reads and
 * writes the map. The order of the updates therefore matters: physics sees only what was written
 * before it ran.
 */
#include "plugin/motion/manager/behaviours.h"

#include <algorithm>
#include <cmath>

namespace velmotion {
namespace {

constexpr float kDegrees = 57.29578f;

float ValueOr(const ParameterValues& values, const std::string& id, float fallback) {
  const auto it = values.find(id);
  return it == values.end() ? fallback : it->second;
}

// The instance's own list wins over the model's, and the defaults serve only when both are empty.
// The result refers to one of the arguments, so they must outlive it.
const std::vector<std::string>& Ids(const std::vector<std::string>& own, const std::vector<std::string>& model_ids,
                                    const std::vector<std::string>& defaults) {
  if (!own.empty()) return own;
  return model_ids.empty() ? defaults : model_ids;
}

void DrawPause(BlinkState* b) {
  b->closeness = 0.0f;
  std::uint32_t x = b->randomState;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  b->randomState = x;
  b->countdown = b->minIntervalMs +
                 (b->maxIntervalMs - b->minIntervalMs) * (static_cast<float>(x & 0xFFFFFFu) / 16777215.0f);
}

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

std::vector<std::string> SplitParamList(const char* text) {
  std::vector<std::string> ids;
  if (text == nullptr) return ids;
  const std::string all(text);
  std::size_t start = 0;
  // Blank pieces are dropped and the rest trimmed: "A, ,B " gives A and B. At the last piece `end`
  // is the text's size, so `start` passes it and the loop stops.
  while (start <= all.size()) {
    std::size_t end = all.find(',', start);
    if (end == std::string::npos) end = all.size();
    std::string piece = all.substr(start, end - start);
    const auto first = piece.find_first_not_of(" \t");
    if (first != std::string::npos) {
      const auto last = piece.find_last_not_of(" \t");
      ids.push_back(piece.substr(first, last - first + 1));
    }
    start = end + 1;
  }
  return ids;
}

void SetAutoBlink(BlinkState* b, std::int32_t handle, bool on) {
  // Only the change from off to on restarts the cycle; switching on again leaves a running blink
  // alone.
  if (on && !b->autoBlink) {
    b->blinkState = 0;
    b->blinkElapsed = 0.0f;
    b->closeness = 0.0f;
    // Mixing in the handle lets instances that start from the same state draw different pauses.
    b->randomState ^= static_cast<std::uint32_t>(handle) * 0x9E3779B1u;
    if (b->randomState == 0) b->randomState = 0x92D68CA2u;
    b->countdown = b->minIntervalMs;
    b->autoBlink = true;
    return;
  }
  // blinkApplied stays set when switching off, so the next UpdateAutoBlink can put the unblinked
  // values back.
  b->autoBlink = on;
  if (!on) {
    b->blinkState = 0;
    b->closeness = 0.0f;
  }
}

void SetAutoBlinkTiming(BlinkState* b, float min_interval, float max_interval, float close_ms, float closed_ms,
                        float open_ms) {
  // Intervals must be above 0, while durations may be 0 for an instant phase; other values keep
  // the current setting.
  if (min_interval > 0.0f) b->minIntervalMs = min_interval;
  if (max_interval > 0.0f) b->maxIntervalMs = max_interval;
  // DrawPause needs max not below min: a new min of 5000 against a max of 4000 raises max to 5000.
  if (b->minIntervalMs > b->maxIntervalMs) b->maxIntervalMs = b->minIntervalMs;
  if (close_ms >= 0.0f) b->closeMs = close_ms;
  if (closed_ms >= 0.0f) b->closedMs = closed_ms;
  if (open_ms >= 0.0f) b->openMs = open_ms;
}

void UpdateAutoBlink(BlinkState* b, const MotionModel& model, float dt, ParameterValues* values) {
  static const std::vector<std::string> kDefaults = {"ParamEyeLOpen", "ParamEyeROpen"};
  const std::vector<std::string>& ids = Ids(b->blinkParams, model.eyeBlinkParams, kDefaults);
  if (!b->autoBlink) {
    // Restores the values once, then forgets them so that switching on again captures fresh ones.
    if (b->blinkApplied) {
      for (std::size_t i = 0; i < ids.size() && i < b->baseValues.size(); ++i) (*values)[ids[i]] = b->baseValues[i];
      b->blinkApplied = false;
      b->baseValues.clear();
      b->lastWritten.clear();
    }
    return;
  }
  b->blinkElapsed += dt;
  // Phases: 0 waits, 1 closes, 2 holds shut, 3 opens. At most one change happens per call, and
  // time beyond a phase's end is not carried over.
  switch (b->blinkState) {
    case 0:
      b->countdown -= dt;
      b->closeness = 0.0f;
      if (b->countdown <= 0.0f) {
        b->blinkState = 1;
        b->blinkElapsed = 0.0f;
      }
      break;
    case 1:
      b->closeness = b->closeMs <= 0.0f ? 1.0f : std::clamp(b->blinkElapsed / b->closeMs, 0.0f, 1.0f);
      if (b->blinkElapsed >= b->closeMs) {
        b->blinkState = 2;
        b->blinkElapsed = 0.0f;
        b->closeness = 1.0f;
      }
      break;
    case 2:
      b->closeness = 1.0f;
      if (b->blinkElapsed >= b->closedMs) {
        b->blinkState = 3;
        b->blinkElapsed = 0.0f;
      }
      break;
    case 3:
      b->closeness = b->openMs <= 0.0f ? 0.0f : 1.0f - std::clamp(b->blinkElapsed / b->openMs, 0.0f, 1.0f);
      if (b->blinkElapsed >= b->openMs) {
        b->blinkState = 0;
        b->blinkElapsed = 0.0f;
        DrawPause(b);
      }
      break;
    default:
      b->blinkState = 0;
      DrawPause(b);
      break;
  }
  // Runs on the first blinking update and whenever the number of ids changes; a parameter missing
  // from the map counts as 1, fully open.
  if (b->baseValues.size() != ids.size()) {
    b->baseValues.resize(ids.size());
    b->lastWritten.resize(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) b->baseValues[i] = b->lastWritten[i] = ValueOr(*values, ids[i], 1.0f);
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const float cur = ValueOr(*values, ids[i], 1.0f);
    // A value that differs from the last one written here was set by someone else and becomes the
    // new base. With base 0.8 and closeness 0.25 the write is 0.6; finding 0.6 next time keeps 0.8
    // as base. Without this test the eye would shrink further on each update.
    if (std::fabs(cur - b->lastWritten[i]) > 0.0001f) b->baseValues[i] = cur;
    const float value = (1.0f - b->closeness) * b->baseValues[i];
    (*values)[ids[i]] = value;
    b->lastWritten[i] = value;
  }
  b->blinkApplied = true;
}

// Returns -1 for no usable input, distinct from 0 for silence. Channels are averaged before
// squaring, so opposite samples cancel, and an incomplete last frame is ignored. A constant 16384
// gives 0.5.
float LipSyncLevel(const std::int16_t* samples, int count, int channels) {
  if (samples == nullptr || count <= 0) return -1.0f;
  if (channels < 1) channels = 1;
  const int frames = count / channels;
  if (frames < 1) return -1.0f;
  double acc = 0.0;
  for (int f = 0; f < frames; ++f) {
    double sum = 0.0;
    for (int c = 0; c < channels; ++c) sum += samples[static_cast<std::size_t>(f) * channels + c];
    const double m = sum / channels;
    acc += m * m;
  }
  const double rms = std::sqrt(acc / frames);
  return static_cast<float>(std::clamp(rms / 32768.0, 0.0, 1.0));
}

void SetLipSyncTuning(LipSyncState* lip, float gain, float attack, float release_per_second) {
  if (gain > 0.0f) lip->gain = std::clamp(gain, 0.01f, 20.0f);
  if (attack >= 0.0f) lip->attack = std::clamp(attack, 0.01f, 1.0f);
  // A release of 0 is accepted and holds the mouth open, since it then never falls.
  if (release_per_second >= 0.0f) lip->releasePerSecond = std::min(release_per_second, 100.0f);
}

void UpdateLipSync(LipSyncState* lip, const MotionModel& model, float dt, ParameterValues* values) {
  static const std::vector<std::string> kDefaults = {"ParamMouthOpenY"};
  if (!lip->lipSync) return;
  lip->silence += dt;
  // `silence` is not reset here, so whoever supplies a new level must also set it back, or the
  // level drops to 0 after 150 ms.
  if (lip->silence > 150.0f) lip->level = 0.0f;
  const float target = std::clamp(lip->gain * lip->level, 0.0f, 1.0f);
  // Opening closes a share of the gap per call, whatever `dt` is: 0.2 toward 1.0 with attack 0.5
  // gives 0.6. Closing depends on time: 50 ms at 6 per second lowers 0.8 to 0.5, but not below the
  // target.
  if (target >= lip->mouth) {
    lip->mouth += (target - lip->mouth) * std::clamp(lip->attack, 0.0f, 1.0f);
  } else {
    lip->mouth = std::max(lip->mouth - dt / 1000.0f * lip->releasePerSecond, target);
  }
  lip->mouth = std::clamp(lip->mouth, 0.0f, 1.0f);
  for (const std::string& id : Ids(lip->lipSyncParams, model.lipSyncParams, kDefaults)) (*values)[id] = lip->mouth;
}

void UpdatePhysics(std::vector<PhysicsChainState>* states, const MotionModel& model, float dt, float wind_x,
                   ParameterValues* values) {
  if (dt <= 0.0f || model.physics.empty()) return;
  // A long pause counts as at most 100 ms, which keeps one step from throwing the springs far out.
  const float h = std::min(dt, 100.0f) / 1000.0f;
  // States pair with chains by index and the list only grows, so a changed chain order needs a
  // reset.
  if (states->size() < model.physics.size()) states->resize(model.physics.size());
  for (std::size_t c = 0; c < model.physics.size(); ++c) {
    const PhysicsChain& chain = model.physics[c];
    PhysicsChainState& s = (*states)[c];
    // A chain without inputs and outputs is a single spring; its position uses the velocity just
    // updated.
    if (chain.inputs.empty() && chain.outputs.empty()) {
      s.velocity += (-chain.stiffness * s.position - chain.damping * s.velocity + chain.gravity + wind_x * chain.wind) * h;
      s.position += s.velocity * h;
      s.velocity = Finite(std::clamp(s.velocity, -1000.0f, 1000.0f));
      s.position = Finite(std::clamp(s.position, -500.0f, 500.0f));
      (*values)[chain.param] = s.position;
      continue;
    }
    float sum_angle = 0.0f;
    float sum_x = 0.0f;
    for (const PhysicsInput& in : chain.inputs) {
      const auto it = values->find(in.param);
      if (it == values->end()) continue;
      float v = it->second * in.scale;
      if (in.reflect) v = -v;
      if (in.type == PhysicsAxis::angle) sum_angle += v;
      if (in.type == PhysicsAxis::x) sum_x += v;
    }
    const float length = chain.length > 0.01f ? chain.length : 1.0f;
    // Sideways input becomes a lean in degrees: sum_x of 100 with length 1 gives 45, to which the
    // angle inputs are added.
    float target = std::atan2(sum_x, 100.0f * length) * kDegrees + sum_angle;
    if (chain.delayMs > 1.0f) {
      // Smoothing moves a share of the way per step: 20 ms against a delay of 200 ms covers a
      // tenth of the gap.
      const float alpha = std::clamp(h / (chain.delayMs / 1000.0f), 0.0f, 1.0f);
      target = s.smoothedTarget + (target - s.smoothedTarget) * alpha;
    }
    s.smoothedTarget = target;
    const float gy = chain.gravityDir.y == 0.0f ? 1.0f : chain.gravityDir.y;
    const float gravity_angle = std::atan2(chain.gravityDir.x, gy) * kDegrees;
    const float wind_term = wind_x * chain.wind * 10.0f;
    const float mass = chain.mass > 0.01f ? chain.mass : 1.0f;
    const auto n = static_cast<std::size_t>(std::clamp(chain.segments, 1, 16));
    // The new segments start at rest, except the first, which takes over the position and velocity
    // saved below.
    if (s.angles.size() != n) {
      s.angles.assign(n, 0.0f);
      s.velocities.assign(n, 0.0f);
      s.angles[0] = s.position;
      s.velocities[0] = s.velocity;
    }
    for (std::size_t i = 0; i < n; ++i) {
      // The first segment follows the target and each later one follows its predecessor's angle,
      // already updated in this step.
      const float prev = i == 0 ? s.smoothedTarget : s.angles[i - 1];
      const float li = i < chain.segmentLengths.size() && chain.segmentLengths[i] > 0.01f ? chain.segmentLengths[i] : 1.0f;
      const float a = s.angles[i];
      const float acc = ((gravity_angle - a) * chain.gravity + (prev - a) * chain.stiffness + wind_term) /
                        (li * length * mass);
      float& vel = s.velocities[i];
      vel += acc * h * 60.0f;
      // The share is capped at 1, so damping can stop the motion but never reverse it.
      vel -= vel * std::clamp(h * chain.damping * 60.0f, 0.0f, 1.0f);
      s.angles[i] = a + h * vel;
      // Finite turns NaN into 0; left in the state, it would spoil all later steps.
      vel = Finite(std::clamp(vel, -5000.0f, 5000.0f));
      s.angles[i] = Finite(std::clamp(s.angles[i], -720.0f, 720.0f));
    }
    s.position = s.angles[0];
    s.velocity = s.velocities[0];
    if (chain.outputs.empty()) {
      if (!chain.param.empty()) (*values)[chain.param] = s.angles[0];
      continue;
    }
    for (const PhysicsOutput& out : chain.outputs) {
      if (out.param.empty()) continue;
      const auto k = static_cast<std::size_t>(std::clamp<std::int64_t>(out.segment, 0, static_cast<std::int64_t>(n) - 1));
      float v = s.angles[k] * out.scale;
      if (out.reflect) v = -v;
      // Limits apply only when max is above min; equal limits mean none.
      if (out.max > out.min) v = std::clamp(v, out.min, out.max);
      const float w = std::clamp(out.weight, 0.0f, 1.0f);
      // Blends with the value already in the map: 10 toward 30 at weight 0.25 gives 15. Outputs
      // sharing a parameter therefore build on each other in list order.
      const float cur = ValueOr(*values, out.param, 0.0f);
      (*values)[out.param] = cur + (v - cur) * w;
    }
  }
}

// Keeps the segment counts, and leaves parameters already written as they are until the next
// update.
void ResetPhysics(std::vector<PhysicsChainState>* states) {
  for (PhysicsChainState& s : *states) {
    s.position = s.velocity = s.smoothedTarget = 0.0f;
    std::fill(s.angles.begin(), s.angles.end(), 0.0f);
    std::fill(s.velocities.begin(), s.velocities.end(), 0.0f);
  }
}

}  // namespace velmotion
