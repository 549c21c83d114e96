// The system graphics backend: CPU-side image decoding and text rasterising
// into plain RGBA buffers, independent of the GPU. Scene-transition captions
// render their lines through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace torvex::sysgfx {

/// Rows from the top without gaps, each pixel R G B A, straight alpha.
/// Empty: width = height = 0 and no pixels.
struct SystemImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

/// Colours are 0xRRGGBBAA.
struct SystemTextStyle {
  std::u16string face;  ///< empty: "Yu Gothic UI"
  float size = 16.0f;   ///< em size in pixels
  bool bold = false;
  std::uint32_t colour = 0xFFFFFFFFu;
  bool shadow = false;
  std::uint32_t shadowColour = 0x000000FFu;
  int shadowX = 0;
  int shadowY = 0;
  bool outline = false;
  std::uint32_t outlineColour = 0x000000FFu;
  int outlineWidth = 1;
};

class ISystemGraphicsBackend {
 public:
  virtual ~ISystemGraphicsBackend() = default;
  virtual bool Startup() = 0;
  virtual void Shutdown() = 0;
  virtual const char* Name() const = 0;
  virtual bool DecodeFile(const std::string& path, SystemImage& out) = 0;
  virtual bool DecodeMemory(const void* data, std::size_t size, SystemImage& out) = 0;
  virtual bool MeasureText(const SystemTextStyle& style, const std::u16string& text, int& width, int& height) = 0;
  virtual bool RenderText(const SystemTextStyle& style, const std::u16string& text, SystemImage& out) = 0;
  /// RenderText plus a check of the result; the two ints are ignored.
  virtual bool RenderTextChecked(const SystemTextStyle& style, const std::u16string& text, int reserved1,
                                 int reserved2, SystemImage& out, int& width, int& height) = 0;
};

/// The process-wide backend over the platform's image codecs and painter
/// (not started until Startup).
ISystemGraphicsBackend& GetPainterBackend();
/// The started backend for scene-transition captions.
ISystemGraphicsBackend& GetSystemGraphicsBackend();

/// 0xRRGGBBAA -> 0xAARRGGBB.
inline std::uint32_t RgbaToArgb(std::uint32_t rgba) { return (rgba >> 8) | (rgba << 24); }

}  // namespace torvex::sysgfx
