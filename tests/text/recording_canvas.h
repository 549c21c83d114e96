// A drawing context that records its glyph calls instead of drawing, with
// fixed metrics: every font's line is its pixel height, ASCII advances half
// of it, every other unit a whole one (tests).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text_canvas.h"

namespace torvex {

class RecordingCanvas final : public TextCanvas {
 public:
  struct Glyph {
    std::u16string text;
    double x = 0, y = 0;  ///< where the cell's top-left lands, logical pixels
    std::uint32_t argb = 0;
    bool turned = false;
    int size = 0;  ///< pixel height of the font
  };
  std::vector<Glyph> glyphs;

  int Width() const override { return 1280; }
  int Height() const override { return 720; }
  void SetTransform(double, double, double) override {}
  double TransformScale() const override { return 1.0; }
  void SetFont(const TextFontSpec& font) override { m_font = font; }
  const TextFontSpec& Font() const override { return m_font; }
  TextFontMetrics Metrics() override {
    TextFontMetrics m;
    m.height = m_font.pixelHeight;
    m.ascent = m_font.pixelHeight * 4 / 5;
    m.descent = m.height - m.ascent;
    return m;
  }
  int MeasureText(std::u16string_view text) override {
    int w = 0;
    for (char16_t c : text) w += c < 0x80 ? m_font.pixelHeight / 2 : m_font.pixelHeight;
    return w;
  }
  void DrawText(double x, double y, std::u16string_view text, std::uint32_t argb, const int*) override {
    glyphs.push_back({std::u16string(text), x, y, argb, false, m_font.pixelHeight});
  }
  // Records the turned cell's top-left corner on screen: local (x, y) lands
  // at (ox - y, oy + x).
  void DrawTextTurned(double ox, double oy, double x, double y, std::u16string_view text,
                      std::uint32_t argb) override {
    glyphs.push_back({std::u16string(text), ox - y, oy + x, argb, true, m_font.pixelHeight});
  }
  void FillRect(int, int, int, int, std::uint32_t) override {}
  void DrawImage(const std::uint8_t*, int, int, int, double, double, double, double, double, double, double, double,
                 double) override {}
  void Clear() override { glyphs.clear(); }
  bool CopyFrom(const TextCanvas&) override { return false; }
  const std::uint8_t* Pixels() const override { return nullptr; }
  int Stride() const override { return 0; }

  /// The face passes only (opaque white, as the tests draw), in order.
  std::vector<Glyph> Faces(std::uint32_t argb = 0xFFFFFFFF) const {
    std::vector<Glyph> out;
    for (const Glyph& g : glyphs) {
      if (g.argb == argb) out.push_back(g);
    }
    return out;
  }

 private:
  TextFontSpec m_font;
};

}  // namespace torvex
