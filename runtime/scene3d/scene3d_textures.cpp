#include "runtime/scene3d/scene3d_textures.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/image_codec.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/render/image/vkc_loader.h"
#include "runtime/render/texture_registry.h"
#include "runtime/scene3d/view/scene3d_view.h"

namespace torvex {

int CreateEmbeddedImageTexture(const std::uint8_t* data, std::size_t size, int* width, int* height) {
  *width = *height = 0;
  if (data == nullptr || size < 16) return 0;
  std::vector<std::uint8_t> pixels;
  int w = 0, h = 0, stride = 0;
  if (std::string_view(reinterpret_cast<const char*>(data), 4) == "VKC1") {
    std::uint32_t code = 0;
    const void* address = nullptr;
    if (!LoadVkcMemoryGuarded(data, size, &pixels, &w, &h, &stride, &code, &address)) return 0;
  } else {
    if (!EnsureImageDecoders()) return 0;
    ImageBgra image;
    if (DecodeImageMemory(data, size, &image) != ImageCodecStatus::kOk || image.width < 1 || image.height < 1)
      return 0;
    pixels = std::move(image.pixels);
    w = image.width;
    h = image.height;
    stride = image.stride;
  }
  Scene3DView& view = GetScene3DView();
  int id = 0;
  if (view.IsRendererReady()) id = view.renderer->CreateTexture(pixels.data(), w, h, stride, true);
  if (id <= 0) {
    ImageTextureSink* sink = GetImageTextureSink();
    id = sink != nullptr ? sink->CreateSystemUiTextureFromBgra32(pixels.data(), w, h, stride) : 0;
  }
  if (id <= 0) return 0;
  view.AddTexture(id);
  TrackTextureResource(id, "<glb embedded>", w, h);
  *width = w;
  *height = h;
  return id;
}

int Scene3DView::LoadModelTexture(const std::string& path) {
  if (path.empty()) return 0;
  if (const auto cached = textureCache.find(path); cached != textureCache.end()) return cached->second;
  std::string resolved;
  std::unique_ptr<ImageBgra> image;
  unsigned width = 0, height = 0;
  if (!LoadImage(path, &resolved, &image, &width, &height) || image == nullptr || image->width < 1 ||
      image->height < 1) {
    return 0;
  }
  int id = 0;
  if (IsRendererReady()) id = renderer->CreateTexture(image->pixels.data(), image->width, image->height, image->stride, true);
  if (id == 0) {
    ImageTextureSink* sink = GetImageTextureSink();
    id = sink != nullptr
             ? sink->CreateSystemUiTextureFromBgra32(image->pixels.data(), image->width, image->height, image->stride)
             : 0;
  }
  if (id == 0) return 0;
  TrackTextureResource(id, path, image->width, image->height);
  if (id >= 1) AddTexture(id);
  textureCache[path] = id;
  return id;
}

}  // namespace torvex
