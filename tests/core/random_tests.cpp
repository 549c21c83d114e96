#include <climits>
#include <set>

#include <gtest/gtest.h>

#include "runtime/core/engine_random.h"

namespace torvex {
namespace {

TEST(EngineRandom, Pcg32KnownSequence) {
  EngineRandom random;
  random.PcgSeed(42, 54);
  EXPECT_EQ(random.NextUInt32(), 0xa15c02b7u);
  EXPECT_EQ(random.NextUInt32(), 0x7b47f409u);
  EXPECT_EQ(random.NextUInt32(), 0xba1d3330u);
  EXPECT_EQ(random.PcgSeedValue(), 42u);
}

TEST(EngineRandom, MersenneTwisterTenThousandthOutput) {
  EngineRandom random;
  random.MtSeed(5489);
  std::uint32_t value = 0;
  for (int i = 0; i < 10000; ++i) value = random.MtNextUInt32();
  EXPECT_EQ(value, 4123659995u);
}

TEST(EngineRandom, ReseedRepeatsBothGenerators) {
  EngineRandom random;
  random.Reseed(42);
  std::vector<std::int32_t> first;
  for (int i = 0; i < 20; ++i) first.push_back(random.NextInt(-1000, 1000));
  const double mt_first = random.MtNextDouble();
  random.Reseed(42);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(random.NextInt(-1000, 1000), first[i]);
  EXPECT_EQ(random.MtNextDouble(), mt_first);

  // Reseed uses stream 1 of PCG32 and the low 32 bits for mt19937.
  EngineRandom pcg;
  pcg.PcgSeed(42, 1);
  random.Reseed(42);
  EXPECT_EQ(random.NextUInt32(), pcg.NextUInt32());
  pcg.MtSeed(42);
  EXPECT_EQ(random.MtNextUInt32(), pcg.MtNextUInt32());
}

TEST(EngineRandom, IntegerRangesAtTheEdges) {
  EngineRandom random;
  random.Reseed(7);
  // Full 32-bit range: no overflow, both halves reached.
  bool negative = false;
  bool positive = false;
  for (int i = 0; i < 200; ++i) {
    const std::int32_t value = random.NextInt(INT_MIN, INT_MAX);
    negative |= value < 0;
    positive |= value > 0;
    const std::int32_t mt_value = random.MtNextInt(INT_MAX, INT_MIN);
    negative |= mt_value < 0;
    positive |= mt_value > 0;
  }
  EXPECT_TRUE(negative);
  EXPECT_TRUE(positive);

  // Reversed bounds are swapped; every value of a small range appears.
  std::set<int> seen;
  std::set<int> mt_seen;
  for (int i = 0; i < 400; ++i) {
    const int value = random.NextInt(3, -2);
    const int mt_value = random.MtNextInt(3, -2);
    ASSERT_GE(value, -2);
    ASSERT_LE(value, 3);
    ASSERT_GE(mt_value, -2);
    ASSERT_LE(mt_value, 3);
    seen.insert(value);
    mt_seen.insert(mt_value);
  }
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(mt_seen.size(), 6u);

  // Extreme one-sided ranges stay inside their bounds.
  for (int i = 0; i < 100; ++i) {
    EXPECT_GE(random.NextInt(INT_MAX - 1, INT_MAX), INT_MAX - 1);
    EXPECT_LE(random.MtNextInt(INT_MIN, INT_MIN + 1), INT_MIN + 1);
  }
}

TEST(EngineRandom, EqualBoundsDrawNothing) {
  EngineRandom a;
  EngineRandom b;
  a.Reseed(99);
  b.Reseed(99);
  EXPECT_EQ(a.NextInt(5, 5), 5);
  EXPECT_EQ(a.MtNextInt(INT_MIN, INT_MIN), INT_MIN);
  EXPECT_EQ(a.NextUInt32(), b.NextUInt32());
  EXPECT_EQ(a.MtNextUInt32(), b.MtNextUInt32());
}

TEST(EngineRandom, DoublesStayInUnitInterval) {
  EngineRandom random;
  random.Reseed(1);
  for (int i = 0; i < 1000; ++i) {
    const double pcg = random.NextDouble();
    const double mt = random.MtNextDouble();
    ASSERT_GE(pcg, 0.0);
    ASSERT_LT(pcg, 1.0);
    ASSERT_GE(mt, 0.0);
    ASSERT_LT(mt, 1.0);
  }
  // The PCG double is the raw output scaled by 2^-32.
  EngineRandom copy;
  copy.Reseed(5);
  random.Reseed(5);
  EXPECT_EQ(random.NextDouble(), copy.NextUInt32() / 4294967296.0);
}

TEST(EngineRandom, ProcessWideServiceIsOneObject) {
  EXPECT_EQ(&GetEngineRandom(), &GetEngineRandom());
}

}  // namespace
}  // namespace torvex
