/*
 * Turns bullets, sparks, boss bars, touch controls, backgrounds and effects into draws on the
 * sprite batch. Most routines pass a sprite handle to ResolveSprite2D, which fills an instance and
 * a texture number, then override size, pivot or colour and call Draw. When a handle does not
 * resolve, sparks, boss bars and touch controls fall back to the disc texture, while bullets,
 * backgrounds and effects are skipped. The routines that take WellKnownSprites2D read handles
 * found by its Refresh, so that has to run before them. Text textures and HUD icons are prepared
 * here as well, without being drawn.
 */
#include "runtime/game2d/sprites/sprite_drawing.h"

#include <algorithm>
#include <cmath>

#include "runtime/game2d/input/touch_pad.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/game2d/sprites/sheet_list.h"
#include "runtime/game2d/worlds/bullet_pool.h"
#include "runtime/game2d/worlds/hud_layout.h"
#include "runtime/game2d/worlds/spark_pool.h"

namespace torvex {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Bounds the work for tiny tiles: one layer makes at most 64 x 64 = 4096 draws.
constexpr int kMaxTiles = 64;
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;

std::uint32_t WhiteWithAlpha(float alpha) {
  // The clamp keeps the result in one byte, which becomes the top one: 0.5 gives 127.5, rounded to
  // 128, so 0x80FFFFFF.
  const auto byte = static_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
  return (byte << 24) | 0x00FFFFFFu;
}

// An instance of the disc at (x, y) of size x size.
vk2d::SpriteInstance2D DiscInstance(float x, float y, float size) {
  vk2d::SpriteInstance2D instance;
  instance.x = x;
  instance.y = y;
  instance.w = instance.h = size;
  return instance;
}

}  // namespace

int ClampDrawLayer(int layer) { return std::clamp(layer, 0, 15); }

void DrawPlainBox2D(vk2d::ISpriteBatch2D& batch, std::uint32_t texture, const float rect[4], int layer, float x,
                    float y, float width, float height, std::uint32_t colour) {
  vk2d::SpriteInstance2D instance;
  instance.x = x;
  instance.y = y;
  instance.w = width;
  instance.h = height;
  instance.pivotX = instance.pivotY = 0;
  instance.u0 = rect[0];
  instance.v0 = rect[1];
  instance.u1 = rect[2];
  instance.v1 = rect[3];
  instance.colour = colour;
  batch.Draw(layer, static_cast<int>(texture), 0, instance);
}

bool ResolveSprite2D(const Game2DSheetList& sheets, std::int32_t id, double animation_time, float x, float y,
                     float rotation, float scale, vk2d::SpriteInstance2D* instance, std::uint32_t* texture) {
  const LoadedSheet2D* sheet = sheets.Sheet(SpriteHandleSheet(id));
  // A sheet can be loaded and still have no texture, for instance before its upload; its sprites
  // then resolve to nothing until it gets one.
  if (id == 0 || sheet == nullptr || sheet->texture == 0) return false;
  std::int32_t index = SpriteHandleIndex(id);
  // For an animation the handle's index counts animations, and FrameAt swaps it for a frame index.
  // That index passes the same null check below as a plain frame's. Callers that give time 0 show
  // a still picture.
  if (IsAnimationHandle(id)) {
    const SpriteAnimation* animation = sheet->definition.Animation(index);
    if (animation == nullptr) return false;
    index = animation->FrameAt(animation_time);
  }
  const SpriteFrame* frame = sheet->definition.Frame(index);
  if (frame == nullptr) return false;
  *instance = vk2d::SpriteInstance2D{};
  instance->x = x;
  instance->y = y;
  instance->w = static_cast<float>(frame->w) * scale;
  instance->h = static_cast<float>(frame->h) * scale;
  instance->rotation = rotation;
  instance->pivotX = frame->pivotX;
  instance->pivotY = frame->pivotY;
  instance->u0 = frame->u0;
  instance->v0 = frame->v0;
  instance->u1 = frame->u1;
  instance->v1 = frame->v1;
  *texture = sheet->texture;
  return true;
}

std::vector<std::uint8_t> MakeDiscPixels() {
  // Every byte starts at 255, so the loop only has to write the alpha of each pixel.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kDiscSize * kDiscSize * 4), 255);
  for (int r = 0; r < kDiscSize; ++r) {
    for (int c = 0; c < kDiscSize; ++c) {
      // 31.5 is the middle of 0..63 and also the radius, so d is 0 at the centre and 1 at the rim.
      const float dx = (static_cast<float>(r) - 31.5f) / 31.5f, dy = (static_cast<float>(c) - 31.5f) / 31.5f;
      const float d = std::sqrt(dx * dx + dy * dy);
      // Solid up to 0.85 of the radius, then falling linearly to 0 at the rim: d = 0.94 gives 0.06
      // / 0.15 = 0.4, stored as 102. The boss bars rely on the solid middle for their plain fill.
      const float alpha = d >= 1.0f ? 0.0f : d > 0.85f ? (1.0f - d) / 0.15f : 1.0f;
      pixels[static_cast<std::size_t>((r * kDiscSize + c) * 4 + 3)] =
          static_cast<std::uint8_t>(static_cast<int>(alpha * 255.0f + 0.5f));
    }
  }
  return pixels;
}

void WellKnownSprites2D::Refresh(const Game2DSheetList& sheets) {
  // The flag starts true, so the first call looks the names up. Whoever changes the sheets has to
  // set it again, or the old handles stay in use. A name that is not found becomes 0, which the
  // drawing routines take as no sprite.
  if (!changed) return;
  changed = false;
  explode = sheets.FindSpriteByName("explode");
  spark = sheets.FindSpriteByName("spark");
  hitbox = sheets.FindSpriteByName("hitbox");
  grazeRing = sheets.FindSpriteByName("graze_ring");
  barFrame = sheets.FindSpriteByName("bar_frame");
  white = sheets.FindSpriteByName("white");
  touchBase = sheets.FindSpriteByName("touch_base");
  touchKnob = sheets.FindSpriteByName("touch_knob");
  touchButton = sheets.FindSpriteByName("touch_button");
  touchButtonOn = sheets.FindSpriteByName("touch_button_on");
}

void DrawBullets2D(const DrawTools2D& tools, const BulletPool2D& pool) {
  // Walks all slots, live or not, so the cost follows the pool's capacity and not the number of
  // bullets.
  for (std::uint32_t slot = 0; slot < pool.Capacity(); ++slot) {
    const auto s = static_cast<std::int32_t>(slot);
    if (!pool.IsAlive(s)) continue;
    const BulletType2D* type = pool.TypeAt(pool.TypeIndexOf(s));
    if (type == nullptr || type->picture == 0) continue;
    // The pool's angle is in degrees and the instance's in radians; a type that does not rotate
    // stays upright whatever its direction.
    const float rotation = type->rotate ? pool.AngleOf(s) * kDegreesToRadians : 0.0f;
    const BulletPoint2D at = pool.PositionOf(s);
    vk2d::SpriteInstance2D instance;
    std::uint32_t texture = 0;
    if (!ResolveSprite2D(*tools.sheets, static_cast<std::int32_t>(type->picture), 0, at.x, at.y, rotation, 1.0f,
                         &instance, &texture)) {
      continue;
    }
    const int layer = pool.TeamOf(s) == 1 ? kLayerPlayerBullets : kLayerEnemyBullets;
    tools.batch->Draw(layer, static_cast<int>(texture), type->blend == 1 ? 1 : 0, instance);
  }
}

void DrawEffectPool2D(const DrawTools2D& tools, const SparkPool2D& pool, int layer) {
  for (std::uint32_t slot = 0; slot < pool.Capacity(); ++slot) {
    const auto s = static_cast<std::int32_t>(slot);
    if (!pool.IsAlive(s)) continue;
    const BulletPoint2D at = pool.PositionOf(s);
    const float size = pool.SizeOf(s);
    vk2d::SpriteInstance2D instance;
    std::uint32_t texture = 0;
    const auto picture = static_cast<std::int32_t>(pool.PictureOf(s));
    if (picture != 0 && ResolveSprite2D(*tools.sheets, picture, 0, at.x, at.y, 0, 1, &instance, &texture)) {
      // The size is across; a frame that is not square keeps its shape.
      if (size > 0 && instance.w > 0) {
        // The height has to be scaled first, while the width is still the frame's own: a 32 x 16
        // frame at size 64 becomes 64 x 32. With size 0 the frame keeps its own size.
        instance.h = instance.h * size / instance.w;
        instance.w = size;
      }
    } else {
      if (tools.discTexture == 0) continue;
      instance = DiscInstance(at.x, at.y, size);
      texture = tools.discTexture;
    }
    const std::uint32_t colour = pool.ColourOf(s);
    const float fade = std::clamp(pool.LifeFraction(s), 0.0f, 1.0f);
    // The fade multiplies the colour's own alpha and leaves its other bytes alone: alpha 128 with
    // half the life left gives 64.
    const auto alpha = static_cast<std::uint32_t>(std::lround(static_cast<float>(colour >> 24) * fade));
    instance.colour = (colour & 0xFFFFFFu) | (std::min(alpha, 255u) << 24);
    tools.batch->Draw(layer, static_cast<int>(texture), pool.IsAdditive(s) ? 1 : 0, instance);
  }
}

void DrawBossBars2D(const DrawTools2D& tools, const WellKnownSprites2D& sprites,
                    std::span<const BossBarSource2D> bosses, float screen_width) {
  // On a screen 640 wide the bar is 320 wide and starts at 160.
  const float bar = screen_width * 0.5f, left = (screen_width - bar) * 0.5f;
  int row = 0;
  for (const BossBarSource2D& boss : bosses) {
    // Written as a negation so that NaN is skipped too; it also keeps the division below from a
    // zero maximum. A skipped boss takes no row.
    if (!(boss.maxHitPoints > 0)) continue;
    const float share = std::min(boss.hitPoints / boss.maxHitPoints, 1.0f);
    const float y = 20.0f + 20.0f * static_cast<float>(row);
    vk2d::SpriteInstance2D instance;
    std::uint32_t texture = 0;
    if (sprites.barFrame != 0 &&
        ResolveSprite2D(*tools.sheets, sprites.barFrame, 0, left - 3, y - 3, 0, 1, &instance, &texture)) {
      // The rim sticks out 3 px on every side of the 12 px bar, hence 18 high and 6 wider,
      // whatever the size of the sprite.
      instance.w = bar + 6;
      instance.h = 18;
      instance.pivotX = instance.pivotY = 0;
      tools.batch->Draw(kLayerBossBars, static_cast<int>(texture), 0, instance);
    }
    if (sprites.white == 0 || !ResolveSprite2D(*tools.sheets, sprites.white, 0, left, y, 0, 1, &instance, &texture)) {
      if (tools.discTexture == 0) continue;  // no bar, and the row stays free
      // The instance may still hold the rim's picture and size from above, so it is reset before
      // the disc is used. The rectangle 0.45 to 0.55 lies well inside the disc's solid part, so
      // the bar gets no soft edge.
      instance = vk2d::SpriteInstance2D{};
      instance.u0 = instance.v0 = 0.45f;
      instance.u1 = instance.v1 = 0.55f;
      texture = tools.discTexture;
    }
    instance.x = left;
    instance.y = y;
    instance.pivotX = instance.pivotY = 0;
    instance.rotation = 0;
    instance.h = 12;
    // The share was capped at 1 above and is floored here, so negative hit points give an empty
    // bar and not a negative width.
    instance.w = bar * std::max(share, 0.0f);
    // Bytes red, green, blue, alpha from the lowest.
    instance.colour = share < 0.25f ? 0xFF4040FFu : 0xFF40D0FFu;
    tools.batch->Draw(kLayerBossBars, static_cast<int>(texture), 0, instance);
    ++row;
  }
}

void BuildTouchControls(const TouchPad2D& pad, std::vector<TouchControl2D>* controls) {
  controls->clear();
  // Mode 2 hides the pad always, mode 1 shows it even when `shown` is false, and any other mode
  // follows `shown`.
  if (!pad.enabled || pad.displayMode == 2 || (!pad.shown && pad.displayMode != 1)) return;
  const float reach = pad.scale * pad.radius;
  const bool stick_held = pad.stickFinger >= 0;
  // A pressed control is 0.25 more opaque, up to 1: 0.6 becomes 0.85, 0.9 becomes 1.
  const auto lit = [&pad](bool pressed) { return std::min(1.0f, pressed ? pad.opacity + 0.25f : pad.opacity); };
  controls->push_back({0, pad.originX, pad.originY, reach, stick_held, {}, pad.opacity});
  controls->push_back({1, pad.knobX, pad.knobY, reach * 0.45f, stick_held, {}, lit(stick_held)});
  for (std::size_t i = 0; i < pad.buttons.size(); ++i) {
    const TouchPadButton2D& button = pad.buttons[i];
    // The finger list may be shorter than the button list; buttons past its end count as released,
    // as does a negative finger.
    const bool pressed = i < pad.buttonFingers.size() && pad.buttonFingers[i] >= 0;
    // Only buttons are mirrored here: in a layout 800 wide, x 700 becomes 100. The stick's origin
    // and knob are taken as they stand.
    const float x = pad.swapSides ? pad.layoutWidth - button.x : button.x;
    controls->push_back({2, x, button.y, pad.scale * button.radius, pressed, button.name, lit(pressed)});
  }
}

void DrawTouchControls2D(const DrawTools2D& tools, const WellKnownSprites2D& sprites, const TouchPad2D& pad) {
  std::vector<TouchControl2D> controls;
  BuildTouchControls(pad, &controls);
  for (const TouchControl2D& control : controls) {
    std::int32_t sprite = 0;
    float fallback = 0;
    switch (control.kind) {
      case 0: sprite = sprites.touchBase; fallback = 0.16f; break;
      case 1: sprite = sprites.touchKnob; fallback = 0.45f; break;
      default:
        // Without a sprite of its own a pressed button keeps the ordinary one, and then only its
        // opacity shows the press.
        sprite = control.pressed && sprites.touchButtonOn != 0 ? sprites.touchButtonOn : sprites.touchButton;
        fallback = control.pressed ? 0.55f : 0.3f;
        break;
    }
    vk2d::SpriteInstance2D instance;
    std::uint32_t texture = 0;
    float opacity = 0;
    if (sprite != 0 && ResolveSprite2D(*tools.sheets, sprite, 0, control.x, control.y, 0, 1, &instance, &texture)) {
      instance.w = instance.h = 2 * control.radius;
      // A released button's sprite is dimmed further, so pad opacity 0.6 draws at 0.45 and at 0.85
      // once pressed. The disc uses the fallback factors instead: 0.6 * 0.3 = 0.18 for a released
      // button.
      opacity = control.opacity * (control.kind == 2 && !control.pressed ? 0.75f : 1.0f);
    } else {
      if (tools.discTexture == 0) continue;
      instance = DiscInstance(control.x, control.y, 2 * control.radius);
      texture = tools.discTexture;
      opacity = control.opacity * fallback;
    }
    instance.colour = WhiteWithAlpha(opacity);
    tools.batch->Draw(kLayerTouch, static_cast<int>(texture), 0, instance);
  }
}

void DrawBackgroundLayers2D(const DrawTools2D& tools, std::span<const BackgroundTile2D> layers, float camera_x,
                            float camera_y, float scroll_x, float scroll_y, float screen_width, float screen_height) {
  for (std::size_t i = 0; i < layers.size(); ++i) {
    vk2d::SpriteInstance2D tile;
    std::uint32_t texture = 0;
    // Refusing tiles under 1 px also keeps zero out of the fmod and the divisions below.
    if (layers[i].frame == 0 ||
        !ResolveSprite2D(*tools.sheets, layers[i].frame, 0, 0, 0, 0, 1, &tile, &texture) || tile.w < 1 || tile.h < 1) {
      continue;
    }
    const float w = tile.w, h = tile.h;
    // fmod keeps the sign of its first argument, so a positive rest is moved back one tile and the
    // first tile starts at or before the screen's edge. With tiles 256 wide and factor 1, scroll
    // 300 gives -44, and scroll -300 gives 44, then -212.
    float ox = std::fmod(-scroll_x * layers[i].factor, w), oy = std::fmod(-scroll_y * layers[i].factor, h);
    if (ox > 0) ox -= w;
    if (oy > 0) oy -= h;
    // One extra tile makes up for the truncated division and one for the shift to the left: 640 /
    // 256 gives 2 + 2 = 4 tiles, which from -212 reach 812. The cap limits the reach, so 8 px
    // tiles cover at most 512 px.
    const int columns = std::min(static_cast<int>(screen_width / w) + 2, kMaxTiles);
    const int rows = std::min(static_cast<int>(screen_height / h) + 2, kMaxTiles);
    tile.pivotX = tile.pivotY = 0;
    tile.colour = kOpaqueWhite;
    const int layer = i == 0 ? kLayerBackground0 : kLayerBackground;
    for (int j = 0; j < rows; ++j) {
      for (int k = 0; k < columns; ++k) {
        // These layers follow the camera, so adding its corner holds the tiles to the screen and
        // leaves only the scroll to move them.
        tile.x = camera_x + ox + static_cast<float>(k) * w;
        tile.y = camera_y + oy + static_cast<float>(j) * h;
        tools.batch->Draw(layer, static_cast<int>(texture), 0, tile);
      }
    }
  }
}

bool UpdateTextTexture(vk2d::ISpriteBatch2D* batch, game2d::IGame2DPlatform* platform, TextTexture* entry,
                       const std::string& text, std::int32_t size) {
  // An entry without a texture never passes here, so a text that failed before is tried again on
  // the next call.
  if (entry->texture != 0 && entry->text == text && entry->size == size) return true;
  if (batch == nullptr || !batch->IsReady() || platform == nullptr) return false;
  // The old texture is destroyed before its number is lost. This comes after the readiness check,
  // so an entry that cannot be remade yet keeps its old picture.
  if (entry->texture != 0) {
    batch->DestroyTexture(static_cast<int>(entry->texture));
    *entry = TextTexture{};
  }
  entry->text = text;
  entry->size = size;
  // True with texture 0: callers have to check the entry's texture before drawing it.
  if (text.empty()) return true;
  std::vector<std::uint8_t> pixels;
  std::int32_t width = 0, height = 0;
  if (platform->RasterizeText(text, size, &pixels, &width, &height) && width > 0 && height > 0) {
    const int texture = batch->CreateTexture(pixels.data(), width, height, false);
    if (texture > 0) {
      entry->texture = static_cast<std::uint32_t>(texture);
      entry->width = width;
      entry->height = height;
    }
  }
  return entry->texture != 0;
}

void UpdateHudIcons(const Game2DSheetList& sheets, HudLayout2D* hud) {
  struct IconRow {
    const char* key;
    const char* sprite;
  };
  constexpr IconRow kIcons[] = {{"lives", "hud_life"}, {"bomb", "hud_bomb"}, {"bombs", "hud_bomb"}, {"hp", "hud_heart"}};
  const auto resolve = [&sheets](const char* sprite, vk2d::SpriteInstance2D* instance) -> std::uint32_t {
    std::uint32_t texture = 0;
    return ResolveSprite2D(sheets, sheets.FindSpriteByName(sprite), 0, 0, 0, 0, 1, instance, &texture) ? texture : 0;
  };
  for (const IconRow& row : kIcons) {
    vk2d::SpriteInstance2D instance;
    const std::uint32_t texture = resolve(row.sprite, &instance);
    // Called for missing sprites too, with texture 0, so that an icon from earlier sheets does not
    // stay behind.
    hud->SetIcon(row.key, texture, instance);
  }
  vk2d::SpriteInstance2D empty;
  const std::uint32_t texture = resolve("hud_heart_empty", &empty);
  hud->SetEmptyIcon("hp", texture, empty);
}

void DrawEffectSprites2D(const DrawTools2D& tools, std::span<const EffectSprite2D> effects) {
  // `length` is not read here: an effect is drawn for as long as the caller keeps it in the span,
  // and `elapsed` only picks the animation's frame.
  for (const EffectSprite2D& effect : effects) {
    vk2d::SpriteInstance2D instance;
    std::uint32_t texture = 0;
    if (effect.frame == 0 ||
        !ResolveSprite2D(*tools.sheets, effect.frame, effect.elapsed, effect.x, effect.y, 0, 1, &instance, &texture)) {
      continue;
    }
    tools.batch->Draw(kLayerEffects, static_cast<int>(texture), 1, instance);
  }
}

}  // namespace torvex
