// The spark pool (bursts, draws, drag, full pool) and the wave timetable
// (rows on time, repeats, end rows, seeking).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/worlds/spark_pool.h"
#include "runtime/game2d/worlds/wave_timetable.h"

namespace torvex {
namespace {

// Bursts are placed from a seeded random generator and a timetable is stepped through time, with
// the results checked by value. On the spark side a pool takes a burst and a generator, and a copy
// of that generator stepped by hand shows how many draws the burst used. On the timetable side
// rows are added, Finalize is called, and Advance appends the entries that have come due to a
// vector the caller clears. The helpers turn stored velocities into speeds, build rows with short
// defaults and reduce the output to its times.
float SpeedOfSpark(const SparkPool2D& pool, std::int32_t slot) {
  const BulletPoint2D v = pool.VelocityOf(slot);
  return std::hypot(v.x, v.y);
}

TEST(SparkPool, DefaultBurstRangesAndDraws) {
  SparkPool2D pool;
  Pcg32 rng;
  // Copied before the burst, so stepping it by hand later shows exactly how far the burst moved
  // the real generator.
  Pcg32 expected = rng;
  SparkBurst2D burst;
  burst.x = 10.0f;
  pool.Burst(burst, rng);
  ASSERT_EQ(pool.AliveCount(), 16);
  for (std::int32_t i = 0; i < 16; ++i) {
    EXPECT_GE(SpeedOfSpark(pool, i), 60.0f - 1e-3f);
    EXPECT_LT(SpeedOfSpark(pool, i), 240.0f);
    EXPECT_GE(pool.LifeTotalOf(i), 0.45f - 1e-6f);
    EXPECT_LT(pool.LifeTotalOf(i), 0.6f);
    EXPECT_EQ(pool.PositionOf(i).x, 10.0f);
    EXPECT_TRUE(pool.IsAdditive(i));
    EXPECT_EQ(pool.LifeFraction(i), 1.0f);
  }
  // 16 sparks at three draws each make 48 steps; a changed number of draws would shift whatever
  // else reads the same generator afterwards.
  for (int i = 0; i < 48; ++i) expected.Next();
  EXPECT_EQ(rng.state, expected.state) << "three draws per spark";

  // Equal generator states give equal bursts.
  SparkPool2D again;
  Pcg32 replay;
  again.Burst(burst, replay);
  for (std::int32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(again.VelocityOf(i).x, pool.VelocityOf(i).x);
    EXPECT_EQ(again.VelocityOf(i).y, pool.VelocityOf(i).y);
    EXPECT_EQ(again.LifeTotalOf(i), pool.LifeTotalOf(i));
  }

  SparkPool2D slow;
  // With the minimum above the maximum the speed settles at the minimum, 80, instead of a random
  // value between the two. A negative life is raised to 0.01 s.
  burst.speedMin = 80.0f;
  burst.speedMax = 20.0f;
  burst.life = -1.0f;
  burst.additive = 0;
  slow.Burst(burst, rng);
  for (std::int32_t i = 0; i < 16; ++i) {
    EXPECT_NEAR(SpeedOfSpark(slow, i), 80.0f, 1e-3f);
    EXPECT_EQ(slow.LifeTotalOf(i), 0.01f);
    EXPECT_FALSE(slow.IsAdditive(i));
  }
  // An empty burst adds nothing, so the 16 slow sparks remain as they were. Slots outside the pool
  // answer with fixed values: all colour bits set, and a life fraction of 0.
  burst.count = 0;
  slow.Burst(burst, rng);
  EXPECT_EQ(slow.AliveCount(), 16);
  EXPECT_EQ(slow.ColourOf(-1), 0xFFFFFFFFu);
  EXPECT_EQ(slow.LifeFraction(5000), 0.0f);
}

TEST(SparkPool, FullPoolCutsABurstShort) {
  SparkPool2D pool;
  Pcg32 rng;
  SparkBurst2D burst;
  // 2040 sparks leave 8 free places of the 2048, so the following burst of 16 can place only half
  // of its sparks.
  burst.count = 2040;
  pool.Burst(burst, rng);
  // Taken after the filling burst, so that the 24 steps below (8 sparks of three draws) measure
  // the second burst alone.
  Pcg32 expected = rng;
  burst.count = 16;
  pool.Burst(burst, rng);
  EXPECT_EQ(pool.AliveCount(), 2048);
  for (int i = 0; i < 24; ++i) expected.Next();
  EXPECT_EQ(rng.state, expected.state) << "draws only for the 8 placed";
}

TEST(SparkPool, UpdateDragAndExpiry) {
  SparkPool2D pool;
  Pcg32 rng;
  SparkBurst2D burst;
  burst.count = 1;
  burst.life = 10.0f;
  pool.Burst(burst, rng);
  const BulletPoint2D v0 = pool.VelocityOf(0);
  // A zero or negative step must change neither velocity nor position, so a paused or backward
  // clock cannot push sparks the wrong way.
  for (float dt : {0.0f, -1.0f}) {
    pool.Update(dt);
    EXPECT_EQ(pool.VelocityOf(0).x, v0.x);
    EXPECT_EQ(pool.PositionOf(0).x, 0.0f);
  }
  // One step of 1/60 s scales the speed by 1 - 1.4/60, about 0.977. The position uses the velocity
  // from before that scaling, so the order of move and drag matters here.
  pool.Update(1.0f / 60.0f);
  EXPECT_NEAR(SpeedOfSpark(pool, 0) / std::hypot(v0.x, v0.y), 1.0 - 1.4 / 60.0, 1e-5);
  EXPECT_NEAR(pool.PositionOf(0).x, v0.x / 60.0f, 1e-4f) << "moved with the old velocity";
  // 1.4 times 0.75 is 1.05, which would make the drag factor negative. The speed stops at 0
  // instead of reversing, while the spark still moves in this step with the speed it had before.
  pool.Update(0.75f);
  EXPECT_EQ(SpeedOfSpark(pool, 0), 0.0f);
  EXPECT_NE(pool.PositionOf(0).x, v0.x / 60.0f);
  EXPECT_GT(pool.LifeFraction(0), 0.0f);
  EXPECT_LT(pool.LifeFraction(0), 1.0f);
  // 20 s is well past the 10 s life, so the spark dies, and the high-water mark falls back to 0
  // once no slot is in use.
  pool.Update(20.0f);
  EXPECT_FALSE(pool.IsAlive(0));
  EXPECT_EQ(pool.AliveCount(), 0);
  EXPECT_EQ(pool.HighWaterMark(), 0);
}

TEST(SparkPool, NonFiniteBurstPlacesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each pass spoils a single field and leaves the others at their defaults, so a missing check on
  // any one of the six shows up with its number.
  for (int field = 0; field < 6; ++field) {
    SparkBurst2D burst;
    switch (field) {
      case 0: burst.x = nan; break;
      case 1: burst.y = inf; break;
      case 2: burst.speedMin = nan; break;
      case 3: burst.speedMax = inf; break;
      case 4: burst.life = nan; break;
      default: burst.size = -inf; break;
    }
    SparkPool2D pool;
    Pcg32 rng;
    // A refused burst must also leave the generator alone, otherwise bad input would change the
    // random numbers that later effects get.
    const Pcg32 before = rng;
    pool.Burst(burst, rng);
    EXPECT_EQ(pool.AliveCount(), 0) << field;
    EXPECT_EQ(rng.state, before.state) << field;
  }
}

// The defaults describe a row that comes out once, so a test spells out only the values it is
// about.
WaveEntry2D Row(float time, WaveKind2D kind, std::int32_t count = 1, float interval = 0.0f, const char* type = "a") {
  WaveEntry2D e;
  e.time = time;
  e.kind = kind;
  e.type = type;
  e.count = count;
  e.interval = interval;
  return e;
}

// Also checks that each entry handed out stands for a single copy: a row with count 3 must arrive
// as three entries of count 1, not as one entry with the row's count.
std::vector<float> TimesOf(const std::vector<WaveEntry2D>& out) {
  std::vector<float> times;
  for (const WaveEntry2D& e : out) {
    EXPECT_EQ(e.count, 1);
    times.push_back(e.time);
  }
  return times;
}

TEST(WaveTimetable, RepeatsComeOutOnTime) {
  WaveTimetable2D table;
  table.Reset();
  // Three copies half a second apart are due at 2.0, 2.5 and 3.0.
  table.Add(Row(2.0f, WaveKind2D::Spawn, 3, 0.5f));
  table.Finalize();
  EXPECT_FALSE(table.IsFinished());
  std::vector<WaveEntry2D> out;
  std::vector<std::pair<float, float>> spans;  // the table's time before and after the step
  // 240 steps of 1/60 s reach about 4 s, past the last copy at 3.0.
  for (int step = 1; step <= 240; ++step) {
    const std::size_t before = out.size();
    const float start = table.Time();
    table.Advance(1.0f / 60.0f, out);
    // Stores the step's time span once per new entry, so spans and out share their indices in the
    // checks below.
    for (std::size_t i = before; i < out.size(); ++i) spans.emplace_back(start, table.Time());
  }
  EXPECT_EQ(TimesOf(out), (std::vector<float>{2.0f, 2.5f, 3.0f}));
  ASSERT_EQ(spans.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // The small slack allows for rounding in the summed steps: the entry's time must lie after the
    // step's start and no later than its end.
    EXPECT_LT(spans[i].first + 1e-6f, out[i].time) << "the step that passes its time " << i;
    EXPECT_GE(spans[i].second + 1e-6f, out[i].time) << i;
  }
  EXPECT_TRUE(table.IsFinished());

  // Going back to 0 replays the row that already ran, so the total below is its 3 copies plus the
  // new rows: 1 for the event, 2 for b and 1 for c. They are added out of time order, so Finalize
  // has to be called again.
  table.Seek(0.0f);
  out.clear();
  table.Add(Row(2.2f, WaveKind2D::Event));
  table.Add(Row(1.0f, WaveKind2D::Spawn, 2, 0.0f, "b"));
  table.Add(Row(1.0f, WaveKind2D::Spawn, 0, 0.0f, "c"));
  table.Finalize();
  EXPECT_EQ(table.Advance(10.0f, out), 7);
  EXPECT_EQ(TimesOf(out), (std::vector<float>{1.0f, 1.0f, 1.0f, 2.0f, 2.2f, 2.5f, 3.0f}));
  EXPECT_EQ(out[0].type, "b") << "equal times keep the order added";
  EXPECT_EQ(out[2].type, "c") << "count 0 makes one spawn";
  EXPECT_EQ(out[4].kind, WaveKind2D::Event);

  // Repeats due between later rows come out among them; at equal times the
  // row comes first, as it was handed out first.
  table.Reset();
  out.clear();
  table.Add(Row(1.0f, WaveKind2D::Spawn, 3, 1.0f, "r"));
  table.Add(Row(2.0f, WaveKind2D::Spawn, 1, 0.0f, "s"));
  table.Add(Row(3.0f, WaveKind2D::Event, 1, 0.0f, "e"));
  table.Finalize();
  // r is due at 1, 2 and 3, s at 2 and e at 3. At 2 the row s precedes the copy of r, and at 3 the
  // row e does, which spells rsrer.
  EXPECT_EQ(table.Advance(10.0f, out), 5);
  EXPECT_EQ(TimesOf(out), (std::vector<float>{1.0f, 2.0f, 2.0f, 3.0f, 3.0f}));
  std::string types;
  for (const WaveEntry2D& e : out) types += e.type;
  EXPECT_EQ(types, "rsrer");

  // The same over times of every size: both zeros are one time (the order
  // added stays), and repeats fall between rows far apart.
  table.Reset();
  out.clear();
  table.Add(Row(0.0f, WaveKind2D::Spawn, 1, 0.0f, "p"));
  table.Add(Row(-0.0f, WaveKind2D::Spawn, 1, 0.0f, "z"));
  table.Add(Row(1e-30f, WaveKind2D::Spawn, 2, 2.0f, "r"));
  table.Add(Row(1e20f, WaveKind2D::Event, 1, 0.0f, "f"));
  table.Add(Row(1.5f, WaveKind2D::Spawn, 2, 1e19f, "q"));
  table.Add(Row(3.0f, WaveKind2D::Event, 1, 0.0f, "e"));
  table.Finalize();
  // r repeats at about 2, between the rows at 1.5 and 3, and q repeats at about 1e19, between the
  // rows at 3 and 1e20. Comparing times by scaled whole numbers would not survive such a spread.
  EXPECT_EQ(table.Advance(1e21f, out), 8);
  types.clear();
  for (const WaveEntry2D& e : out) types += e.type;
  EXPECT_EQ(types, "pzrqreqf");
}

// Game data decides the counts: a row makes at most its 256 copies, however
// small its interval, and one call hands out at most 4096; what is due past
// that comes out in the next calls with its own time, nothing lost.
TEST(WaveTimetable, CopiesAreBoundedPerRowAndPerCall) {
  // perCall lists what successive calls return. 20 rows of 256 make 5120 copies, handed out as
  // 4096 and then 1024; 3 rows asking for 2000 are cut to 256 each, which gives 768. The closing 0
  // shows that nothing comes out twice.
  const struct {
    std::int32_t rows, count;
    float interval;
    std::vector<std::int32_t> perCall;
  } cases[] = {
      {1, 2000000000, 0.0f, {256, 0}},
      {1, 2000000000, -1.0f, {256, 0}},
      {1, 2000000000, 1e-9f, {256, 0}},
      {20, 256, 0.0f, {4096, 1024, 0}},
      {3, 2000, 0.0f, {768, 0}},
  };
  for (const auto& c : cases) {
    WaveTimetable2D table;
    table.Reset();
    for (std::int32_t r = 0; r < c.rows; ++r) {
      // Add returns false when it has to cut the count, yet the row stays in the table with its
      // 256 copies.
      EXPECT_EQ(table.Add(Row(0.5f, WaveKind2D::Spawn, c.count, c.interval)), c.count <= 256) << c.count;
    }
    table.Finalize();
    std::vector<std::int32_t> perCall;
    std::vector<WaveEntry2D> out;
    for (std::size_t call = 0; call < c.perCall.size(); ++call) {
      out.clear();
      // The first call passes 0.5 s and makes the copies due; the later small steps only drain
      // what the limit per call held back.
      perCall.push_back(table.Advance(call == 0 ? 1.0f : 1.0f / 60.0f, out));
      for (const WaveEntry2D& e : out) ASSERT_EQ(e.count, 1);
      if (c.interval <= 0) {
        for (const WaveEntry2D& e : out) ASSERT_EQ(e.time, 0.5f) << "each keeps its row's time";
      }
    }
    EXPECT_EQ(perCall, c.perCall) << c.rows << " x " << c.count << " every " << c.interval;
    EXPECT_TRUE(table.IsFinished());
  }
}

TEST(WaveTimetable, EndRowsSeekAndRevision) {
  WaveTimetable2D table;
  table.Add(Row(29.0f, WaveKind2D::Spawn, 3, 1.0f));
  table.Add(Row(30.0f, WaveKind2D::End));
  table.Add(Row(31.0f, WaveKind2D::Event));
  table.Finalize();
  std::vector<WaveEntry2D> out;
  table.Advance(29.5f, out);
  EXPECT_EQ(out.size(), 1u);
  out.clear();
  // Moves from 29.5 to 39.5. The spawn row still owes copies at 30 and 31, while the end row at 30
  // keeps later rows from being taken.
  table.Advance(10.0f, out);
  ASSERT_EQ(TimesOf(out), (std::vector<float>{30.0f, 30.0f, 31.0f}));
  EXPECT_EQ(out[0].kind, WaveKind2D::End) << "taken before the repeat at 30, kept first";
  EXPECT_EQ(out[1].kind, WaveKind2D::Spawn);
  EXPECT_EQ(out[2].kind, WaveKind2D::Spawn) << "a pending repeat still comes out; the 31 s event does not";
  EXPECT_TRUE(table.Stopped());
  EXPECT_TRUE(table.IsFinished());

  WaveTimetable2D seek;
  seek.Add(Row(4.0f, WaveKind2D::Event));
  seek.Add(Row(5.0f, WaveKind2D::Event));
  seek.Add(Row(3.0f, WaveKind2D::Spawn, 5, 1.0f));
  seek.Finalize();
  out.clear();
  seek.Advance(3.0f, out);
  // Four copies are still owed, yet the count is 1: it counts rows with copies left, not the
  // copies.
  EXPECT_EQ(seek.PendingCount(), 1u);
  const std::int32_t revision = seek.Revision();
  seek.Seek(5.0f);
  EXPECT_EQ(seek.Revision(), revision + 1);
  EXPECT_EQ(seek.PendingCount(), 0u) << "repeats dropped";
  out.clear();
  // The row at 4 s was jumped over and stays silent, so a step of 0 hands out just the one at 5 s.
  EXPECT_EQ(seek.Advance(0.0f, out), 1);
  EXPECT_EQ(out[0].time, 5.0f) << "a row at exactly 5 s comes out";
  // A target before the start is held at 0, so the table's time does not become negative.
  seek.Seek(-3.0f);
  EXPECT_EQ(seek.Time(), 0.0f);
  out.clear();
  EXPECT_EQ(seek.Advance(-1.0f, out), 0);
  EXPECT_EQ(seek.Time(), 0.0f) << "a negative dt keeps the time";

  WaveTimetable2D ended;
  ended.Add(Row(1.0f, WaveKind2D::End));
  ended.Add(Row(9.0f, WaveKind2D::Event));
  ended.Finalize();
  ended.Seek(5.0f);
  EXPECT_TRUE(ended.Stopped()) << "a skipped end row stops the table";
  out.clear();
  EXPECT_EQ(ended.Advance(10.0f, out), 0);

  // With no rows there is nothing to wait for, so the table counts as finished before any Advance.
  WaveTimetable2D empty;
  empty.Finalize();
  EXPECT_TRUE(empty.IsFinished());
}

TEST(WaveTimetable, NanTimesSortLastAndNeverComeOut) {
  WaveTimetable2D table;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Every third row from 0 to 39 has no valid time, 14 in all, which leaves 26. The others are
  // added from latest to earliest, so sorting has real work; a plain less-than gives no consistent
  // order once NaN is among the values.
  for (int i = 0; i < 40; ++i) table.Add(Row(i % 3 == 0 ? nan : static_cast<float>(40 - i), WaveKind2D::Event));
  table.Finalize();
  std::vector<WaveEntry2D> out;
  table.Advance(100.0f, out);
  ASSERT_EQ(out.size(), 26u);
  for (std::size_t i = 1; i < out.size(); ++i) EXPECT_LT(out[i - 1].time, out[i].time);
  // The NaN rows are never reached, so they keep the table unfinished.
  EXPECT_FALSE(table.IsFinished());
}

}  // namespace
}  // namespace torvex
