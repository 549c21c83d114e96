// One fuzz entry point for the song tag readers and the loop point syntax:
// Ogg comment headers, WAV "smpl" chunks, the sample-rate probe and
// ParseLoopPoint all read the same input. Built as a libFuzzer target with
// TORVEX_BUILD_FUZZ; the corpus is replayed in every build.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "runtime/media/sound/bgm_loop.h"

namespace {

void Check(const torvex::SongLoopTags& tags) {
  if (tags.Found() && tags.end != -1 && tags.end <= tags.start) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  Check(torvex::ReadOggLoopTags(bytes));
  Check(torvex::ReadWavLoopPoints(bytes));
  if (torvex::SampleRateOfSoundData(bytes) != 0 && size <= 11) std::abort();
  std::int64_t sample = 0;
  double seconds = 0.0;
  if (torvex::ParseLoopPoint(std::string_view(reinterpret_cast<const char*>(data), size), &sample, &seconds) &&
      sample < -1) {
    std::abort();
  }
  return 0;
}
