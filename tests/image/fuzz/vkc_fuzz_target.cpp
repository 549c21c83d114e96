// libFuzzer target: the VKC decoder on arbitrary bytes. Every answer must be
// a clean failure or a well-formed BGRA32 image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "runtime/render/image/vkc_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> pixels;
  int width = -1, height = -1, stride = -1;
  if (torvex::VKCLoader::LoadFromMemory(data, size, &pixels, &width, &height, &stride)) {
    if (width < 1 || height < 1 || stride != width * 4 ||
        pixels.size() != static_cast<std::size_t>(stride) * static_cast<std::size_t>(height))
      std::abort();
  } else if (!pixels.empty() || width != 0 || height != 0 || stride != 0) {
    std::abort();
  }
  // The unfilter step on its own, with a small plane shape taken from the
  // input and a buffer that may not match it.
  if (size >= 4) {
    const int w = 1 + data[0] % 16;
    const int h = 1 + data[1] % 16;
    const int ch = 1 + data[2] % 4;
    std::vector<std::uint8_t> planes(data + 4, data + size);
    std::vector<std::uint8_t> out = torvex::VKCLoader::UnfilterPlane(planes, w, h, ch, data[3] % 6);
    if (!out.empty() && out.size() != planes.size()) std::abort();
  }
  return 0;
}
