// XPRESS Huffman (LZ77 + Huffman): blocks of 65536 output bytes, each behind
// a 256-byte table of 4-bit code lengths for 512 symbols (0-255 literals,
// 256-511 matches: low 4 bits length class, high 4 bits offset bit count).
// Bits are read MSB first from 16-bit little-endian words; long match
// lengths and a few raw bytes sit between the words.
#pragma once

#include <cstdint>
#include <vector>

namespace torvex {

bool XpressHuffmanCompress(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out);
/// Decompresses into exactly `plain_size` bytes; false on malformed data.
bool XpressHuffmanDecompress(const std::uint8_t* data, std::size_t size, std::size_t plain_size,
                             std::vector<std::uint8_t>* out);

}  // namespace torvex
