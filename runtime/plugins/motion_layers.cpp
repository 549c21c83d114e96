/*
 * Turns the motion library's shown draw items into system UI sprites, mapping a 1280 x 720 stage
 * onto the client area. One scale and one pair of offsets are worked out per call and applied to
 * the items in list order. Sprites are appended, so what the caller already gathered stays in
 * front.
 */
#include "runtime/plugins/motion_layers.h"

#include <algorithm>
#include <cmath>

#include "runtime/plugins/model_draw.h"
#include "runtime/render/frame_composition.h"
#include "runtime/render/render_core.h"

namespace torvex {
namespace {

// Truncation toward zero after adding a half, for negative values too.
std::int32_t MotionLayerRound(float s, float v) { return static_cast<std::int32_t>(std::trunc(s * v + 0.5f)); }

}  // namespace

void MotionLayers::CollectSprites(std::vector<SystemUiSprite>* sprites, std::int32_t client_width,
                                  std::int32_t client_height, std::int32_t filter, std::int32_t group) {
  // The cast turns a negative group into a very large value, so one comparison rejects both ends.
  if (static_cast<std::uint32_t>(group) >= kGroupCount) return;
  const MotionDrawTarget& t = GetMotionDrawTarget();
  const std::vector<MotionDrawItem>& items =
      group == 0 ? t.shownMain : t.shownLayers[static_cast<std::size_t>(group - 1)];
  if (items.empty()) return;
  // A 1920 x 1200 client gives min(1.5, 1.667) = 1.5: offset_x is 0, d is 1200 - 1080 = 120, and
  // offset_y is 60 while the scale mode is 0.
  const float s = std::min(static_cast<float>(client_width) / 1280.0f, static_cast<float>(client_height) / 720.0f);
  const std::int32_t offset_x = (client_width - static_cast<std::int32_t>(std::trunc(s * 1280.0f))) / 2;
  const std::int32_t d = client_height - static_cast<std::int32_t>(std::trunc(s * 720.0f));
  // The composition's own target, so the models sit where the rest of the
  // frame is letterboxed.
  const std::int32_t offset_y = d < 1 || GetComposedFrameTarget().GetScaleMode() != 0 ? 0 : d / 2;
  for (const MotionDrawItem& item : items) {
    // The shown lists can still name a texture that has left ownedTextures, so membership is
    // tested before the pointer goes into a sprite.
    if (std::find(t.ownedTextures.begin(), t.ownedTextures.end(), item.texture) == t.ownedTextures.end()) continue;
    const std::int32_t width = MotionLayerRound(s, item.width);
    const std::int32_t height = MotionLayerRound(s, item.height);
    if (width <= 0 || height <= 0) continue;
    SystemUiSprite sprite =
        MakeSystemUiSprite(item.texture, offset_x + MotionLayerRound(s, item.x), offset_y + MotionLayerRound(s, item.y),
                           width, height, std::clamp(item.opacity, 0.0f, 1.0f), filter);
    sprite.requireSize = 1;
    sprites->push_back(sprite);
  }
}

}  // namespace torvex
