// The 2D modes' HUD layout; for now the textures the host makes for it:
// the digit glyphs (one record per character, from a sheet or a rasterised
// atlas), the label texts per value key and the icons per key.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/render/sprite_batch_2d.h"

namespace torvex {

struct DigitGlyph {
  char character = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  float advance = 0;
  std::int32_t width = 0, height = 0;
};

/// A rasterised text's texture and what it was made for.
struct TextTexture {
  std::uint32_t texture = 0;  ///< 0 none
  std::int32_t width = 0, height = 0;
  std::string text;
  std::int32_t size = 0;
};

struct HudIcon2D {
  std::uint32_t texture = 0;
  vk2d::SpriteInstance2D instance;
};

class HudLayout2D final {
 public:
  /// The label texture of a value key, added empty on first use.
  TextTexture& LabelTexture(const std::string& key) { return m_labels[key]; }
  /// Texture 0 removes the key's icon.
  void SetIcon(const std::string& key, std::uint32_t texture, const vk2d::SpriteInstance2D& instance) {
    SetIn(m_icons, key, texture, instance);
  }
  void SetEmptyIcon(const std::string& key, std::uint32_t texture, const vk2d::SpriteInstance2D& instance) {
    SetIn(m_empty_icons, key, texture, instance);
  }
  const HudIcon2D* Icon(const std::string& key) const { return Find(m_icons, key); }
  const HudIcon2D* EmptyIcon(const std::string& key) const { return Find(m_empty_icons, key); }
  /// The textures died with their batch: icons go and every label is
  /// emptied, nothing is destroyed.
  void DropTexts() {
    m_icons.clear();
    m_empty_icons.clear();
    for (auto& [key, label] : m_labels) label = TextTexture{};
  }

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
  const DigitGlyph& GlyphAt(std::size_t i) const { return m_glyphs[i]; }
  /// Null for a key without a label.
  const TextTexture* FindLabel(const std::string& key) const {
    const auto it = m_labels.find(key);
    return it == m_labels.end() ? nullptr : &it->second;
  }

 private:
  static void SetIn(std::map<std::string, HudIcon2D>& icons, const std::string& key, std::uint32_t texture,
                    const vk2d::SpriteInstance2D& instance) {
    if (texture == 0) {
      icons.erase(key);
    } else {
      icons[key] = {texture, instance};
    }
  }
  static const HudIcon2D* Find(const std::map<std::string, HudIcon2D>& icons, const std::string& key) {
    const auto it = icons.find(key);
    return it == icons.end() ? nullptr : &it->second;
  }

  std::vector<DigitGlyph> m_glyphs;
  std::map<std::string, TextTexture> m_labels;
  std::map<std::string, HudIcon2D> m_icons, m_empty_icons;
};

}  // namespace torvex
