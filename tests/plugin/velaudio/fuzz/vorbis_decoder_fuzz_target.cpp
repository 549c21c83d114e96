// libFuzzer target: the Vorbis decoder's reading of a memory image. Any input
// must be refused cleanly or decode into whole frames, with or without loops.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plugin/velaudio/vorbis_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velaudio::VorbisDecoder decoder;
  if (!decoder.LoadFromMemory(data, size)) {
    if (decoder.IsOpen()) std::abort();
    return 0;
  }
  const int channels = decoder.Channels();
  if (channels < 1 || decoder.SampleRate() < 1) std::abort();
  std::vector<float> f;
  std::size_t total = 0;
  for (int round = 0; round < 64 && decoder.DecodeFloat(&f, 4096 * channels); ++round) {
    if (f.size() % static_cast<std::size_t>(channels) != 0) std::abort();
    total += f.size();
  }
  (void)total;
  // Loop over the start of the stream and read the 16-bit path.
  decoder.SeekMs(0);
  decoder.SetLoopPoints(0, 2000);
  decoder.set_loop_enabled(true);
  std::vector<std::int16_t> s;
  for (int round = 0; round < 8 && decoder.DecodeS16(&s, 8192); ++round) {
  }
  decoder.SetLoopPoints(-1, 0);
  return 0;
}
