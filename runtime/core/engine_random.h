// The process-wide random service: a PCG32 stream and a Mersenne Twister
// (mt19937), both behind one mutex.
#pragma once

#include <cstdint>
#include <mutex>
#include <random>

#include "runtime/core/pcg32.h"

namespace torvex {

class EngineRandom final {
 public:
  /// Seeds both generators from the system's random device (PCG32 stream
  /// from the steady clock); under the frame clock, from a fixed seed.
  EngineRandom();
  EngineRandom(const EngineRandom&) = delete;
  EngineRandom& operator=(const EngineRandom&) = delete;

  /// Next raw PCG32 output (XSH-RR).
  std::uint32_t NextUInt32();
  /// [0, 1) from one PCG32 output.
  double NextDouble();
  /// Uniform in [min(a, b), max(a, b)] from PCG32; equal bounds draw nothing.
  std::int32_t NextInt(std::int32_t a, std::int32_t b);

  /// Next raw mt19937 output.
  std::uint32_t MtNextUInt32();
  /// [0, 1) with 53 bits from two mt19937 outputs.
  double MtNextDouble();
  /// Uniform in [min(a, b), max(a, b)] from mt19937; equal bounds draw nothing.
  std::int32_t MtNextInt(std::int32_t a, std::int32_t b);

  /// Standard mt19937 seeding.
  void MtSeed(std::uint32_t seed);
  /// Standard PCG32 seeding (increment 2 * stream + 1); the seed is kept.
  void PcgSeed(std::uint64_t seed, std::uint64_t stream);
  /// PCG32 with (seed, stream 1) and mt19937 with the low 32 bits of seed.
  void Reseed(std::uint64_t seed);
  /// The last PCG32 seed.
  std::uint64_t PcgSeedValue();

 private:
  std::uint32_t PcgNextLocked();
  void PcgSeedLocked(std::uint64_t seed, std::uint64_t stream);

  std::mutex m_mutex;
  Pcg32 m_pcg{0, 1};
  std::uint64_t m_pcg_seed = 0;
  std::mt19937 m_mt;
};

/// The process-wide service, created on first use (thread-safe).
EngineRandom& GetEngineRandom();

}  // namespace torvex
