// Test writer of VKC images: every compression and predictor, 3 or 4
// channels, plus raw access to the header and payload for fault cases.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace torvex::testing {

struct VkcWriteOptions {
  int width = 0;
  int height = 0;
  int channels = 4;     ///< 3 (R G B) or 4 (R G B A)
  int compression = 0;  ///< 0 zlib, 1 zstd, 2 lz4, 3 xz
  int predictor = 0;    ///< 0 none (interleaved); 1..4 planar and filtered; others written as given, unfiltered
  int level = 0;        ///< compression level; 0 = the library's default
  // Header overrides for fault cases.
  std::optional<std::uint16_t> version_field;
  std::optional<std::uint16_t> width_field;
  std::optional<std::uint16_t> height_field;
  std::optional<std::uint8_t> channels_field;
  std::optional<std::uint8_t> compression_field;
};

/// A whole VKC file from interleaved R G B (A) pixels, rows from the top
/// (width x height x channels bytes). Empty when the input does not fit.
std::vector<std::uint8_t> WriteVkc(const VkcWriteOptions& options, const std::vector<std::uint8_t>& pixels);

/// The filtered planar bytes of predictors 1..4 (what the decoder undoes
/// while it interleaves the planes into pixels).
std::vector<std::uint8_t> FilterPlanes(const std::vector<std::uint8_t>& pixels, int width, int height, int channels,
                                       int predictor);

/// Compresses a block with one of the four codecs; empty on failure.
std::vector<std::uint8_t> CompressVkcPayload(int compression, const std::vector<std::uint8_t>& data, int level = 0);

/// The 16-byte header followed by an arbitrary payload.
std::vector<std::uint8_t> WriteVkcRaw(const VkcWriteOptions& options, const std::vector<std::uint8_t>& payload);

/// Converts interleaved R G B (A) pixels to the BGRA32 the decoder gives.
std::vector<std::uint8_t> ToBgra(const std::vector<std::uint8_t>& pixels, int channels);

}  // namespace torvex::testing
