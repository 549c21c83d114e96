// PCM WAV images built in memory for the audio engine tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sound_test_data.h"

namespace torvex::testing {

struct WavSpec {
  std::uint16_t channels = 1;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
  std::uint32_t frames = 800;
  std::uint16_t format_tag = 1;
  std::string extra_chunk;       ///< odd-sized chunk written before "fmt " when not empty
  std::int64_t smpl_start = -1;  ///< first "smpl" loop (inclusive end) when >= 0
  std::int64_t smpl_end = -1;
  std::uint32_t data_size_bonus = 0;  ///< added to the declared "data" size
};

inline void PutU16(std::vector<std::uint8_t>* out, std::uint16_t v) {
  out->push_back(static_cast<std::uint8_t>(v));
  out->push_back(static_cast<std::uint8_t>(v >> 8));
}

// 16-bit samples carry (frame index + channel) & 0x7fff so playback order
// can be read back from the mix.
inline std::vector<std::uint8_t> MakeWav(const WavSpec& spec) {
  std::vector<std::uint8_t> out;
  PutText(&out, "RIFF");
  PutU32(&out, 0);
  PutText(&out, "WAVE");
  if (!spec.extra_chunk.empty()) {
    PutText(&out, "LIST");
    PutU32(&out, static_cast<std::uint32_t>(spec.extra_chunk.size()));
    PutText(&out, spec.extra_chunk);
    if (spec.extra_chunk.size() % 2 != 0) out.push_back(0);
  }
  const std::uint16_t align = static_cast<std::uint16_t>(spec.channels * spec.bits / 8);
  PutText(&out, "fmt ");
  PutU32(&out, 16);
  PutU16(&out, spec.format_tag);
  PutU16(&out, spec.channels);
  PutU32(&out, spec.rate);
  PutU32(&out, spec.rate * align);
  PutU16(&out, align);
  PutU16(&out, spec.bits);
  if (spec.smpl_start >= 0) {
    PutText(&out, "smpl");
    PutU32(&out, 60);
    for (int i = 0; i < 7; ++i) PutU32(&out, 0);
    PutU32(&out, 1);
    PutU32(&out, 0);
    PutU32(&out, 0);
    PutU32(&out, 0);
    PutU32(&out, static_cast<std::uint32_t>(spec.smpl_start));
    PutU32(&out, static_cast<std::uint32_t>(spec.smpl_end));
    PutU32(&out, 0);
    PutU32(&out, 0);
  }
  PutText(&out, "data");
  PutU32(&out, spec.frames * align + spec.data_size_bonus);
  for (std::uint32_t f = 0; f < spec.frames; ++f)
    for (std::uint16_t c = 0; c < spec.channels; ++c) {
      if (spec.bits == 16) PutU16(&out, static_cast<std::uint16_t>((f + c) & 0x7fff));
      else
        for (int b = 0; b < spec.bits / 8; ++b) out.push_back(0);
    }
  const auto riff = static_cast<std::uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
  return out;
}

inline std::string AsText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace torvex::testing
