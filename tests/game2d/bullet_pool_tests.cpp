// The bullet pool (slots, free list, types, motion, hits and grazes) and the
// shot patterns and emitters that fill it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/worlds/bullet_pool.h"
#include "runtime/game2d/worlds/shot_patterns.h"

namespace torvex {
namespace {

// So large that leaving the bounds ends no bullet with a finite position in the tests that use it,
// which leaves age, motion and types to be checked on their own.
constexpr BulletRect2D kWide{-1e6f, -1e6f, 2e6f, 2e6f};

// The position keeps its default, which the checks below expect to be the origin. A type of -1
// makes a typeless bullet.
BulletSpawn2D Shot(std::int32_t type, float angle, float speed, std::int32_t team = 3) {
  BulletSpawn2D s;
  s.typeIndex = type;
  s.angle = angle;
  s.speed = speed;
  s.team = team;
  return s;
}

TEST(BulletPool, SlotsFreeListAndFullPool) {
  BulletPool2D pool(4096);
  // An empty pool hands out its slots in rising order from 0. Later checks rely on this to know
  // which bullet sits in which slot.
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(pool.Spawn(Shot(-1, 0, 0)), i);
  EXPECT_EQ(pool.Spawn(Shot(-1, 0, 0)), -1);
  EXPECT_EQ(pool.AliveCount(), 4096);
  EXPECT_EQ(pool.HighWaterMark(), 4096);
  // Only the first of these four calls may count. If the second also put the slot on the free
  // list, two later spawns would share slot 1234.
  pool.Free(1234);
  pool.Free(1234);  // already dead
  pool.Free(-1);
  pool.Free(4096);
  EXPECT_EQ(pool.AliveCount(), 4095);
  EXPECT_EQ(pool.HighWaterMark(), 4096) << "Free keeps the mark";
  EXPECT_EQ(pool.Spawn(Shot(-1, 0, 0)), 1234);

  pool.Reset(4096);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pool.Spawn(Shot(-1, 0, 0)), i);

  // Typeless: radius 4, no life limit; out-of-range queries answer fixed values.
  EXPECT_EQ(pool.RadiusOf(0), 4.0f);
  EXPECT_EQ(pool.TypeIndexOf(0), -1);
  EXPECT_FALSE(pool.IsAlive(-1));
  EXPECT_EQ(pool.TypeIndexOf(9999), -1);
  EXPECT_EQ(pool.RadiusOf(9999), 0.0f);

  pool.Free(2);
  // No bullet belongs to team 7, but the call still trims the mark: slots 0 and 1 are alive and
  // slot 2 is dead, so it drops to 2.
  pool.RemoveTeam(7);
  EXPECT_EQ(pool.HighWaterMark(), 2) << "RemoveTeam lowers the mark past dead slots";
  pool.RemoveTeam(3);
  EXPECT_EQ(pool.AliveCount(), 0);
  EXPECT_EQ(pool.HighWaterMark(), 0);
  pool.Spawn(Shot(-1, 0, 0));
  pool.Clear();
  EXPECT_EQ(pool.AliveCount(), 0);
  EXPECT_EQ(pool.Spawn(Shot(-1, 0, 0)), 0);
  // A negative capacity gives a pool without slots, in which each spawn fails with -1.
  EXPECT_EQ(BulletPool2D(-5).Spawn(Shot(-1, 0, 0)), -1);
}

TEST(BulletPool, UpdateAgesMovesAndRemoves) {
  BulletPool2D pool;
  // Only the name is set, so the limit of 10 seconds seen below is the default life of a type.
  BulletType2D life10;
  life10.name = "short";
  const std::int32_t t = pool.DefineType(life10);
  const std::int32_t s = pool.Spawn(Shot(t, 0, 10));
  // None of these steps may age or move a bullet. NaN needs care because it compares false with
  // every number, so a plain "dt <= 0" check would let it through.
  for (float dt : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    pool.Update(dt, kWide, {});
    EXPECT_EQ(pool.AgeOf(s), 0.0f) << dt;
    EXPECT_EQ(pool.PositionOf(s).x, 0.0f) << dt;
  }
  // Nine steps of one second at speed 10 give x = 90 and age 9. The tenth reaches the life limit,
  // and since age is checked before motion x never becomes 100.
  for (int i = 0; i < 9; ++i) pool.Update(1.0f, kWide, {});
  EXPECT_TRUE(pool.IsAlive(s));
  EXPECT_FLOAT_EQ(pool.PositionOf(s).x, 90.0f);
  pool.Update(1.0f, kWide, {});
  EXPECT_FALSE(pool.IsAlive(s)) << "removed in the update that reaches age 10";
  // The slot is dead but still answers with its last position until it is used again.
  EXPECT_FLOAT_EQ(pool.PositionOf(s).x, 90.0f) << "before it moves";
  EXPECT_EQ(pool.HighWaterMark(), 0);

  // Bounds: exactly on the edge stays, beyond it goes in the same update.
  const BulletRect2D box{0, 0, 100, 100};
  // One second at speed 100 ends exactly on x = 100, which is still inside; 101 is not.
  const std::int32_t edge = pool.Spawn(Shot(-1, 0, 100));
  const std::int32_t beyond = pool.Spawn(Shot(-1, 0, 101));
  pool.Update(1.0f, box, {});
  EXPECT_TRUE(pool.IsAlive(edge));
  EXPECT_FALSE(pool.IsAlive(beyond));
  BulletSpawn2D nan_shot = Shot(-1, 0, 0);
  // A NaN position is neither inside nor outside by plain comparison. It has to be removed all the
  // same, or the bullet would stay until its life ran out.
  nan_shot.x = std::numeric_limits<float>::quiet_NaN();
  const std::int32_t lost = pool.Spawn(nan_shot);
  pool.Update(0.1f, kWide, {});
  EXPECT_FALSE(pool.IsAlive(lost));
}

TEST(BulletPool, AccelTurnHomingAndWave) {
  BulletPool2D pool;
  BulletType2D brake;
  brake.name = "brake";
  // Ten seconds at -50 take the speed from 50 to 50 - 500 = -450. A maxSpeed of 100 limits both
  // signs, hence -100, while a maxSpeed of 0 sets no limit.
  brake.accel = -50.0f;
  brake.maxSpeed = 100.0f;
  // Life 0 means no age limit. With the default life the bullets would be gone after the ten
  // one-second updates.
  brake.life = 0.0f;
  BulletType2D unbounded = brake;
  unbounded.name = "unbounded";
  unbounded.maxSpeed = 0.0f;
  const std::int32_t a = pool.Spawn(Shot(pool.DefineType(brake), 0, 50));
  const std::int32_t b = pool.Spawn(Shot(pool.DefineType(unbounded), 0, 50));
  for (int i = 0; i < 10; ++i) pool.Update(1.0f, kWide, {});
  EXPECT_EQ(pool.SpeedOf(a), -100.0f);
  EXPECT_EQ(pool.VelocityOf(a).x, -100.0f) << "flies backwards";
  EXPECT_EQ(pool.SpeedOf(b), -450.0f);

  BulletType2D curve;
  curve.name = "curve";
  curve.turn = 100.0f;
  // 170 + 100 * 0.5 = 220, which wraps to 220 - 360 = -140.
  const std::int32_t c = pool.Spawn(Shot(pool.DefineType(curve), 170, 10));
  pool.Update(0.5f, kWide, {});
  EXPECT_FLOAT_EQ(pool.AngleOf(c), -140.0f) << "wrapped";

  BulletType2D homing;
  homing.name = "homing";
  homing.motion = BulletMotion2D::Homing;
  homing.homingTurn = 90.0f;
  const std::int32_t h = pool.DefineType(homing);
  // Speed 0 keeps the bullet at the origin, so the direction to (1000, 1000) stays 45 degrees. In
  // half a second it may turn 90 * 0.5 = 45, just enough to get there.
  const std::int32_t far = pool.Spawn(Shot(h, 0, 0));
  pool.Update(0.5f, kWide, {1000.0f, 1000.0f});
  EXPECT_FLOAT_EQ(pool.AngleOf(far), 45.0f) << "turned by at most 45 towards 45";
  BulletSpawn2D near_shot = Shot(h, 0, 0);
  // This one is half a unit past the target, whose direction is 180 degrees. So close to the
  // target the direction would flip from step to step, so the heading is kept.
  near_shot.x = 1000.5f;
  const std::int32_t near = pool.Spawn(near_shot);
  pool.Update(0.5f, kWide, {1000.0f, 0.0f});
  EXPECT_EQ(pool.AngleOf(near), 0.0f) << "within 1 unit keeps its heading";

  BulletType2D wave;
  wave.name = "wave";
  wave.motion = BulletMotion2D::Wave;
  wave.waveAmplitude = 10.0f;
  wave.waveFrequency = 1.0f;
  wave.life = 0.0f;
  const std::int32_t w = pool.Spawn(Shot(pool.DefineType(wave), 0, 100));
  // The sideways offset is a sine of amplitude 10 at one swing per second, and its rate of change
  // at age 0 is 2 * pi * 1 * 10, about 62.8.
  EXPECT_FLOAT_EQ(pool.VelocityOf(w).y, 2.0f * 3.1415927f * 10.0f);
  float low = 0.0f;
  float high = 0.0f;
  // 120 steps make 2 seconds, or two full swings, so both extremes are passed. Forward travel is
  // 100 * 2 = 200, not slowed by the swing.
  for (int i = 0; i < 120; ++i) {
    pool.Update(1.0f / 60.0f, kWide, {});
    low = std::min(low, pool.PositionOf(w).y);
    high = std::max(high, pool.PositionOf(w).y);
  }
  EXPECT_NEAR(high, 10.0f, 0.1f);
  EXPECT_NEAR(low, -10.0f, 0.1f);
  EXPECT_NEAR(pool.PositionOf(w).x, 200.0f, 0.01f);
}

TEST(BulletPool, RedefinedTypeKeepsIndexAndRadius) {
  BulletPool2D pool;
  BulletType2D type;
  type.name = "orb";
  type.radius = 6.0f;
  const std::int32_t index = pool.DefineType(type);
  const std::int32_t s = pool.Spawn(Shot(index, 0, 0));
  // Defining the same name again replaces the type in place. Bullets in flight look up life
  // through the index and follow the change, but their radius was fixed when they were spawned.
  type.radius = 20.0f;
  type.life = 0.5f;
  EXPECT_EQ(pool.DefineType(type), index);
  EXPECT_EQ(pool.FindType("orb"), index);
  // Type names are case-sensitive, unlike the shot mode words.
  EXPECT_EQ(pool.FindType("Orb"), -1);
  EXPECT_EQ(pool.TypeAt(1), nullptr);
  pool.Update(0.5f, kWide, {});
  EXPECT_FALSE(pool.IsAlive(s)) << "follows the new life";
  EXPECT_EQ(pool.RadiusOf(s), 6.0f) << "radius as at the spawn";
  pool.ResetAll();
  EXPECT_EQ(pool.TypeCount(), 0u);
}

TEST(BulletPool, HitsGrazesAndTeams) {
  BulletPool2D pool;
  const std::int32_t inside = pool.Spawn(Shot(-1, 0, 0, 3));
  BulletSpawn2D touching = Shot(-1, 0, 0, 3);
  touching.x = 9.0f;  // radius 4 + 5 = 9: touching does not count
  pool.Spawn(touching);
  pool.Spawn(Shot(-1, 0, 0, 1));
  // A mask has 32 bits, and shifting by 32 or more or by a negative count is undefined in C++, so
  // such teams must be sorted out before the shift.
  for (std::int32_t team : {32, -1, 40}) pool.Spawn(Shot(-1, 0, 0, team));
  // The entry 77 must survive: CollectHits appends to the caller's list, and its result counts
  // only the new entries.
  std::vector<std::int32_t> hits{77};
  EXPECT_EQ(pool.CollectHits(0, 0, 5, 1u << 3, hits), 1);
  EXPECT_EQ(hits, (std::vector<std::int32_t>{77, inside}));
  EXPECT_EQ(pool.CollectHits(0, 0, 5, 0xFFFFFFFFu, hits), 2) << "teams outside 0..31 match no mask";
  EXPECT_EQ(pool.CountNewGrazes(0, 0, 5, 1u << 3), 1);
  EXPECT_EQ(pool.CountNewGrazes(0, 0, 5, 1u << 3), 0) << "counted once in its life";
  // The reach is now 4 + 10 = 14, past the bullet at 9. The one at the origin was counted before
  // and adds nothing.
  EXPECT_EQ(pool.CountNewGrazes(0, 0, 10, 1u << 3), 1) << "the other one, now inside";
}

// Angles of the bullets a volley spawned, in slot order.
std::vector<float> AnglesOf(const BulletPool2D& pool) {
  std::vector<float> angles;
  // The mark is the end of the range that can hold live bullets. In a fresh pool slot order is
  // also spawn order, which the expected angle lists need.
  for (std::int32_t i = 0; i < pool.HighWaterMark(); ++i) {
    if (pool.IsAlive(i)) angles.push_back(pool.AngleOf(i));
  }
  return angles;
}

std::vector<float> SpeedsOf(const BulletPool2D& pool) {
  std::vector<float> speeds;
  for (std::int32_t i = 0; i < pool.HighWaterMark(); ++i) {
    if (pool.IsAlive(i)) speeds.push_back(pool.SpeedOf(i));
  }
  return speeds;
}

TEST(ShotPatterns, VolleyGeometry) {
  struct Case {
    const char* mode;
    std::int32_t count;
    float spread;
    BulletPoint2D target;
    std::vector<float> angles;
  };
  // The spread runs from edge to edge: 5 bullets over 60 degrees lie 60 / 4 = 15 apart around the
  // aim. At 360 the ends would meet, so the step is 360 / count: 4 bullets from 90 give 90, 180,
  // 270 and 360, wrapped to 90, -180, -90 and 0. The nway and ring modes start at the pattern's
  // angle and ignore the target, and a count of 0 still fires one bullet.
  const std::vector<Case> cases = {
      {"aimed", 5, 60, {0, 100}, {60, 75, 90, 105, 120}},
      {"aimed", 3, 20, {0, 0}, {80, 90, 100}},  // target at the origin: the pattern's angle
      {"nway", 4, 360, {100, 0}, {90, -180, -90, 0}},
      {"nway", 3, 360, {100, 0}, {90, -150, -30}},
      {"RING", 4, 0, {100, 0}, {90, -180, -90, 0}},
      {"ring", 0, 0, {100, 0}, {90}},
      {"fan", 1, 0, {-100, 0}, {-180}},
      {"whatever", 2, 10, {100, 0}, {-5, 5}},  // unknown word: aimed
  };
  for (const Case& c : cases) {
    BulletPool2D pool;
    Pcg32 rng;
    ShotPattern2D pattern;
    pattern.mode = static_cast<std::int32_t>(ShotModeFromWord(c.mode));
    pattern.count = c.count;
    pattern.spread = c.spread;
    EXPECT_EQ(FireShotVolley(pattern, 0, {0, 0}, c.target, 0, 3, 9, rng, pool),
              static_cast<std::int32_t>(c.angles.size()))
        << c.mode;
    const std::vector<float> got = AnglesOf(pool);
    ASSERT_EQ(got.size(), c.angles.size()) << c.mode;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.angles[i], 1e-4f) << c.mode << " " << i;
    EXPECT_EQ(pool.OwnerOf(0), 9);
    EXPECT_EQ(pool.TeamOf(0), 3);
  }

  BulletPool2D pool;
  Pcg32 rng;
  ShotPattern2D fan;
  fan.mode = static_cast<std::int32_t>(ShotMode2D::Fan);
  fan.speed = 100.0f;
  EXPECT_EQ(FireShotVolley(fan, 0, {0, 0}, {0, 1}, 0, 3, 0, rng, pool), 1) << "speedStep 0: one fan";
  // The layers differ only in speed, so with a step of 0 they would lie on top of each other and
  // just one is fired. A step of 40 gives 100, 140 and 180.
  fan.speedStep = 40.0f;
  pool.Clear();
  EXPECT_EQ(FireShotVolley(fan, 0, {0, 0}, {0, 1}, 0, 3, 0, rng, pool), 3);
  EXPECT_EQ(SpeedsOf(pool), (std::vector<float>{100, 140, 180}));
  // Spawn takes -1 as a typeless bullet, but a volley treats it as no type and fires nothing.
  EXPECT_EQ(FireShotVolley(fan, -1, {0, 0}, {0, 1}, 0, 3, 0, rng, pool), 0) << "no bullet type";

  // A full pool takes part of a volley and ends it.
  BulletPool2D small(5);
  fan.count = 1000000;
  // The product is 10^12, far beyond 32 bits, so the volley must stop at the first failed spawn
  // and not rely on a total worked out beforehand.
  fan.layers = 1000000;
  EXPECT_EQ(FireShotVolley(fan, 0, {0, 0}, {0, 1}, 0, 3, 0, rng, small), 5);
}

TEST(ShotPatterns, RandomVolleysReplayFromTheGeneratorState) {
  ShotPattern2D spray;
  spray.mode = static_cast<std::int32_t>(ShotMode2D::Random);
  spray.count = 6;
  spray.spread = 40.0f;
  spray.speedStep = 50.0f;
  BulletPool2D first;
  BulletPool2D second;
  Pcg32 a;
  a.Seed(42, 7);
  Pcg32 b = a;
  // Copied before firing, as a measure of how far the volley moves the generator: 6 bullets with 2
  // draws each make 12 steps.
  Pcg32 expected = a;
  FireShotVolley(spray, 0, {0, 0}, {0, 1}, 0, 3, 0, a, first);
  FireShotVolley(spray, 0, {0, 0}, {0, 1}, 0, 3, 0, b, second);
  EXPECT_EQ(AnglesOf(first), AnglesOf(second));
  EXPECT_EQ(SpeedsOf(first), SpeedsOf(second));
  for (int i = 0; i < 12; ++i) expected.Next();
  EXPECT_EQ(a.state, expected.state) << "two draws per bullet with a speed step";
  // The aim is 90 degrees and the spread 40, which gives 70 up to but not including 110.
  for (float angle : AnglesOf(first)) {
    EXPECT_GE(angle, 70.0f);
    EXPECT_LT(angle, 110.0f);
  }
}

TEST(ShotPatterns, NonFiniteNumbersFireNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (int field = 0; field < 6; ++field) {
    ShotPattern2D pattern;
    // Random mode is the one that draws from the generator, so it shows that the numbers are
    // checked before the first draw. A refused volley that used up a draw would put a replay out
    // of step.
    pattern.mode = static_cast<std::int32_t>(ShotMode2D::Random);
    BulletPoint2D origin{0, 0};
    float rotation = 0.0f;
    switch (field) {
      case 0: pattern.spread = nan; break;
      case 1: pattern.speed = inf; break;
      case 2: pattern.speedStep = -inf; break;
      case 3: pattern.angle = nan; break;
      case 4: origin.x = inf; break;
      default: rotation = nan; break;
    }
    BulletPool2D pool;
    // A bullet from before the call must come through a refused volley unchanged.
    pool.Spawn(Shot(-1, 30, 10));
    Pcg32 rng;
    const Pcg32 before = rng;
    EXPECT_EQ(FireShotVolley(pattern, 0, origin, {5, 5}, rotation, 3, 0, rng, pool), 0) << field;
    EXPECT_EQ(pool.AliveCount(), 1) << field;
    EXPECT_EQ(pool.AngleOf(0), 30.0f) << field;
    EXPECT_EQ(rng.state, before.state) << field;
  }
}

TEST(ShotEmitter, TimerBacklogLimitAndDelay) {
  ShotPattern2D ring;
  ring.mode = static_cast<std::int32_t>(ShotMode2D::Ring);
  ring.count = 8;
  ring.spin = 10.0f;
  ring.interval = 0.1f;
  BulletPool2D pool;
  Pcg32 rng;
  ShotEmitter2D emitter;
  Start(emitter, &ring, 0);
  EXPECT_EQ(Update(emitter, 0.01f, {0, 0}, {0, 1}, 3, 0, rng, pool), 8) << "delay 0 fires at once";
  EXPECT_FLOAT_EQ(pool.AngleOf(0), 90.0f);
  // The first update left 0.1 - 0.01 = 0.09 on the timer, so a further 0.1 makes the second volley
  // due.
  EXPECT_EQ(Update(emitter, 0.1f, {0, 0}, {0, 1}, 3, 0, rng, pool), 8);
  EXPECT_FLOAT_EQ(pool.AngleOf(8), 100.0f) << "each volley turned 10 further";
  EXPECT_FLOAT_EQ(emitter.rotation, 20.0f);

  ShotPattern2D single;
  // With interval 0 the timer would never get ahead, so an update fires a single volley instead of
  // looping.
  single.interval = 0.0f;
  Start(emitter, &single, 0);
  EXPECT_EQ(emitter.rotation, 0.0f);
  pool.Clear();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Update(emitter, 1.0f, {0, 0}, {0, 1}, 3, 0, rng, pool), 1);

  single.interval = 0.05f;
  Start(emitter, &single, 0);
  // One update fires at most 8 volleys. The timer falls to -1 and each volley adds 0.05, which
  // leaves -0.6.
  EXPECT_EQ(Update(emitter, 1.0f, {0, 0}, {0, 1}, 3, 0, rng, pool), 8);
  EXPECT_NEAR(emitter.timer, -1.0f + 0.4f, 1e-4f) << "backlog kept above -1";
  EXPECT_EQ(Update(emitter, 0.0f, {0, 0}, {0, 1}, 3, 0, rng, pool), 8);
  // The backlog is -0.2 by now, and volleys are due at -0.2, -0.15, -0.1, -0.05 and 0. In all that
  // makes 8 + 8 + 5 = 21: 20 intervals in one second plus the volley at time 0.
  EXPECT_EQ(Update(emitter, 0.0f, {0, 0}, {0, 1}, 3, 0, rng, pool), 5) << "caught up after 21 volleys";
  Start(emitter, &single, 0);
  // -5 + 0.4 = -4.6 is below -1, so the rest is dropped and the timer returns to 0.
  EXPECT_EQ(Update(emitter, 5.0f, {0, 0}, {0, 1}, 3, 0, rng, pool), 8);
  EXPECT_EQ(emitter.timer, 0.0f) << "a backlog over a second is forgiven";

  single.interval = 0.1f;
  single.limit = 3;
  Start(emitter, &single, 0);
  std::int32_t total = 0;
  for (int i = 0; i < 20; ++i) total += Update(emitter, 0.1f, {0, 0}, {0, 1}, 3, 0, rng, pool);
  EXPECT_EQ(total, 3);
  EXPECT_TRUE(emitter.done);

  single.limit = 0;
  single.delay = 2.0f;
  Start(emitter, &single, 0);
  EXPECT_EQ(Update(emitter, 1.0f, {0, 0}, {0, 1}, 3, 0, rng, pool), 0);
  // One second of the delay is left. The cooldown stops at 0 instead of running to -4, which would
  // release 8 volleys in the next update instead of one.
  Cooldown(emitter, 5.0f);
  EXPECT_EQ(emitter.timer, 0.0f) << "no backlog from a cooldown";
  EXPECT_EQ(Update(emitter, 0.0f, {0, 0}, {0, 1}, 3, 0, rng, pool), 1);

  Stop(emitter);
  EXPECT_EQ(emitter.pattern, nullptr);
  EXPECT_EQ(emitter.bulletType, -1);
  EXPECT_EQ(Update(emitter, 1.0f, {0, 0}, {0, 1}, 3, 0, rng, pool), 0);
}

}  // namespace
}  // namespace torvex
