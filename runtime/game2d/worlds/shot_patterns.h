// Named shot patterns (aimed, fanned, ring, random volleys) and the emitters
// that fire them into a bullet pool on a timer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/worlds/bullet_pool.h"

namespace torvex {

enum class ShotMode2D : std::int32_t { Aimed = 0, NWay = 1, Ring = 2, Spiral = 3, Random = 4, Fan = 5 };

/// The mode of a mode word, compared after ASCII letters are lowered;
/// an unknown word gives Aimed.
ShotMode2D ShotModeFromWord(std::string_view word);

struct ShotPattern2D {
  std::string name;
  std::string bulletType;
  std::int32_t mode = 0;
  std::int32_t count = 1;
  float spread = 0.0f;
  float speed = 200.0f;
  float speedStep = 0.0f;
  float interval = 1.0f;
  std::int32_t limit = 0;
  float angle = 90.0f;
  float spin = 0.0f;
  float delay = 0.0f;
  std::int32_t layers = 3;
};

struct ShotEmitter2D {
  const ShotPattern2D* pattern = nullptr;
  std::int32_t bulletType = -1;
  float timer = 0.0f;
  float rotation = 0.0f;
  std::int32_t volleys = 0;
  bool done = false;
};

void Stop(ShotEmitter2D& emitter);
void Start(ShotEmitter2D& emitter, const ShotPattern2D* pattern, std::int32_t bulletType);
/// Counts the timer down and fires the volleys that fall due (at most 8);
/// answers how many bullets were spawned.
std::int32_t Update(ShotEmitter2D& emitter, float dt, BulletPoint2D origin, BulletPoint2D target, std::int32_t team,
                    std::int32_t owner, Pcg32& generator, BulletPool2D& pool);
/// Lets the timer run out without firing or building a backlog.
void Cooldown(ShotEmitter2D& emitter, float dt);
/// One volley; answers how many bullets the pool took. A pattern, origin,
/// target or rotation with a NaN or infinite number fires nothing.
std::int32_t FireShotVolley(const ShotPattern2D& pattern, std::int32_t bulletType, BulletPoint2D origin,
                            BulletPoint2D target, float rotation, std::int32_t team, std::int32_t owner,
                            Pcg32& generator, BulletPool2D& pool);

}  // namespace torvex
