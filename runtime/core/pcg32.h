// The engine's one PCG32 generator value: 64-bit state and stream increment,
// XSH-RR output of the old state.
#pragma once

#include <cstdint>

namespace torvex {

struct Pcg32 {
  static constexpr std::uint64_t kMultiplier = 0x5851f42d4c957f2dULL;

  /// The 2D worlds' starting state: the standard seeding of
  /// (0x853c49e6748fea9b, 0xda3e39cb94b95bdb).
  std::uint64_t state = 0xea1b84321029ee21ULL;
  std::uint64_t increment = 0xb47c73972972b7b7ULL;

  /// Standard seeding: increment 2 * stream + 1; state 0, one step, add the
  /// seed, one step.
  void Seed(std::uint64_t seed, std::uint64_t stream) {
    increment = (stream << 1u) | 1u;
    state = (increment + seed) * kMultiplier + increment;
  }

  /// Standard seeding on the worlds' increment 0xb47c73972972b7b7 (stream
  /// 0xda3e39cb94b95bdb): state = seed * kMultiplier + 0xfc29a8339d43cbe2.
  void Seed(std::uint64_t seed) { Seed(seed, 0xda3e39cb94b95bdbULL); }

  /// Steps the state and answers the XSH-RR output of the old state.
  std::uint32_t Next() {
    const std::uint64_t old = state;
    state = old * kMultiplier + increment;
    const auto shifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    return (shifted >> rotation) | (shifted << ((0u - rotation) & 31u));
  }

  /// One draw in [0, 1) from the output's top 24 bits.
  float NextUniform() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
};

/// Uniform in 0..bound-1: outputs below (2^32 - bound) mod bound are drawn
/// again, so every value is equally likely. A bound of 0 answers 0 and
/// leaves the stream as it was.
inline std::uint32_t Pcg32NextBelow(Pcg32& stream, std::uint32_t bound) {
  if (bound == 0) return 0;
  const std::uint32_t threshold = (0u - bound) % bound;
  for (;;) {
    const std::uint32_t output = stream.Next();
    if (output >= threshold) return output % bound;
  }
}

/// Uniform in low..high; `low` itself, with no draw, when low >= high. A
/// range spanning all 32 bits takes one output as it is.
inline std::int32_t Pcg32RangeInt(Pcg32& stream, std::int32_t low, std::int32_t high) {
  if (low >= high) return low;
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1u;
  const std::uint32_t offset =
      span > 0xffffffffULL ? stream.Next() : Pcg32NextBelow(stream, static_cast<std::uint32_t>(span));
  return static_cast<std::int32_t>(static_cast<std::int64_t>(low) + offset);
}

/// A chance test: false for p <= 0 and true for p >= 1, both without a
/// draw; otherwise one draw, true when p is above it.
inline bool RandomChance(Pcg32& generator, float p) {
  if (!(p > 0.0f)) return false;
  if (p >= 1.0f) return true;
  return p > generator.NextUniform();
}

}  // namespace torvex
