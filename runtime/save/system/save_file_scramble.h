// The checksum and the byte scramble of the save slot and quick-resume files,
// shared by the runtime's writers and the tools that read those files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace torvex {

/// FNV-1a 32 of the plain payload of slot and resume files.
std::uint32_t SaveFileChecksum(const std::uint8_t* data, std::size_t size);
/// XORs the bytes with the fixed 32-byte table (its own inverse).
void ScrambleSaveBytes(std::uint8_t* data, std::size_t size);

}  // namespace torvex
