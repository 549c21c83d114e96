// The drawing routines of the 2D modes over the sprite batch: sprite handles
// resolved into instances of their sheet's texture, the soft disc that
// stands in for missing sprites, the well-known sprite names, bullets,
// boss bars, the touch controls, background tiles and effect sprites.
// Layers 0-11 follow the camera, 12-15 are screen pixels; colours are
// bytes red, green, blue, alpha from the lowest.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runtime/render/sprite_batch_2d.h"

namespace torvex {

class BulletPool2D;
class Game2DSheetList;
class SparkPool2D;
class HudLayout2D;
struct TextTexture;
struct TouchPad2D;
namespace game2d {
class IGame2DPlatform;
}

/// The batch layers of the modes' pictures.
inline constexpr int kLayerBackground0 = 0, kLayerBackground = 1, kLayerPlayerBullets = 5, kLayerEffects = 8,
                     kLayerEnemyBullets = 9, kLayerBossBars = 12, kLayerTouch = 15;

/// A draw command's layer kept in 0..15.
int ClampDrawLayer(int layer);

/// A box of one colour from its top-left corner, cut from the plain
/// texture's rectangle (u0, v0, u1, v1).
void DrawPlainBox2D(vk2d::ISpriteBatch2D& batch, std::uint32_t texture, const float rect[4], int layer, float x,
                    float y, float width, float height, std::uint32_t colour);

/// The sprite `id` at `animation_time` as an instance at (x, y): the
/// frame's size x scale, pivot and texture rectangle, white; false when it
/// names nothing loaded or its sheet has no texture.
bool ResolveSprite2D(const Game2DSheetList& sheets, std::int32_t id, double animation_time, float x, float y,
                     float rotation, float scale, vk2d::SpriteInstance2D* instance, std::uint32_t* texture);

/// The 64 x 64 white disc with a soft rim, RGBA.
std::vector<std::uint8_t> MakeDiscPixels();
inline constexpr int kDiscSize = 64;

/// The ten sprite names the host draws with when a game has them.
struct WellKnownSprites2D {
  std::int32_t explode = 0, spark = 0, hitbox = 0, grazeRing = 0, barFrame = 0, white = 0, touchBase = 0,
               touchKnob = 0, touchButton = 0, touchButtonOn = 0;
  bool changed = true;  ///< look the names up again

  /// Looks the names up again when they changed.
  void Refresh(const Game2DSheetList& sheets);
};

/// What the routines draw with.
struct DrawTools2D {
  vk2d::ISpriteBatch2D* batch = nullptr;
  const Game2DSheetList* sheets = nullptr;
  std::uint32_t discTexture = 0;
};

/// Each live bullet of a type with a sprite: the player's (team 1) on
/// layer 5, the others on layer 9, additive for blend 1.
void DrawBullets2D(const DrawTools2D& tools, const BulletPool2D& pool);

/// Each live spark of a world's pool on `layer`: its sprite at the size
/// across (the frame's shape kept), else the disc size x size; faded by
/// its life left, additive when the burst is.
void DrawEffectPool2D(const DrawTools2D& tools, const SparkPool2D& pool, int layer);

/// A boss's hit points for its bar.
struct BossBarSource2D {
  float hitPoints = 0, maxHitPoints = 0;
};
/// One bar a boss, rows 20 px apart from y 20, half the screen wide and
/// centred: red below a quarter, amber above; rimmed by bar_frame, filled
/// with white or the disc's centre (a boss with neither gets no row).
void DrawBossBars2D(const DrawTools2D& tools, const WellKnownSprites2D& sprites,
                    std::span<const BossBarSource2D> bosses, float screen_width);

/// One control of the touch pad as drawn.
struct TouchControl2D {
  std::int32_t kind = 0;  ///< 0 stick base, 1 knob, 2 button
  float x = 0, y = 0, radius = 0;
  bool pressed = false;
  std::string name;
  float opacity = 1;
};
/// The pad's controls (none while it is disabled, never shown, or hidden
/// and not always shown); buttons mirrored when the sides are swapped.
void BuildTouchControls(const TouchPad2D& pad, std::vector<TouchControl2D>* controls);
/// The controls on layer 15 with their sprites, else the disc.
void DrawTouchControls2D(const DrawTools2D& tools, const WellKnownSprites2D& sprites, const TouchPad2D& pad);

/// A background layer: a sprite tiled over the screen, scrolled by factor.
struct BackgroundTile2D {
  std::int32_t frame = 0;
  float factor = 1;
};
/// Up to 64 x 64 tiles a layer from the camera's corner; layer 0 for the
/// first background, 1 for the others.
void DrawBackgroundLayers2D(const DrawTools2D& tools, std::span<const BackgroundTile2D> layers, float camera_x,
                            float camera_y, float scroll_x, float scroll_y, float screen_width, float screen_height);

/// Keeps `entry` a texture of `text` at `size` px: true when it has one for
/// them (made now, or before); an empty text needs none. Without a ready
/// batch or a platform the entry stays as it is.
bool UpdateTextTexture(vk2d::ISpriteBatch2D* batch, game2d::IGame2DPlatform* platform, TextTexture* entry,
                       const std::string& text, std::int32_t size);

/// The HUD's icons from the sprites "hud_life" (lives), "hud_bomb" (bomb,
/// bombs), "hud_heart" (hp) and the empty "hud_heart_empty" (hp); a game
/// without one has no icon for its keys.
void UpdateHudIcons(const Game2DSheetList& sheets, HudLayout2D* hud);

/// A short-lived sprite of the host's (explosions and the like).
struct EffectSprite2D {
  std::int32_t frame = 0;
  float x = 0, y = 0, elapsed = 0, length = 0;
};
/// Each at its elapsed time, additive on layer 8.
void DrawEffectSprites2D(const DrawTools2D& tools, std::span<const EffectSprite2D> effects);

}  // namespace torvex
