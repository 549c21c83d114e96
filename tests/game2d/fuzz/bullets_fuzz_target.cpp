// Fuzz entry of the 2D worlds' shot patterns, spark bursts and wave
// timetables as the script API and data tables hand them over: every number
// straight from the input bytes (NaN and infinities included), then volleys,
// emitter updates, bullet and spark updates and timetable steps. Counts stay
// within +-4096: a count is a number of items to make, not a shape.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/worlds/bullet_pool.h"
#include "runtime/game2d/worlds/shot_patterns.h"
#include "runtime/game2d/worlds/spark_pool.h"
#include "runtime/game2d/worlds/wave_timetable.h"

namespace {

class BulletsFuzzInput {
 public:
  BulletsFuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool Empty() const { return m_at >= m_size; }
  float Float() {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 8) | Byte();
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  std::int32_t Count() { return static_cast<std::int16_t>((Byte() << 8) | Byte()) / 8; }
  std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvex;
  BulletsFuzzInput in(data, size);
  BulletPool2D bullets(512);
  SparkPool2D sparks(256);
  Pcg32 rng;
  BulletType2D type;
  type.name = "t";
  type.motion = static_cast<BulletMotion2D>(in.Byte() % 5);
  type.accel = in.Float();
  type.maxSpeed = in.Float();
  type.turn = in.Float();
  type.homingTurn = in.Float();
  type.waveAmplitude = in.Float();
  type.waveFrequency = in.Float();
  type.life = in.Float();
  type.radius = in.Float();
  bullets.DefineType(type);

  ShotPattern2D pattern;
  pattern.mode = in.Byte() % 7;
  pattern.count = in.Count();
  pattern.spread = in.Float();
  pattern.speed = in.Float();
  pattern.speedStep = in.Float();
  pattern.interval = in.Float();
  pattern.limit = in.Count();
  pattern.angle = in.Float();
  pattern.spin = in.Float();
  pattern.delay = in.Float();
  pattern.layers = in.Count();
  ShotEmitter2D emitter;
  Start(emitter, &pattern, 0);

  SparkBurst2D burst;
  burst.count = in.Count();
  burst.speedMin = in.Float();
  burst.speedMax = in.Float();
  burst.life = in.Float();
  burst.size = in.Float();

  // 24 rows of up to 256 copies each are more than one Advance hands out
  // (4096), so the copies left for the next call are reached; more rows
  // would only sort more copies.
  WaveTimetable2D timetable;
  for (int row = 0; row < 24 && !in.Empty(); ++row) {
    WaveEntry2D entry;
    entry.time = in.Float();
    entry.kind = static_cast<WaveKind2D>(in.Byte() % 3);
    entry.count = in.Count();
    entry.interval = in.Float();
    if (in.Byte() & 1u) break;
    timetable.Add(entry);
  }
  timetable.Finalize();

  // Kept from input to input: each step clears them, and their room is not
  // grown again from nothing for every input.
  static std::vector<WaveEntry2D> due;
  static std::vector<std::int32_t> hits;
  for (int step = 0; step < 16; ++step) {
    const float dt = in.Empty() ? 1.0f / 60.0f : in.Float();
    const BulletPoint2D origin{in.Float(), in.Float()};
    const BulletPoint2D target{in.Float(), in.Float()};
    Update(emitter, dt, origin, target, 3, 1, rng, bullets);
    Cooldown(emitter, dt);
    burst.x = origin.x;
    burst.y = origin.y;
    sparks.Burst(burst, rng);
    bullets.Update(dt, {-1000.0f, -1000.0f, 4000.0f, 4000.0f}, target);
    sparks.Update(dt);
    hits.clear();
    bullets.CollectHits(target.x, target.y, 16.0f, 1u << 3, hits);
    bullets.CountNewGrazes(target.x, target.y, 32.0f, 1u << 3);
    due.clear();
    timetable.Advance(dt, due);
    if (step == 8) timetable.Seek(in.Float());
  }
  (void)timetable.IsFinished();
  return 0;
}
