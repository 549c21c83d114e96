#include "runtime/render/image/system_graphics.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/files.h"
#include "platform/image_codec.h"

namespace torvex::sysgfx {
namespace {

constexpr char16_t kDefaultFace[] = u"Yu Gothic UI";

TextRasterFont FontOf(const SystemTextStyle& style) {
  TextRasterFont font;
  font.family = style.face.empty() ? std::u16string(kDefaultFace) : style.face;
  font.pixel_size = style.size;
  font.bold = style.bold;
  return font;
}

// BGRA (the decoders' order) -> RGBA.
bool CopyToImage(ImageBgra&& decoded, SystemImage& out) {
  if (decoded.width < 1 || decoded.height < 1) return false;
  const std::size_t count = static_cast<std::size_t>(decoded.width) * decoded.height;
  out.pixels.assign(count * 4, 0);
  for (int y = 0; y < decoded.height; ++y) {
    const std::uint8_t* src = decoded.pixels.data() + static_cast<std::size_t>(y) * decoded.stride;
    std::uint8_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * decoded.width * 4;
    for (int x = 0; x < decoded.width; ++x) {
      dst[x * 4 + 0] = src[x * 4 + 2];
      dst[x * 4 + 1] = src[x * 4 + 1];
      dst[x * 4 + 2] = src[x * 4 + 0];
      dst[x * 4 + 3] = src[x * 4 + 3];
    }
  }
  out.width = decoded.width;
  out.height = decoded.height;
  return true;
}

void Empty(SystemImage& out) {
  out.width = out.height = 0;
  out.pixels.clear();
}

class PainterBackend final : public ISystemGraphicsBackend {
 public:
  bool Startup() override {
    if (m_started) return true;
    if (!EnsureImageCodecs()) return false;
    m_started = true;
    return true;
  }
  void Shutdown() override { m_started = false; }
  const char* Name() const override { return "gdiplus"; }

  bool DecodeFile(const std::string& path, SystemImage& out) override {
    Empty(out);
    if (!m_started) return false;
    ImageBgra decoded;
    if (DecodeImageFile(MakeLongPath(path), &decoded) != ImageCodecStatus::kOk) return false;
    return CopyToImage(std::move(decoded), out);
  }

  bool DecodeMemory(const void* data, std::size_t size, SystemImage& out) override {
    Empty(out);
    if (!m_started || data == nullptr || size == 0) return false;
    ImageBgra decoded;
    if (DecodeImageMemory(static_cast<const std::uint8_t*>(data), size, &decoded) != ImageCodecStatus::kOk)
      return false;
    return CopyToImage(std::move(decoded), out);
  }

  bool MeasureText(const SystemTextStyle& style, const std::u16string& text, int& width, int& height) override {
    width = height = 0;
    if (!m_started) return false;
    return MeasureTextBox(FontOf(style), text, &width, &height);
  }

  bool RenderText(const SystemTextStyle& style, const std::u16string& text, SystemImage& out) override {
    Empty(out);
    int w = 0, h = 0;
    if (!MeasureText(style, text, w, h)) return false;
    int margin = 0;
    int t = 0;
    if (style.outline) {
      t = std::max(1, style.outlineWidth);
      margin = t;
    }
    if (style.shadow) margin = std::max({margin, std::abs(style.shadowX), std::abs(style.shadowY)});
    const int cw = w + 2 * margin + 2;
    const int ch = h + 2 * margin + 2;
    std::vector<TextRasterDraw> draws;
    if (style.outline) {
      for (int i = -t; i <= t; ++i) {
        for (int j = -t; j <= t; ++j) {
          if (i != 0 || j != 0) draws.push_back({margin + i, margin + j, RgbaToArgb(style.outlineColour)});
        }
      }
    }
    if (style.shadow)
      draws.push_back({margin + style.shadowX, margin + style.shadowY, RgbaToArgb(style.shadowColour)});
    draws.push_back({margin, margin, RgbaToArgb(style.colour)});
    std::vector<std::uint8_t> rgba;
    if (!RasterText(FontOf(style), text, cw, ch, draws, &rgba)) return false;
    out.width = cw;
    out.height = ch;
    out.pixels = std::move(rgba);
    return true;
  }

  bool RenderTextChecked(const SystemTextStyle& style, const std::u16string& text, int, int, SystemImage& out,
                         int& width, int& height) override {
    width = height = 0;
    if (!RenderText(style, text, out)) return false;
    if (out.width <= 0 || out.height <= 0 ||
        out.pixels.size() != static_cast<std::size_t>(out.width) * out.height * 4)
      return false;
    width = out.width;
    height = out.height;
    return true;
  }

 private:
  bool m_started = false;
};

}  // namespace

ISystemGraphicsBackend& GetPainterBackend() {
  static PainterBackend s_backend;
  return s_backend;
}

ISystemGraphicsBackend& GetSystemGraphicsBackend() {
  static std::once_flag s_once;
  ISystemGraphicsBackend& backend = GetPainterBackend();
  std::call_once(s_once, [&] { backend.Startup(); });
  return backend;
}

}  // namespace torvex::sysgfx
