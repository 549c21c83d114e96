// The platform mode's picture: the view of the frame, the background slots
// with parallax and repetition, the tile layers, moving platforms, zones and
// actors (blinking while invincible, mirrored when facing left), and plain
// boxes for what has no picture when placeholders are on.
#include <algorithm>
#include <cmath>

#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/modes/platform_mode_host.h"
#include "runtime/game2d/sprites/sprite_drawing.h"

namespace torvex {
namespace {

// Layer numbers handed to the batch. Moving platforms and zones share the props' layer, and NPCs
// share the enemies'.
constexpr int kPlatDrawBackgrounds = 0, kPlatDrawBackTiles = 1, kPlatDrawProps = 2, kPlatDrawItems = 3,
              kPlatDrawEnemies = 4, kPlatDrawPlayer = 6, kPlatDrawFrontTiles = 10;
// The limit holds for each direction, so one background slot draws at most 64 * 64 = 4096 copies.
constexpr int kPlatDrawMaxCopies = 64;
constexpr std::uint32_t kPlatDrawBlinkAlpha = 89;  // 0.35 of 255, rounded
constexpr std::uint32_t kPlatDrawPlatformBox = 0xFF3070A0u;

// A sheet sprite with the instance preset as every platform picture starts.
bool PlatDrawSprite(IGame2DPlatformServices& services, std::uint32_t id, double time, float x, float y,
                    vk2d::SpriteInstance2D& instance, std::uint32_t& texture) {
  // Callers reuse one instance for many pictures. Without this reset a mirrored width, a zeroed
  // pivot or a blink colour would pass to the next one.
  instance = vk2d::SpriteInstance2D{};
  texture = 0;
  return services.ResolveSprite(static_cast<std::int32_t>(id), time, x, y, 0, 1, &instance, &texture) && texture != 0;
}

struct PlatDrawKind {
  std::uint32_t colour;
  int layer;
};

// The player flag wins over the actor's kind, and a kind not listed gets the colour and layer of
// an enemy.
PlatDrawKind PlatDrawKindOf(std::int32_t kind, bool player) {
  if (player) return {0xFF40D040u, kPlatDrawPlayer};
  switch (kind) {
    case kPlatformActorItem: return {0xFF30D0F0u, kPlatDrawItems};
    case kPlatformActorNpc: return {0xFFF0A040u, kPlatDrawEnemies};
    case kPlatformActorProp: return {0xFF909090u, kPlatDrawProps};
    default: return {0xFF4040E0u, kPlatDrawEnemies};
  }
}

// Rounds halves upward on both sides of zero: 2.5 gives 3 and -2.5 gives -2. std::round would give
// -3 there and make an uneven step around zero.
float PlatDrawSnap(float v) { return std::floor(v + 0.5f); }

}  // namespace

MapView2D MakeDrawView(const FollowCamera2D& camera, float alpha, std::int32_t pixel_scale, float zoom, float shake_x,
                       float shake_y) {
  const CameraPoint2D at = camera.Interpolated(alpha);
  MapView2D view;
  view.x = at.x;
  view.y = at.y;
  view.zoom = zoom;
  view.rotation = 0;
  view.shakeX = shake_x;
  view.shakeY = shake_y;
  // At a pixel scale of 2 or more the view moves by whole world pixels. Position and shake are
  // rounded separately, so their sum is whole too.
  if (pixel_scale >= 2) {
    view.x = PlatDrawSnap(view.x);
    view.y = PlatDrawSnap(view.y);
    view.shakeX = PlatDrawSnap(view.shakeX);
    view.shakeY = PlatDrawSnap(view.shakeY);
  }
  return view;
}

void PlatformModeHost::Draw(vk2d::ISpriteBatch2D& batch, IGame2DPlatformServices& services, const MapView2D& view,
                            std::int32_t screen_width, std::int32_t screen_height, float alpha, float scroll_x,
                            float scroll_y) {
  // The tile layers are built from the host's own copy of the map, so edits the world made since
  // the last frame have to reach it first.
  SyncMapEdits();
  DrawBackgrounds(batch, services, view, screen_width, screen_height, scroll_x, scroll_y);
  if (mapLoaded) DrawTileLayers(batch, services, view, screen_width, screen_height);
  // std::clamp does not repair a NaN, so that case is taken out first and draws the platforms
  // where they are now.
  const float t = std::isnan(alpha) ? 1.0f : std::clamp(alpha, 0.0f, 1.0f);
  vk2d::SpriteInstance2D instance;
  std::uint32_t texture = 0;
  for (const MovingPlatform& platform : world.platforms) {
    if (!platform.active) continue;
    // A platform that went from 100 to 104 is drawn at 101 for t = 0.25.
    const float px = platform.previousX + (platform.x - platform.previousX) * t;
    const float py = platform.previousY + (platform.y - platform.previousY) * t;
    const float w = platform.def.width, h = platform.def.height;
    // With no image, or one that cannot be resolved, the platform falls through to the plain box.
    if (platform.def.image != 0 &&
        PlatDrawSprite(services, static_cast<std::uint32_t>(platform.def.image), world.time, px, py, instance,
                       texture)) {
      // The picture is stretched over the platform's rectangle; with the pivot at 0, px and py are
      // its top-left corner.
      instance.x = px;
      instance.y = py;
      instance.w = w;
      instance.h = h;
      instance.pivotX = instance.pivotY = 0;
      batch.Draw(kPlatDrawProps, static_cast<int>(texture), 0, instance);
    } else if (placeholders) {
      DrawBox(batch, services, kPlatDrawProps, px, py, w, h, kPlatDrawPlatformBox);
    }
  }
  for (const PlatformZone& zone : world.zones) {
    // A zone without a picture gets no box, even with placeholders on.
    if (!zone.enabled || zone.image == 0) continue;
    if (!PlatDrawSprite(services, static_cast<std::uint32_t>(zone.image), zone.animTime, zone.x, zone.y, instance,
                        texture)) {
      continue;
    }
    // A point object's picture stands on the bottom middle of its zone. With y = 100, h = 32, a
    // picture 48 high and pivotY 0.5, instance.y is 132 - 24 = 108, and the picture's lower half
    // ends at 132. An area's picture starts at the zone's top-left corner and keeps its own size.
    if (MapObjectKindIsPoint(zone.kind)) {
      instance.x = zone.x + zone.w * 0.5f;
      instance.y = zone.y + zone.h - (1 - instance.pivotY) * instance.h;
    } else {
      instance.x = zone.x;
      instance.y = zone.y;
      instance.pivotX = instance.pivotY = 0;
    }
    batch.Draw(kPlatDrawProps, static_cast<int>(texture), 0, instance);
  }
  DrawActors(batch, services, alpha);
}

void PlatformModeHost::DrawBackgrounds(vk2d::ISpriteBatch2D& batch, IGame2DPlatformServices& services,
                                       const MapView2D& view, std::int32_t screen_width, std::int32_t screen_height,
                                       float scroll_x, float scroll_y) {
  // The zoom divides the screen size below; a tiny, zero, negative or NaN value counts as 1.
  const float z = view.zoom > 0.05f ? view.zoom : 1.0f;
  const float sw = static_cast<float>(screen_width), sh = static_cast<float>(screen_height);
  const float cx = scroll_x + view.x, cy = scroll_y + view.y;
  for (const PlatformBackgroundSlot& slot : backgrounds) {
    if (!slot.enabled) continue;
    vk2d::SpriteInstance2D instance;
    std::uint32_t texture = 0;
    // A sprite, as set by SetBackground, goes before the slot's image, and its size comes from the
    // resolved instance and not from the slot.
    if (slot.sprite != 0) {
      if (!PlatDrawSprite(services, slot.sprite, world.time, 0, 0, instance, texture)) continue;
    } else {
      instance = vk2d::SpriteInstance2D{};
      texture = slot.image >= 0 ? services.SheetTexture(slot.image) : 0;
      instance.w = static_cast<float>(slot.width);
      instance.h = static_cast<float>(slot.height);
    }
    const float width = instance.w, height = instance.h;
    // The size divides below and is the period of fmod, so it must not be 0.
    if (texture == 0 || width < 1 || height < 1) continue;
    // x0 and y0 are relative to the view. Parallax 0 stays fixed on the screen and 1 moves with
    // the world; with cx = 100 and parallax 0.5 the picture shifts left by 50.
    float x0 = slot.offsetX - cx * slot.parallaxX;
    float y0 = slot.offsetY - cy * slot.parallaxY;
    instance.pivotX = instance.pivotY = 0;
    int columns = 1, rows = 1;
    // Repeat 1 fills the width, 2 fills both directions, and other values draw a single copy.
    if (slot.repeat == 1 || slot.repeat == 2) {
      x0 = std::fmod(x0, width);
      // fmod keeps the sign, so this brings the start into the range above -width up to 0. For
      // width 256, -600 becomes -88 and 100 becomes -156, and the first copy covers the left edge.
      if (x0 > 0) x0 -= width;
      // One extra copy makes up for the cut fraction and one for the shift to the left. 1280 / 256
      // + 2 = 7 copies starting at -88 reach 1704, past the right edge.
      columns = std::min(static_cast<int>(sw / z / width) + 2, kPlatDrawMaxCopies);
    }
    if (slot.repeat == 2) {
      y0 = std::fmod(y0, height);
      if (y0 > 0) y0 -= height;
      rows = std::min(static_cast<int>(sh / z / height) + 2, kPlatDrawMaxCopies);
    }
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        // Adding the view's corner turns the offset into world pixels, the space the other
        // pictures are placed in.
        instance.x = x0 + static_cast<float>(c) * width + view.x;
        instance.y = y0 + static_cast<float>(r) * height + view.y;
        batch.Draw(kPlatDrawBackgrounds, static_cast<int>(texture), 0, instance);
      }
    }
  }
}

void PlatformModeHost::DrawTileLayers(vk2d::ISpriteBatch2D& batch, IGame2DPlatformServices& services,
                                      const MapView2D& view, std::int32_t screen_width, std::int32_t screen_height) {
  // The quads must be built for this view before DrawBuiltTileLayers hands them to the batch.
  tileState.BuildLayerQuads(view, screen_width, screen_height, world.time);
  const auto texture_of = [&](std::int32_t tileset) -> std::uint32_t {
    // A tileset outside the list, or one whose image did not load, yields texture 0.
    if (tileset < 0 || tileset >= static_cast<std::int32_t>(tilesetImages.size())) return 0;
    const std::int32_t image = tilesetImages[static_cast<std::size_t>(tileset)].image;
    return image >= 0 ? services.SheetTexture(image) : 0;
  };
  tileQuadsDrawn =
      DrawBuiltTileLayers(batch, tileState, map, texture_of, kPlatDrawBackTiles, kPlatDrawFrontTiles, &scratchQuads);
}

void PlatformModeHost::DrawActors(vk2d::ISpriteBatch2D& batch, IGame2DPlatformServices& services, float alpha) {
  vk2d::SpriteInstance2D instance;
  std::uint32_t texture = 0;
  for (const PlatformActor& actor : world.actors) {
    if (!actor.alive || !actor.enabled || actor.dormant) continue;
    const bool player = actor.id == world.playerId && world.playerId > 0;
    // Only the player is drawn between steps; other actors appear at their body's current place.
    const CameraPoint2D at = player ? world.PlayerDrawPosition(alpha) : CameraPoint2D{actor.body.x, actor.body.y};
    const PlatDrawKind kind = PlatDrawKindOf(actor.kind, player);
    // The remaining time is counted in tenths, and the odd ones are faint: 0.75 gives 7 and is
    // faint, 0.65 gives 6 and is full.
    const bool blink = actor.invincible > 0 && static_cast<int>(actor.invincible * 10) % 2 == 1;
    const float w = actor.body.width, h = actor.body.height;
    if (actor.image != 0 &&
        PlatDrawSprite(services, static_cast<std::uint32_t>(actor.image), actor.animTime, at.x, at.y, instance,
                       texture)) {
      // A body's x is its middle and y its feet. An actor made from an area object of the map has
      // its picture start at the body's top-left corner; others have the picture's bottom edge on
      // the feet.
      if (!actor.key.empty() && areaNames.count(actor.key) != 0) {
        instance.x = at.x - w * 0.5f;
        instance.y = at.y - h;
        instance.pivotX = instance.pivotY = 0;
      } else {
        instance.y = at.y - (1 - instance.pivotY) * instance.h;
      }
      if (actor.body.facing < 0) instance.w = -instance.w;
      // The alpha is the top byte; the three colour bytes below it are kept.
      if (blink) instance.colour = (instance.colour & 0xFFFFFFu) | (kPlatDrawBlinkAlpha << 24);
      batch.Draw(kind.layer, static_cast<int>(texture), 0, instance);
    } else if (placeholders) {
      const std::uint32_t colour = blink ? (kind.colour & 0xFFFFFFu) | (kPlatDrawBlinkAlpha << 24) : kind.colour;
      DrawBox(batch, services, kind.layer, at.x - w * 0.5f, at.y - h, w, h, colour);
    }
  }
}

void PlatformModeHost::DrawBox(vk2d::ISpriteBatch2D& batch, IGame2DPlatformServices& services, int layer, float x,
                               float y, float width, float height, std::uint32_t colour) {
  float rect[4] = {0, 0, 1, 1};
  const std::uint32_t texture = services.WhiteTexture(rect);
  // Without a white texture the box is left out.
  if (texture != 0) DrawPlainBox2D(batch, texture, rect, layer, x, y, width, height, colour);
}

}  // namespace torvex
