// The texture owner that image loading uploads into. RenderCore implements
// it and installs itself at start-up; until then no texture can be made and
// every upload answers 0.
#pragma once

#include <cstdint>

namespace torvex {

class ImageTextureSink {
 public:
  virtual ~ImageTextureSink() = default;
  /// A system-UI texture from BGRA32 pixels (rows from the top); 0 on failure.
  virtual int CreateSystemUiTextureFromBgra32(const std::uint8_t* pixels, int width, int height, int stride) = 0;
  virtual void ReleaseTexture(int id) = 0;
  /// True once the device and swap chain exist.
  virtual bool IsInitialized() const { return true; }
  virtual void BeginTextureUploadBatch() {}
  virtual void EndTextureUploadBatch() {}
};

/// Installs the texture owner (null removes it). Any thread.
void SetImageTextureSink(ImageTextureSink* sink);
ImageTextureSink* GetImageTextureSink();

}  // namespace torvex
