// Instruction-set level of the running processor, from CPUID and XGETBV.
#include <cpuid.h>

#include "plugin/velaudio/simd_level.h"

namespace velaudio {
namespace {

// Raw CPUID and XCR0 values. A field that could not be read stays 0, so its feature bits test as
// absent.
struct CpuBits {
  unsigned max_leaf = 0;
  unsigned ecx1 = 0, edx1 = 0, ebx7 = 0;
  unsigned long long xcr0 = 0;
  bool has_xcr0 = false;
};

CpuBits ReadCpu() {
  CpuBits bits;
  unsigned a = 0, b = 0, c = 0, d = 0;
  bits.max_leaf = __get_cpuid_max(0, nullptr);
  if (bits.max_leaf == 0) return bits;
  __cpuid(1, a, b, c, d);
  bits.ecx1 = c;
  bits.edx1 = d;
  // Leaf 7 may be queried only when the processor reports it.
  if (bits.max_leaf >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    bits.ebx7 = b;
  }
  // ECX bit 28 is AVX and bit 27 is OSXSAVE. Without the latter, xgetbv raises an invalid-opcode
  // fault, so this test must come first.
  if ((bits.ecx1 & (1u << 28)) && (bits.ecx1 & (1u << 27))) {
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    bits.xcr0 = (static_cast<unsigned long long>(hi) << 32) | lo;
    bits.has_xcr0 = true;
  }
  return bits;
}

}  // namespace

int SimdLevelFromBits(unsigned max_leaf, unsigned ecx1, unsigned edx1, unsigned ebx7, bool has_xcr0,
                      unsigned long long xcr0) {
  if (max_leaf == 0) return 0;
  const bool avx512f = max_leaf >= 7 && (ebx7 & (1u << 16));
  const bool avx2 = max_leaf >= 7 && (ebx7 & (1u << 5));
  // The operating system must save the wide registers too: mask 0x6 covers SSE and AVX state, 0xE0
  // the AVX-512 state. With both feature bits set, an xcr0 of 0xE7 gives 4, but 0x7 gives 3.
  if ((ecx1 & (1u << 28)) && (ecx1 & (1u << 27)) && has_xcr0 && (xcr0 & 0x6) == 0x6) {
    if ((xcr0 & 0xE0) == 0xE0 && avx512f) return 4;
    if (avx2) return 3;
  }
  // A processor with AVX but not AVX2 also lands here and gets 2.
  if (edx1 & (1u << 26)) return 2;
  if (edx1 & (1u << 23)) return 1;
  return 0;
}

int CpuDispatcherLevel() {
  const CpuBits b = ReadCpu();
  return SimdLevelFromBits(b.max_leaf, b.ecx1, b.edx1, b.ebx7, b.has_xcr0, b.xcr0);
}

// The PCM gain routine's level: the processor's level where its vector bit
// holds, else the SSE2/MMX/scalar ladder; on any processor equal to the first.
int PcmSimdLevel() {
  const CpuBits b = ReadCpu();
  if (b.max_leaf == 0) return 0;
  const int level = SimdLevelFromBits(b.max_leaf, b.ecx1, b.edx1, b.ebx7, b.has_xcr0, b.xcr0);
  // Levels 3 and 4 were granted on these same bits, so they return here; lower levels go on to the
  // ladder.
  if (b.max_leaf >= 7 && ((level == 4 && (b.ebx7 & (1u << 16))) || (level == 3 && (b.ebx7 & (1u << 5))))) return level;
  if (b.edx1 & (1u << 26)) return 2;
  if (b.edx1 & (1u << 23)) return 1;
  return 0;
}

const char* SimdLevelName(int level) {
  switch (level) {
    case 0: return "Scalar";
    case 1: return "MMX";
    case 2: return "SSE2";
    case 3: return "AVX2";
    case 4: return "AVX512";
    default: return "Unknown";
  }
}

std::string CpuDispatcherDump() {
  const int level = CpuDispatcherLevel();
  return std::string("CpuDispatcher { level=") + SimdLevelName(level) + " (" + std::to_string(level) + ") }";
}

}  // namespace velaudio
