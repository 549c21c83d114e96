// The PCG32 value type against the published generator's known outputs.
#include <gtest/gtest.h>

#include "runtime/core/pcg32.h"

namespace torvex {
namespace {

TEST(Pcg32, KnownSequenceAndDefaultState) {
  Pcg32 rng;
  rng.Seed(42, 54);
  for (const std::uint32_t expected : {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu}) {
    EXPECT_EQ(rng.Next(), expected);
  }

  Pcg32 seeded;
  seeded.Seed(0x853c49e6748fea9bULL, 0xda3e39cb94b95bdbULL);
  const Pcg32 fresh;
  EXPECT_EQ(seeded.state, fresh.state);
  EXPECT_EQ(seeded.increment, fresh.increment);
}

TEST(Pcg32, OneWordSeedingOnTheWorldsIncrement) {
  Pcg32 field;
  field.Seed(0x853C49E6748FEA9BULL);
  EXPECT_EQ(field.state, 0xEA1B84321029EE21ULL);
  EXPECT_EQ(field.increment, 0xB47C73972972B7B7ULL);
  EXPECT_EQ(field.state, Pcg32{}.state);
  // Closed form for any seed.
  const std::uint64_t seed = 0x0123456789abcdefULL;
  // The arithmetic wraps modulo 2^64. For seed 1 the sum of the two constants is
  // 0x1547b9c60e9d94b0f, and dropping the carry leaves the state expected below.
  field.Seed(seed);
  EXPECT_EQ(field.state, seed * 0x5851f42d4c957f2dULL + 0xfc29a8339d43cbe2ULL);
  Pcg32 formulas;
  formulas.Seed(1);
  EXPECT_EQ(formulas.state, 0x547b9c60e9d94b0fULL);
}

TEST(Pcg32, UniformKeepsTopBits) {
  Pcg32 a;
  Pcg32 b;
  const std::uint32_t out = a.Next();
  // A float holds 24 significant bits, so the shifted value converts exactly and the largest
  // result is 16777215/16777216. Converting all 32 bits could round up to 1.0.
  EXPECT_EQ(b.NextUniform(), static_cast<float>(out >> 8) / 16777216.0f);
  Pcg32 c;
  for (int i = 0; i < 1000; ++i) {
    const float u = c.NextUniform();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
  }
}

TEST(Pcg32, NextBelowRejectsTheShortTail) {
  Pcg32 untouched;
  const Pcg32 before = untouched;
  // A bound of 0 answers 0 without drawing, so the state stays put.
  EXPECT_EQ(Pcg32NextBelow(untouched, 0), 0u);
  EXPECT_EQ(untouched.state, before.state);

  // Bound 2^31 + 1 rejects outputs below 2^31 - 1, about half of them.
  constexpr std::uint32_t kBound = 0x80000001u;
  int rejected = 0;
  for (std::uint64_t seed = 0; seed < 32; ++seed) {
    Pcg32 rng;
    rng.Seed(seed, 7);
    Pcg32 reference = rng;
    std::uint32_t output = reference.Next();
    // Outputs from 0x7fffffff up number exactly kBound, so each remainder is hit once and none is
    // favoured.
    while (output < 0x7fffffffu) {
      ++rejected;
      output = reference.Next();
    }
    EXPECT_EQ(Pcg32NextBelow(rng, kBound), output % kBound);
    // Equal states prove that both sides consumed the same number of draws.
    EXPECT_EQ(rng.state, reference.state);
  }
  // Without a rejection the loop above would have tested nothing but the modulo.
  EXPECT_GT(rejected, 0);

  Pcg32 die;
  die.Seed(42, 54);
  for (int i = 0; i < 200; ++i) ASSERT_LT(Pcg32NextBelow(die, 6), 6u);
}

}  // namespace
}  // namespace torvex
