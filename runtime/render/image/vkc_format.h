// VKC image files (extension .vkc): a 16-byte header and one compressed
// block of 8-bit pixels, integers little-endian.
//
//   offset size field
//   0      4    magic "VKC1"
//   4      2    version (1)
//   6      2    width, 1..65535
//   8      2    height, 1..65535
//   10     1    channels: 3 (R G B) or 4 (R G B A)
//   11     1    compression (VkcCompression)
//   12     1    reserved
//   13     1    predictor: 0 none, 1 left, 2 up, 3 average, 4 Paeth;
//               other values mean 0
//   14     2    reserved
//   16     -    payload, to the end of the file or buffer
//
// Predictor 0: the decoded bytes are interleaved pixels, rows from the top.
// Predictors 1..4: the decoded bytes are planes (all R, then G, B, A), each
// a top-down grid of filtered bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace torvex {

enum class VkcCompression : std::uint8_t { kZlib = 0, kZstd = 1, kLz4 = 2, kXz = 3 };

inline constexpr std::size_t kVkcHeaderSize = 16;
inline constexpr std::uint8_t kVkcMagic[4] = {'V', 'K', 'C', '1'};
inline constexpr std::uint16_t kVkcVersion = 1;
/// Upper bound of the payload and of the decoded size.
inline constexpr std::uint64_t kVkcMaxDataSize = 0x20000000;  // 512 MiB
/// Memory limit of the xz decoder.
inline constexpr std::uint64_t kVkcXzMemoryLimit = 0x10000000;  // 256 MiB
inline constexpr std::uint8_t kVkcMaxPredictor = 4;

}  // namespace torvex
