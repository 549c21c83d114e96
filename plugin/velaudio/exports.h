// Helpers shared by the export files of the library.
#pragma once

#define VELAUDIO_EXPORT __attribute__((visibility("default")))

namespace velaudio {

/// Instruction-set level from the processor's CPUID/XGETBV bits:
/// 0 Scalar, 1 MMX, 2 SSE2, 3 AVX2, 4 AVX512.
int SimdLevelFromBits(unsigned max_leaf, unsigned ecx1, unsigned edx1, unsigned ebx7, bool has_xcr0,
                      unsigned long long xcr0);
int CpuDispatcherLevel();
int PcmSimdLevel();
/// "Scalar", "MMX", "SSE2", "AVX2", "AVX512", else "Unknown".
const char* SimdLevelName(int level);

}  // namespace velaudio
