#include "runtime/game2d/sprites/digit_font.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/game2d/sprites/sheet_list.h"
#include "runtime/game2d/worlds/hud_layout.h"
#include "runtime/render/sprite_batch_2d.h"

namespace torvex {
namespace {

constexpr std::int32_t kDigitGap = 2;

struct RasterGlyph {
  char character;
  std::vector<std::uint8_t> pixels;
  std::int32_t width, height;
};

}  // namespace

void Game2DDigitFont::Ensure(vk2d::ISpriteBatch2D* batch, Game2DSheetList* sheets,
                             game2d::IGame2DPlatform* platform, HudLayout2D* hud, std::int32_t raster_size) {
  if (batch == nullptr || !batch->IsReady() || m_texture != 0) return;
  if (m_sheet < 0) {
    for (std::int32_t i = 0; i < sheets->Count(); ++i) {
      if (sheets->Sheet(i)->definition.FindFrame("font_0") >= 0) {
        m_sheet = i;
        break;
      }
    }
  }
  if (m_sheet >= 0) {
    if (sheets->Sheet(m_sheet)->texture == 0) sheets->Upload(m_sheet, batch);
    const LoadedSheet2D* sheet = sheets->Sheet(m_sheet);
    if (sheet != nullptr && sheet->texture != 0) {
      hud->ClearGlyphs();
      for (const char c : kDigitGlyphSet) {
        const SpriteFrame* frame = sheet->definition.Frame(sheet->definition.FindFrame(std::string("font_") + c));
        if (frame == nullptr) continue;
        hud->SetGlyph({c, frame->u0, frame->v0, frame->u1, frame->v1, static_cast<float>(frame->w), frame->w,
                       frame->h});
      }
      m_texture = sheet->texture;
      return;
    }
  }
  if (m_atlas.empty()) {
    if (m_tried || platform == nullptr) return;
    m_tried = true;
    std::vector<RasterGlyph> kept;
    std::int64_t total = 0;
    std::int32_t tallest = 0;
    for (const char c : kDigitGlyphSet) {
      RasterGlyph glyph{c, {}, 0, 0};
      if (!platform->RasterizeText(std::string(1, c), std::clamp(raster_size, 6, 200), &glyph.pixels, &glyph.width, &glyph.height) ||
          glyph.width < 1 || glyph.height < 1 ||
          glyph.pixels.size() < static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height) * 4) {
        continue;
      }
      total += glyph.width + kDigitGap;
      tallest = std::max(tallest, glyph.height);
      kept.push_back(std::move(glyph));
    }
    if (kept.empty() || total < 1 || tallest < 1 || total > (1 << 16)) {
      Game2DLog("数字のスプライトシートを作れませんでした（字を絵にできない環境）");
      return;
    }
    m_atlas_width = static_cast<std::int32_t>(total);
    m_atlas_height = tallest;
    m_atlas.assign(static_cast<std::size_t>(m_atlas_width) * static_cast<std::size_t>(m_atlas_height) * 4, 0);
    hud->ClearGlyphs();
    const auto atlas_w = static_cast<float>(m_atlas_width), atlas_h = static_cast<float>(m_atlas_height);
    std::int32_t x = 0;
    for (const RasterGlyph& glyph : kept) {
      for (std::int32_t row = 0; row < glyph.height; ++row) {
        std::memcpy(&m_atlas[(static_cast<std::size_t>(row) * m_atlas_width + x) * 4],
                    &glyph.pixels[static_cast<std::size_t>(row) * glyph.width * 4],
                    static_cast<std::size_t>(glyph.width) * 4);
      }
      hud->SetGlyph({glyph.character, static_cast<float>(x) / atlas_w, 0,
                     static_cast<float>(x + glyph.width) / atlas_w, static_cast<float>(glyph.height) / atlas_h,
                     std::max(1.0f, 0.82f * static_cast<float>(glyph.width)), glyph.width, glyph.height});
      x += glyph.width + kDigitGap;
    }
  }
  const int texture = batch->CreateTexture(m_atlas.data(), m_atlas_width, m_atlas_height, false);
  m_texture = texture > 0 ? static_cast<std::uint32_t>(texture) : 0;
}

}  // namespace torvex
