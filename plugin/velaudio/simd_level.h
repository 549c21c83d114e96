// Instruction-set level of the running processor: 0 Scalar, 1 MMX, 2 SSE2,
// 3 AVX2, 4 AVX512. Computed afresh on every call.
#pragma once

#include <string>

namespace velaudio {

/// The level from the processor's bits: leaf-1 ECX/EDX, leaf-7 EBX and XCR0
/// (`has_xcr0` false when the OS-save bits forbid reading it).
int SimdLevelFromBits(unsigned max_leaf, unsigned ecx1, unsigned edx1, unsigned ebx7, bool has_xcr0,
                      unsigned long long xcr0);
int CpuDispatcherLevel();
/// The level the PCM gain routine chooses by; equal to CpuDispatcherLevel on any processor.
int PcmSimdLevel();
/// "Scalar", "MMX", "SSE2", "AVX2", "AVX512", else "Unknown".
const char* SimdLevelName(int level);
/// "CpuDispatcher { level=NAME (N) }".
std::string CpuDispatcherDump();

}  // namespace velaudio
