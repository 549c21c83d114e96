// The 2D modes' HUD layout; for now its table of digit glyphs, one record
// per character, which the host fills from a sheet or a rasterised atlas.
#pragma once

#include <cstdint>
#include <vector>

namespace torvex {

struct DigitGlyph {
  char character = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  float advance = 0;
  std::int32_t width = 0, height = 0;
};

class HudLayout2D final {
 public:
  void ClearGlyphs() { m_glyphs.clear(); }
  /// Replaces the glyph of that character or adds it.
  void SetGlyph(const DigitGlyph& glyph) {
    for (DigitGlyph& known : m_glyphs) {
      if (known.character == glyph.character) {
        known = glyph;
        return;
      }
    }
    m_glyphs.push_back(glyph);
  }
  /// Null for a character without a glyph.
  const DigitGlyph* Glyph(char character) const {
    for (const DigitGlyph& glyph : m_glyphs) {
      if (glyph.character == character) return &glyph;
    }
    return nullptr;
  }
  std::size_t GlyphCount() const { return m_glyphs.size(); }

 private:
  std::vector<DigitGlyph> m_glyphs;
};

}  // namespace torvex
