#include "runtime/plugins/motion_layers.h"

#include <algorithm>
#include <cmath>

#include "runtime/render/render_core.h"

namespace torvex {
namespace {

// Truncation toward zero after adding a half, for negative values too.
std::int32_t ScaledRound(float s, float v) { return static_cast<std::int32_t>(std::trunc(s * v + 0.5f)); }

}  // namespace

MotionLayers& MotionLayers::Instance() {
  static MotionLayers s_layers;
  return s_layers;
}

void MotionLayers::CollectSprites(std::vector<SystemUiSprite>* sprites, std::int32_t client_width,
                                  std::int32_t client_height, std::int32_t filter, std::int32_t group) const {
  if (static_cast<std::uint32_t>(group) >= kGroupCount) return;
  const std::vector<MotionDrawItem>& items = groups[static_cast<std::size_t>(group)];
  if (items.empty()) return;
  const float s = std::min(static_cast<float>(client_width) / 1280.0f, static_cast<float>(client_height) / 720.0f);
  const std::int32_t offset_x = (client_width - static_cast<std::int32_t>(std::trunc(s * 1280.0f))) / 2;
  const std::int32_t d = client_height - static_cast<std::int32_t>(std::trunc(s * 720.0f));
  const std::int32_t offset_y = d < 1 || GetRenderCore().GetScaleMode() != 0 ? 0 : d / 2;
  for (const MotionDrawItem& item : items) {
    if (liveTextures.count(item.texture) == 0) continue;
    const std::int32_t width = ScaledRound(s, item.width);
    const std::int32_t height = ScaledRound(s, item.height);
    if (width <= 0 || height <= 0) continue;
    SystemUiSprite sprite =
        MakeSystemUiSprite(item.texture, offset_x + ScaledRound(s, item.x), offset_y + ScaledRound(s, item.y), width,
                           height, std::clamp(item.alpha, 0.0f, 1.0f), filter);
    sprite.requireSize = 1;
    sprite.modelTexture = 1;
    sprites->push_back(sprite);
  }
}

}  // namespace torvex
