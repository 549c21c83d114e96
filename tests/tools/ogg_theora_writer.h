// Test-only writer of Ogg Theora movies (libtheora and libogg directly, with
// an optional Vorbis stream through libvorbisenc): every frame carries its
// frame number as a pattern of bright and dark 16x16 blocks on row 0, which
// ReadFrameNumber turns back into the number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex::testing {

struct OggTheoraMovie {
  int width = 320;
  int height = 240;
  int fpsNum = 30;
  int fpsDen = 1;
  int frames = 30;
  int granuleShift = 6;
  /// 0 = no audio stream.
  int audioRate = 0;
  int audioChannels = 1;
};

/// The Ogg bytes of the movie; empty on failure.
std::vector<std::uint8_t> WriteOggTheoraMovie(const OggTheoraMovie& movie);

/// Wraps Theora packets (three headers, then data packets with their
/// granule positions) into an Ogg stream with the given serial.
std::vector<std::uint8_t> WrapTheoraPackets(const std::vector<std::vector<std::uint8_t>>& headers,
                                            const std::vector<std::vector<std::uint8_t>>& packets,
                                            const std::vector<std::int64_t>& granules, int serial);

/// Draws the frame number into a luma plane (at least 256 x 16 samples).
void DrawFrameNumber(int number, std::uint8_t* luma, int stride);
/// Reads the number back from a decoded luma plane.
int ReadFrameNumber(const std::uint8_t* luma, int stride);

}  // namespace torvex::testing
