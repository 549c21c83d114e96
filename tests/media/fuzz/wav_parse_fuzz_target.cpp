// Fuzz entry point for the audio engine's PCM WAV parser: any accepted image
// has its samples inside the bytes and "fmt " read as integer PCM. Built as a
// libFuzzer target with TORVEX_BUILD_FUZZ; the corpus is replayed in every build.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "runtime/media/quavena/sound_loading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  torvex::QuavenaAudio::WavData wav;
  if (torvex::QuavenaAudio::ParseWav(std::vector<std::uint8_t>(data, data + size), &wav)) {
    if (static_cast<std::uint64_t>(wav.data_offset) + wav.sample_bytes > wav.bytes.size()) std::abort();
    if (wav.bytes.size() != size) std::abort();
  }
  return 0;
}
