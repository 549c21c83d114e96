// Draw services for render tests of the genre screens on a real sprite
// batch: a white texture and texts drawn as blocks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/render/sprite_batch_2d.h"

namespace torvex::testing {

// Texts as blocks: one column of 0.6 x size a byte with a one-pixel gap,
// 1.3 x size high, so the golden sees every text's place, length and size.
class BlockTextRenderServices final : public IRpgDrawServices {
 public:
  vk2d::ISpriteBatch2D* batch = nullptr;
  std::uint32_t white = 0;
  std::int32_t TextureGeneration() override { return 0; }
  bool RasterizeText(std::string_view text, std::int32_t size, std::vector<std::uint8_t>* pixels,
                     std::int32_t* width, std::int32_t* height) override {
    const std::int32_t cell = std::max(2, size * 6 / 10);
    *width = cell * static_cast<std::int32_t>(text.size());
    *height = size * 13 / 10;
    pixels->assign(static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height) * 4, 0);
    for (std::int32_t y = *height / 5; y < *height - *height / 5; ++y) {
      for (std::int32_t x = 0; x < *width; ++x) {
        if (x % cell == cell - 1) continue;
        std::uint8_t* p = &(*pixels)[(static_cast<std::size_t>(y) * static_cast<std::size_t>(*width) +
                                      static_cast<std::size_t>(x)) * 4];
        p[0] = p[1] = p[2] = p[3] = 255;
      }
    }
    return !text.empty();
  }
  vk2d::ISpriteBatch2D* SpriteBatch() override { return batch; }
  std::int32_t FindSheetFrame(std::string_view) override { return 0; }
  bool ResolveSprite(std::int32_t, float, float, float, float, float, vk2d::SpriteInstance2D*,
                     std::uint32_t*) override {
    return false;
  }
  std::uint32_t WhiteTexture(float rect[4]) override {
    rect[0] = rect[1] = 0.25f;
    rect[2] = rect[3] = 0.75f;
    return white;
  }
  void PlaySe(std::string_view) override {}
};

}  // namespace torvex::testing
