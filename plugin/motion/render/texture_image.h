// Decoding of model textures into straight-alpha RGBA: first through the
// host's image loader, then through the library's own PNG decoder reading
// `pack:///` paths through the host and other paths from disk. Loads run on
// the caller's thread; the loader slot is set by the host before loading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmotion {

/// One decoded texture: rows top to bottom, R G B A bytes, stride width x 4.
struct TextureImage final {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;
  std::vector<std::uint8_t> pixels;

  void Clear();
  bool Empty() const { return pixels.empty(); }
};

/// Largest width or height a texture may have.
inline constexpr std::int32_t kMaxTextureSide = 8192;

using HostImageLoader = bool (*)(const char* path, std::int32_t* width, std::int32_t* height, std::uint8_t* out,
                                 std::int32_t out_size);

/// Loads the UTF-8 path; true when `image` holds pixels, else it is empty.
bool LoadTextureImage(const std::string& path, TextureImage* image);
/// The whole load for a UTF-16 path.
bool DecodeTextureImage(std::u16string_view path, TextureImage* image);
/// The path acceptance rules counted in UTF-16 units.
bool IsSafeImagePath(std::u16string_view path);
void SetHostImageLoaderCallback(HostImageLoader loader);

}  // namespace velmotion
