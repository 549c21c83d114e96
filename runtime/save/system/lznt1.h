// LZNT1: chunks of at most 4096 bytes, each behind a 16-bit header
// (bits 0-11: chunk size - 3, bits 12-14: 3, bit 15: compressed). A
// compressed chunk is groups of one flag byte (LSB first: 0 literal, 1 copy
// token) and up to eight items; a copy token splits into displacement and
// length at a point that moves with the position inside the chunk.
#pragma once

#include <cstdint>
#include <vector>

namespace torvex {

/// Compresses; never fails for inputs below 4 GiB.
bool Lznt1Compress(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out);
/// Decompresses into exactly `plain_size` bytes; false on malformed data or
/// a different output size.
bool Lznt1Decompress(const std::uint8_t* data, std::size_t size, std::size_t plain_size,
                     std::vector<std::uint8_t>* out);

}  // namespace torvex
