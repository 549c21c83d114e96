/*
 * Fills a TextureImage from a path and leaves it empty on failure. The path is checked first, then
 * offered to the callback in g_host_image_loader; when that is unset or fails, the raw bytes are
 * fetched and handed to libpng's simplified read API. Both decoding routes check the sides before
 * Allocate sets the size fields and the buffer together.
 */
#include "plugin/motion/render/texture_image.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "plugin/motion/io/host_files.h"
#include "plugin/motion/io/path_rules.h"

namespace velmotion {
namespace {

HostImageLoader g_host_image_loader = nullptr;

// Result codes of the decoder messages: file missing, format not decodable.
constexpr unsigned kFileNotFoundCode = 0x80070002u;
constexpr unsigned kNoDecoderCode = 0x88982F50u;

void ReportTexture(const char* text) {
  torvex::DebugOut(text);
  torvex::DebugOut("\n");
}

bool SideInRange(std::int32_t side) { return side >= 1 && side <= kMaxTextureSide; }

void Allocate(TextureImage* image, std::int32_t width, std::int32_t height) {
  image->width = width;
  image->height = height;
  image->stride = width * 4;
  image->pixels.assign(static_cast<std::size_t>(image->stride) * static_cast<std::size_t>(height), 0);
}

// Calls the loader twice: without a buffer to learn the size, then with a buffer of that size. The
// largest accepted image, 8192 x 8192, takes 268435456 bytes, so the int32_t cast below cannot
// overflow. After a failed second call the buffer stays allocated until the caller clears it.
bool LoadThroughHost(const std::string& path, TextureImage* image) {
  std::int32_t width = 0;
  std::int32_t height = 0;
  if (!g_host_image_loader(path.c_str(), &width, &height, nullptr, 0)) return false;
  if (!SideInRange(width) || !SideInRange(height)) return false;
  Allocate(image, width, height);
  const auto size = static_cast<std::int32_t>(image->pixels.size());
  return g_host_image_loader(path.c_str(), &width, &height, image->pixels.data(), size);
}

// Decodes PNG bytes; the size is checked before any pixel is allocated.
bool DecodeBytes(const std::string& bytes, TextureImage* image) {
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    char line[512];
    std::snprintf(line, sizeof(line), "[velmotion] 画像デコーダ作成失敗: hr=0x%08X", kNoDecoderCode);
    ReportTexture(line);
    return false;
  }
  // Asking for RGBA makes libpng convert palette, grey and RGB files to four 8-bit channels, which
  // the stride of width * 4 relies on.
  png.format = PNG_FORMAT_RGBA;
  // PNG sides are unsigned 32-bit; widening them keeps a huge value from turning negative before
  // the range test.
  const auto width = static_cast<std::int64_t>(png.width);
  const auto height = static_cast<std::int64_t>(png.height);
  if (width < 1 || width > kMaxTextureSide || height < 1 || height > kMaxTextureSide) {
    // Releases what the begin call allocated, since the finishing read that would free it is not
    // reached.
    png_image_free(&png);
    ReportTexture("[velmotion] 無効な画像サイズ");
    return false;
  }
  Allocate(image, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
  if (!png_image_finish_read(&png, nullptr, image->pixels.data(), image->stride, nullptr)) {
    png_image_free(&png);
    image->Clear();
    ReportTexture("[velmotion] ピクセルコピー失敗");
    return false;
  }
  return true;
}

}  // namespace

void TextureImage::Clear() {
  width = 0;
  height = 0;
  stride = 0;
  pixels = {};
}

bool IsSafeImagePath(std::u16string_view path) { return PassesPathRules(path); }

void SetHostImageLoaderCallback(HostImageLoader loader) { g_host_image_loader = loader; }

bool LoadTextureImage(const std::string& path, TextureImage* image) {
  return DecodeTextureImage(torvex::Utf8ToWide(path), image);
}

bool DecodeTextureImage(std::u16string_view path, TextureImage* image) {
  image->Clear();
  // Checked ahead of both routes, so a rejected path reaches neither the host loader nor the file
  // readers.
  if (path.empty() || !IsSafeImagePath(path)) return false;
  const std::string utf8 = torvex::WideToUtf8(path);
  if (g_host_image_loader != nullptr && !utf8.empty()) {
    if (LoadThroughHost(utf8, image)) return true;
    image->Clear();
  }
  std::string bytes;
  if (IsPackPath(utf8)) {
    if (!ReadPackFileViaHost(utf8, &bytes) || bytes.empty()) {
      ReportTexture("[velmotion] pack の画像を読めません");
      return false;
    }
  } else if (!ReadLoaderFile(utf8, &bytes)) {
    char line[512];
    std::snprintf(line, sizeof(line), "[velmotion] 画像デコーダ作成失敗: hr=0x%08X", kFileNotFoundCode);
    ReportTexture(line);
    return false;
  }
  if (!DecodeBytes(bytes, image)) {
    image->Clear();
    return false;
  }
  return true;
}

}  // namespace velmotion
