// CRC-32 (IEEE 802.3, reflected). Entries are checked after every read, so
// the common path folds 64 bytes a step with carry-less multiplication; the
// table path covers short tails and processors without it.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime/storage/pack_crypto.h"

namespace torvex {
namespace {

constexpr std::array<std::array<std::uint32_t, 256>, 8> MakeTables() {
  std::array<std::array<std::uint32_t, 256>, 8> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    t[0][i] = c;
  }
  for (std::uint32_t i = 0; i < 256; ++i) {
    for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
  return t;
}

constexpr auto kTables = MakeTables();

// State is the inverted CRC.
std::uint32_t TableUpdate(std::uint32_t state, const std::uint8_t* p, std::size_t n) {
  while (n >= 8) {
    const std::uint32_t lo = state ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                      std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
    state = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
            kTables[4][lo >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^
            kTables[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) state = (state >> 8) ^ kTables[0][(state ^ *p++) & 0xFF];
  return state;
}

// Folding constants of the reflected polynomial: x^(4*128+32), x^(4*128-32)
// for the 4-lane fold, x^(128+32), x^(128-32) for the 1-lane fold, x^64 mod P
// and the Barrett pair (P, floor(x^64 / P)).
alignas(16) constexpr std::uint64_t kFold4[2] = {0x0154442bd4, 0x01c6e41596};
alignas(16) constexpr std::uint64_t kFold1[2] = {0x01751997d0, 0x00ccaa009e};
alignas(16) constexpr std::uint64_t kFold64[2] = {0x0163cd6124, 0};
alignas(16) constexpr std::uint64_t kBarrett[2] = {0x01db710641, 0x01f7011641};

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i acc, __m128i next, __m128i k) {
  const __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

// Runs the 4-lane 64-byte fold over the rest of a multiple of 16 bytes,
// then reduces the lanes to the inverted CRC.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t ClmulFinish(__m128i x1, __m128i x2, __m128i x3, __m128i x4,
                                                                     const std::uint8_t* p, std::size_t n) {
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold4));
  while (n >= 64) {
    x1 = Fold(x1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), k);
    x2 = Fold(x2, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), k);
    x3 = Fold(x3, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), k);
    x4 = Fold(x4, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), k);
    p += 64;
    n -= 64;
  }
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold1));
  x1 = Fold(x1, x2, k);
  x1 = Fold(x1, x3, k);
  x1 = Fold(x1, x4, k);
  while (n >= 16) {
    x1 = Fold(x1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), k);
    p += 16;
    n -= 16;
  }
  // 128 -> 64 bits.
  const __m128i mask32 = _mm_setr_epi32(-1, 0, -1, 0);
  __m128i t = _mm_clmulepi64_si128(x1, k, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
  t = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x00), t);
  // Barrett reduction to 32 bits.
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
  t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), k, 0x00);
  x1 = _mm_xor_si128(x1, t);
  return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

// `n` is at least 64 and a multiple of 16. Takes and answers the inverted CRC.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t ClmulUpdate(std::uint32_t state, const std::uint8_t* p,
                                                                     std::size_t n) {
  const __m128i x1 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                   _mm_cvtsi32_si128(static_cast<int>(state)));
  const __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
  const __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
  return ClmulFinish(x1, x2, x3, x4, p + 64, n - 64);
}

// Folding constants for 256-byte and 64-byte distances, one pair per lane.
alignas(64) constexpr std::uint64_t kFold256Wide[8] = {0x011542778a, 0x01322d1430, 0x011542778a, 0x01322d1430,
                                                       0x011542778a, 0x01322d1430, 0x011542778a, 0x01322d1430};
alignas(64) constexpr std::uint64_t kFold64Wide[8] = {0x0154442bd4, 0x01c6e41596, 0x0154442bd4, 0x01c6e41596,
                                                      0x0154442bd4, 0x01c6e41596, 0x0154442bd4, 0x01c6e41596};

#define TORVEX_WIDE_TARGET __attribute__((target("avx512f,avx512vl,avx512bw,vpclmulqdq,pclmul,sse4.1")))

TORVEX_WIDE_TARGET inline __m512i Fold512(__m512i acc, __m512i next, __m512i k) {
  const __m512i lo = _mm512_clmulepi64_epi128(acc, k, 0x00);
  const __m512i hi = _mm512_clmulepi64_epi128(acc, k, 0x11);
  return _mm512_ternarylogic_epi64(lo, hi, next, 0x96);
}

// `n` is at least 256 and a multiple of 16: four 64-byte lanes fold 256
// bytes a step, then the 128-bit code finishes.
TORVEX_WIDE_TARGET std::uint32_t WideClmulUpdate(std::uint32_t state, const std::uint8_t* p, std::size_t n) {
  __m512i x0 = _mm512_loadu_si512(p);
  __m512i x1 = _mm512_loadu_si512(p + 64);
  __m512i x2 = _mm512_loadu_si512(p + 128);
  __m512i x3 = _mm512_loadu_si512(p + 192);
  x0 = _mm512_xor_si512(x0, _mm512_maskz_set1_epi32(1, static_cast<int>(state)));
  p += 256;
  n -= 256;
  __m512i k = _mm512_load_si512(kFold256Wide);
  while (n >= 256) {
    x0 = Fold512(x0, _mm512_loadu_si512(p), k);
    x1 = Fold512(x1, _mm512_loadu_si512(p + 64), k);
    x2 = Fold512(x2, _mm512_loadu_si512(p + 128), k);
    x3 = Fold512(x3, _mm512_loadu_si512(p + 192), k);
    p += 256;
    n -= 256;
  }
  k = _mm512_load_si512(kFold64Wide);
  x1 = Fold512(x0, x1, k);
  x2 = Fold512(x1, x2, k);
  x3 = Fold512(x2, x3, k);
  alignas(64) std::uint8_t lanes[64];
  _mm512_store_si512(lanes, x3);
  const auto lane = [&lanes](int i) { return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 16 * i)); };
  return ClmulFinish(lane(0), lane(1), lane(2), lane(3), p, n);
}

bool HasWideClmul() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                          __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("vpclmulqdq");
  return has;
}

bool HasClmul() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}

}  // namespace

std::uint32_t PackCrc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
  std::uint32_t state = ~crc;
  if (size >= 256 && HasWideClmul()) {
    const std::size_t bulk = size & ~std::size_t{15};
    state = WideClmulUpdate(state, data, bulk);
    data += bulk;
    size -= bulk;
  } else if (size >= 64 && HasClmul()) {
    const std::size_t bulk = size & ~std::size_t{15};
    state = ClmulUpdate(state, data, bulk);
    data += bulk;
    size -= bulk;
  }
  state = TableUpdate(state, data, size);
  return ~state;
}

}  // namespace torvex
