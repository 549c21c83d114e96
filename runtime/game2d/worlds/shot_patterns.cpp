/*
 * Turns a pattern into bullets in the pool, with angles held in degrees. Start arms an emitter,
 * Update runs its timer down and calls FireShotVolley for each volley that is due, and
 * FireShotVolley picks angles and speeds by mode before SpawnShot hands each bullet to the pool.
 * The emitter keeps a pointer to the pattern, so the pattern must stay alive until Stop or another
 * Start. Timer, rotation and volley count live in the emitter, while the random draws come from
 * the caller's generator.
 */
#include "runtime/game2d/worlds/shot_patterns.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace torvex {

namespace {

struct VolleyContext {
  std::int32_t bulletType;
  BulletPoint2D origin;
  std::int32_t team;
  std::int32_t owner;
  BulletPool2D& pool;
  bool full = false;
};

std::int32_t SpawnShot(VolleyContext& v, float angle, float speed) {
  BulletSpawn2D spawn;
  spawn.typeIndex = v.bulletType;
  spawn.x = v.origin.x;
  spawn.y = v.origin.y;
  spawn.angle = WrapAngle2D(angle);
  spawn.speed = speed;
  spawn.team = v.team;
  spawn.owner = v.owner;
  if (v.pool.Spawn(spawn) >= 0) return 1;
  // Nothing frees a slot during a volley, so the rest of it is lost too.
  v.full = true;
  return 0;
}

// Expects n of at least 1. A partial spread includes both edges: 4 shots over 90 degrees step by
// 30, at -45, -15, 15 and 45 around the centre. From 360 degrees up the divisor is n, so 4 shots
// step by 90 and the last does not land on the first.
std::int32_t FireFan(VolleyContext& v, std::int32_t n, float spread, float centre, float speed) {
  // Besides aiming a lone shot at the centre, this keeps n - 1 from being a zero divisor below.
  if (n == 1) return SpawnShot(v, centre, speed);
  float step = 0.0f;
  float first = centre;
  if (spread >= 360.0f) {
    step = spread / static_cast<float>(n);
  } else {
    step = spread / static_cast<float>(n - 1);
    first = centre - spread / 2.0f;
  }
  std::int32_t fired = 0;
  for (std::int32_t i = 0; i < n && !v.full; ++i) fired += SpawnShot(v, first + static_cast<float>(i) * step, speed);
  return fired;
}

bool AllFinite(std::initializer_list<float> values) {
  return std::all_of(values.begin(), values.end(), [](float f) { return std::isfinite(f); });
}

}  // namespace

ShotMode2D ShotModeFromWord(std::string_view word) {
  std::string lowered(word);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lowered == "nway") return ShotMode2D::NWay;
  if (lowered == "ring") return ShotMode2D::Ring;
  if (lowered == "spiral") return ShotMode2D::Spiral;
  if (lowered == "random") return ShotMode2D::Random;
  if (lowered == "fan") return ShotMode2D::Fan;
  return ShotMode2D::Aimed;
}

void Stop(ShotEmitter2D& emitter) { emitter = ShotEmitter2D{}; }

void Start(ShotEmitter2D& emitter, const ShotPattern2D* pattern, std::int32_t bulletType) {
  emitter.pattern = pattern;
  emitter.bulletType = bulletType;
  // A negative or NaN delay fails the comparison and becomes 0, which makes the first volley due
  // at once.
  emitter.timer = pattern != nullptr && pattern->delay > 0.0f ? pattern->delay : 0.0f;
  emitter.rotation = 0.0f;
  emitter.volleys = 0;
  emitter.done = false;
}

std::int32_t Update(ShotEmitter2D& emitter, float dt, BulletPoint2D origin, BulletPoint2D target, std::int32_t team,
                    std::int32_t owner, Pcg32& generator, BulletPool2D& pool) {
  const ShotPattern2D* pattern = emitter.pattern;
  if (pattern == nullptr || emitter.done) return 0;
  std::int32_t fired = 0;
  emitter.timer -= dt;
  // The small tolerance fires a volley whose timer missed zero only by float rounding. The cap of
  // 8 bounds the work after a long dt.
  for (int volley = 0; volley < 8 && emitter.timer <= 0.00001f && !emitter.done; ++volley) {
    fired += FireShotVolley(*pattern, emitter.bulletType, origin, target, emitter.rotation, team, owner, generator,
                            pool);
    emitter.rotation = WrapAngle2D(emitter.rotation + pattern->spin);
    ++emitter.volleys;
    // A limit of 0 or less never sets done, so the emitter goes on until it is stopped or
    // restarted.
    if (pattern->limit > 0 && emitter.volleys >= pattern->limit) emitter.done = true;
    // Without a positive interval the timer could never climb back above zero, so such a pattern
    // gets one volley per call.
    if (pattern->interval <= 0.0f) {
      emitter.timer = 0.0f;
      return fired;
    }
    // Adding keeps the overshoot, so the average rate holds: a timer at -0.02 with an interval of
    // 0.1 goes to 0.08, not 0.1.
    emitter.timer += pattern->interval;
  }
  // After the 8-volley cap, a debt of up to one second carries over to the next call; a larger one
  // is dropped.
  if (emitter.timer < -1.0f) emitter.timer = 0.0f;
  return fired;
}

// Stopping at zero means a later Update finds one volley due, plus whatever its own dt adds.
void Cooldown(ShotEmitter2D& emitter, float dt) { emitter.timer = std::max(emitter.timer - dt, 0.0f); }

std::int32_t FireShotVolley(const ShotPattern2D& pattern, std::int32_t bulletType, BulletPoint2D origin,
                            BulletPoint2D target, float rotation, std::int32_t team, std::int32_t owner,
                            Pcg32& generator, BulletPool2D& pool) {
  if (bulletType < 0) return 0;
  if (!AllFinite({pattern.spread, pattern.speed, pattern.speedStep, pattern.angle, origin.x, origin.y, target.x,
                  target.y, rotation})) {
    return 0;
  }
  // A count of 0 or less fires as 1, which also keeps the ring's division by n valid.
  const std::int32_t n = std::max(pattern.count, 1);
  // The factor turns radians into degrees. A target exactly on the origin has no direction, so the
  // pattern's own angle stands in.
  const float aim = (target.x != origin.x || target.y != origin.y)
                        ? std::atan2(target.y - origin.y, target.x - origin.x) * 57.295776f
                        : pattern.angle;
  VolleyContext v{bulletType, origin, team, owner, pool};
  std::int32_t fired = 0;
  switch (static_cast<ShotMode2D>(pattern.mode)) {
    case ShotMode2D::Aimed:
      return FireFan(v, n, pattern.spread, aim + rotation, pattern.speed);
    case ShotMode2D::NWay:
      return FireFan(v, n, pattern.spread, pattern.angle + rotation, pattern.speed);
    case ShotMode2D::Ring:
    case ShotMode2D::Spiral:
      for (std::int32_t i = 0; i < n && !v.full; ++i) {
        fired += SpawnShot(v, pattern.angle + rotation + static_cast<float>(i) * 360.0f / static_cast<float>(n),
                           pattern.speed);
      }
      return fired;
    case ShotMode2D::Random:
      // This loop does not stop when the pool is full, so the generator advances equally far
      // however many bullets fit.
      for (std::int32_t i = 0; i < n; ++i) {
        const float u1 = generator.NextUniform();
        const float angle = pattern.angle + rotation + u1 * pattern.spread - pattern.spread / 2.0f;
        float speed = pattern.speed;
        // The second draw happens only with a speed step, so setting it to zero also shifts every
        // later draw from the same generator.
        if (pattern.speedStep != 0.0f) speed = pattern.speed + generator.NextUniform() * pattern.speedStep;
        fired += SpawnShot(v, angle, speed);
      }
      return fired;
    case ShotMode2D::Fan: {
      // Without a speed step the layers would lie on top of each other, so one is fired. Speed 200
      // with step 50 and 3 layers gives 200, 250 and 300.
      const std::int32_t layers = pattern.speedStep != 0.0f ? std::max(pattern.layers, 1) : 1;
      for (std::int32_t i = 0; i < layers && !v.full; ++i) {
        fired += FireFan(v, n, pattern.spread, aim + rotation,
                         pattern.speed + static_cast<float>(i) * pattern.speedStep);
      }
      return fired;
    }
  }
  // Reached when the pattern's plain integer mode matches no enumerator.
  return SpawnShot(v, pattern.angle + rotation, pattern.speed);
}

}  // namespace torvex
