// libFuzzer target: the VKC decoder on arbitrary bytes. Every answer must be
// a clean failure or a well-formed BGRA32 image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "runtime/render/image/vkc_loader.h"
#include "tools/vkc_writer.h"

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
  // The decoder's unfilter on planes of arbitrary bytes: a small planar
  // image whose shape and predictor come from the input and whose planes
  // are the rest of it, always decoded into opaque pixels when it has three
  // channels.
  if (size >= 4) {
    torvex::testing::VkcWriteOptions o;
    o.width = 1 + data[0] % 16;
    o.height = 1 + data[1] % 16;
    o.channels = 3 + data[2] % 2;
    o.compression = 2;
    o.predictor = 1 + data[3] % 4;
    const std::size_t count = static_cast<std::size_t>(o.width) * o.height;
    std::vector<std::uint8_t> planes(count * static_cast<std::size_t>(o.channels));
    for (std::size_t i = 0; i < planes.size() && 4 + i < size; ++i) planes[i] = data[4 + i];
    const std::vector<std::uint8_t> file =
        torvex::testing::WriteVkcRaw(o, torvex::testing::CompressVkcPayload(o.compression, planes));
    if (!torvex::VKCLoader::LoadFromMemory(file.data(), file.size(), &pixels, &width, &height, &stride) ||
        pixels.size() != count * 4)
      std::abort();
    for (std::size_t i = 0; o.channels == 3 && i < count; ++i) {
      if (pixels[i * 4 + 3] != 255) std::abort();
    }
  }
  return 0;
}
