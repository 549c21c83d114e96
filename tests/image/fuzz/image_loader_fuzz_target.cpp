// libFuzzer target: the image loader on arbitrary file contents. The first
// byte picks the file name's extension (VKC or a common format); the rest
// is written to a file and loaded through LoadBitmapBgra32, then decoded
// from memory as an embedded model image would be.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/image_codec.h"
#include "runtime/render/image/image_loader.h"

namespace {

const std::string& ScratchStem() {
  static const std::string s_stem = [] {
    const std::string folder = torvex::DirectoryExists("/dev/shm") ? "/dev/shm" : "/tmp";
    return folder + "/torvex_image_fuzz_" + std::to_string(getpid());
  }();
  return s_stem;
}

void CheckImage(bool ok, const std::vector<std::uint8_t>& pixels, int width, int height, int stride) {
  if (!ok) {
    if (!pixels.empty() || width != 0 || height != 0 || stride != 0) std::abort();
    return;
  }
  if (width < 1 || height < 1 || stride < width * 4 ||
      pixels.size() != static_cast<std::size_t>(stride) * static_cast<std::size_t>(height))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const kExtensions[] = {".vkc", ".png", ".jpg", ".bmp", ".gif", ".VKC"};
  const std::string path = ScratchStem() + kExtensions[data[0] % 6];
  if (!torvex::WriteWholeFile(path, data + 1, size - 1)) return 0;

  std::vector<std::uint8_t> pixels;
  int width = -1, height = -1, stride = -1;
  bool ok = torvex::LoadBitmapBgra32(path, &pixels, &width, &height, &stride);
  CheckImage(ok, pixels, width, height, stride);
  torvex::RemoveFile(path);

  torvex::ImageBgra image;
  ok = torvex::DecodeImageMemory(data + 1, size - 1, &image) == torvex::ImageCodecStatus::kOk;
  CheckImage(ok, image.pixels, image.width, image.height, image.stride);
  return 0;
}
