// The HUD's digit font: the frames "font_0" ... of the first sheet that
// has them, else the 18 characters rasterised once per game into an atlas
// whose pixels are kept for a device loss. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vk2d {
class ISpriteBatch2D;
}

namespace torvex {

namespace game2d {
class IGame2DPlatform;
}
class Game2DSheetList;
class HudLayout2D;

/// The characters the HUD draws numbers with.
inline constexpr std::string_view kDigitGlyphSet = "0123456789,.:-+x/%";
/// The text size the characters are rasterised at unless a game asks for
/// another.
inline constexpr std::int32_t kDigitRasterSize = 32;

class Game2DDigitFont final {
 public:
  /// Makes the font texture when there is none (glyphs into `hud`); the
  /// rasterised characters take the text size of the game's first call.
  void Ensure(vk2d::ISpriteBatch2D* batch, Game2DSheetList* sheets, game2d::IGame2DPlatform* platform,
              HudLayout2D* hud, std::int32_t raster_size = kDigitRasterSize);
  std::uint32_t Texture() const { return m_texture; }
  /// A sheet was loaded: look for font frames again unless a font exists.
  void SheetsChanged() {
    if (m_texture == 0) m_sheet = -1;
  }
  /// The texture died with its batch (the atlas stays).
  void ForgetTexture() { m_texture = 0; }
  /// A new game: everything, also the one rasterising attempt.
  void Reset() { *this = Game2DDigitFont{}; }
  std::int32_t AtlasWidth() const { return m_atlas_width; }

 private:
  std::uint32_t m_texture = 0;
  std::int32_t m_sheet = -1;
  std::vector<std::uint8_t> m_atlas;
  std::int32_t m_atlas_width = 0, m_atlas_height = 0;
  bool m_tried = false;
};

}  // namespace torvex
