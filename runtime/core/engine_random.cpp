// PCG32 (XSH-RR) and mt19937 behind one mutex.
#include "runtime/core/engine_random.h"

#include <chrono>

#include "platform/clock.h"

namespace torvex {
namespace {

// Keeps two generators, a PCG32 and an mt19937, behind one mutex that the draw and seed methods
// take. Integer draws turn their bounds into a low end and a 64-bit size, pick a value below that
// size and add it to the low end. The Locked helpers rely on the caller for the mutex; the
// constructor needs none, as no other thread has the object yet.
constexpr std::uint64_t kFullRange = 1ULL << 32;

// Lower bound and size of [min(a, b), max(a, b)] in 64 bits, so that
// (INT32_MIN, INT32_MAX) gives 2^32 without overflow.
void Range(std::int32_t a, std::int32_t b, std::int64_t* low, std::uint64_t* size) {
  // The bounds may come in either order: (5, 2) gives low 2 and size 4.
  const std::int64_t lo = a < b ? a : b;
  const std::int64_t hi = a < b ? b : a;
  *low = lo;
  *size = static_cast<std::uint64_t>(hi - lo) + 1;
}

std::int32_t Offset(std::int64_t low, std::uint64_t value) {
  // Added in 64 bits: -2147483648 plus 4294967295 is 2147483647, which fits the result again.
  return static_cast<std::int32_t>(low + static_cast<std::int64_t>(value));
}

}  // namespace

EngineRandom::EngineRandom() {
  // Under the frame clock of test runs the draws repeat from run to run too.
  if (IsFrameClock()) {
    PcgSeedLocked(0x5eed, 1);
    m_mt.seed(0x5eed);
    return;
  }
  std::random_device device;
  const std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32) | device();
  const auto ticks = static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  PcgSeedLocked(seed, ticks);
  std::seed_seq sequence{device(), device(), device(), device(), device(), device(), device(),
                         device()};
  m_mt.seed(sequence);
}

std::uint32_t EngineRandom::PcgNextLocked() { return m_pcg.Next(); }

void EngineRandom::PcgSeedLocked(std::uint64_t seed, std::uint64_t stream) {
  m_pcg.Seed(seed, stream);
  // Kept as given for PcgSeedValue; draws do not change it.
  m_pcg_seed = seed;
}

std::uint32_t EngineRandom::NextUInt32() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return PcgNextLocked();
}

// The largest draw, 4294967295, still gives less than 1.
double EngineRandom::NextDouble() { return NextUInt32() * (1.0 / 4294967296.0); }

std::int32_t EngineRandom::NextInt(std::int32_t a, std::int32_t b) {
  // Equal bounds consume no draw, so the sequence does not move.
  if (a == b) return a;
  std::int64_t low = 0;
  std::uint64_t size = 0;
  Range(a, b, &low, &size);
  std::lock_guard<std::mutex> lock(m_mutex);
  // A size of 2^32 would become 0 in the 32-bit cast below, so the raw draw is used.
  if (size == kFullRange) return Offset(low, PcgNextLocked());
  return Offset(low, Pcg32NextBelow(m_pcg, static_cast<std::uint32_t>(size)));
}

std::uint32_t EngineRandom::MtNextUInt32() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<std::uint32_t>(m_mt());
}

double EngineRandom::MtNextDouble() {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::uint64_t first = static_cast<std::uint32_t>(m_mt());
  const std::uint64_t second = static_cast<std::uint32_t>(m_mt());
  // 32 bits of the second draw above the top 21 of the first make 53 bits, scaled by 2^-53 into
  // [0, 1).
  return static_cast<double>((second << 21u) + (first >> 11u)) * (1.0 / 9007199254740992.0);
}

std::int32_t EngineRandom::MtNextInt(std::int32_t a, std::int32_t b) {
  if (a == b) return a;
  std::int64_t low = 0;
  std::uint64_t size = 0;
  Range(a, b, &low, &size);
  std::lock_guard<std::mutex> lock(m_mutex);
  if (size == kFullRange) return Offset(low, static_cast<std::uint32_t>(m_mt()));
  // Multiply and shift, rejecting the products that would bias the result.
  std::uint64_t product = static_cast<std::uint32_t>(m_mt()) * size;
  auto fraction = static_cast<std::uint32_t>(product);
  // The threshold is below size, so a larger fraction skips the division. For size 6 it is 4: low
  // halves 0 to 3 are drawn again.
  if (fraction < size) {
    const std::uint64_t threshold = (kFullRange - size) % size;
    while (fraction < threshold) {
      product = static_cast<std::uint32_t>(m_mt()) * size;
      fraction = static_cast<std::uint32_t>(product);
    }
  }
  return Offset(low, product >> 32u);
}

void EngineRandom::MtSeed(std::uint32_t seed) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mt.seed(seed);
}

void EngineRandom::PcgSeed(std::uint64_t seed, std::uint64_t stream) {
  std::lock_guard<std::mutex> lock(m_mutex);
  PcgSeedLocked(seed, stream);
}

void EngineRandom::Reseed(std::uint64_t seed) {
  std::lock_guard<std::mutex> lock(m_mutex);
  PcgSeedLocked(seed, 1);
  // Seeds that differ only in their upper 32 bits give the same mt19937 sequence.
  m_mt.seed(static_cast<std::uint32_t>(seed));
}

std::uint64_t EngineRandom::PcgSeedValue() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pcg_seed;
}

EngineRandom& GetEngineRandom() {
  // Built on the first call, so the frame clock must already run by then for the fixed seeds to
  // apply.
  static EngineRandom s_random;
  return s_random;
}

}  // namespace torvex
