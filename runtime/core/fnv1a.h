// FNV-1a 64, the engine's one byte hash: read flags, save digests, replay
// fingerprints and the tactics battle seeds all mix their bytes here.
#pragma once

#include <cstdint>
#include <string_view>

namespace torvex {

inline constexpr std::uint64_t kFnv1a64Basis = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t kFnv1a64Prime = 0x100000001b3ull;

/// Every byte XORed into `hash`, which is then multiplied by the prime.
constexpr std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash = kFnv1a64Basis) {
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * kFnv1a64Prime;
  return hash;
}

}  // namespace torvex
