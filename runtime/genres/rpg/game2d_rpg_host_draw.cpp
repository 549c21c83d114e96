// The RPG field's picture: the camera over the player, the tile layers of
// the map state (faded layers through a reused copy), the map objects, and
// the player, followers and NPCs sorted by their feet; then the scenes the
// draw context recorded.
#include <algorithm>
#include <cmath>

#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"

namespace torvex::game2d {
namespace {

// DrawFrame works out one camera, gives it to the batch as its view, then draws the field and the
// recorded scenes. Field quads carry map positions and leave scroll, zoom and shake to that view.
// The layer numbers here set the depth: DrawTileLayers hands over the upper tiles before any
// object or character, and their 10 is what puts them on top. Characters share one layer and are
// ordered among themselves by their feet.
constexpr int kRpgDrawLowerTiles = 1, kRpgDrawObjects = 2, kRpgDrawCharacters = 4, kRpgDrawUpperTiles = 10;
constexpr std::uint32_t kRpgDrawPlaceholder = 0xFF60C060u;
constexpr float kRpgDrawPlaceholderWidth = 12.0f, kRpgDrawPlaceholderHeight = 16.0f;

// Halves round up on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
float RpgDrawSnap(float value) { return std::floor(value + 0.5f); }

// The centre along one axis: the middle of the bounds when the view is as
// wide as them, else the point kept half a view inside them.
float RpgDrawCentre(float point, float view, float start, float length) {
  // For bounds 0 to 1000 and a view of 400, a point at 100 gives 200; a view of 1200 gives 500.
  // This branch also keeps clamp from getting a lower limit above its upper one, which is
  // undefined.
  if (view >= length) return start + length / 2.0f;
  return std::clamp(point, start + view / 2.0f, start + length - view / 2.0f);
}

}  // namespace

MapView2D Game2DRpgHost::ComputeCamera(double interpolation, std::int32_t pixel_scale, float zoom_asked,
                                       float offset_x, float offset_y) {
  const float z = zoom_asked > 0.05f ? zoom_asked : 1.0f;  // NaN falls to 1 too
  zoom = z;
  MapView2D camera;
  camera.zoom = z;
  camera.shakeX = offset_x;
  camera.shakeY = offset_y;
  // Above a pixel scale of 1 the shake moves in whole steps, 3.4 becoming 3; otherwise its
  // fraction is kept.
  if (pixel_scale > 1) {
    camera.shakeX = RpgDrawSnap(offset_x);
    camera.shakeY = RpgDrawSnap(offset_y);
  }
  // Without a map only the zoom and the shake are filled in.
  if (!mapLoaded) return camera;
  const rpg::Point2 feet = world.PlayerDrawPosition(static_cast<float>(interpolation));
  const float follow_x = feet.x;
  // Aims half a tile above the feet: feet at 320 with tiles 32 high give 304.
  const float follow_y = feet.y - static_cast<float>(map.tileHeight) / 2.0f;
  // The part of the map in view shrinks as the zoom grows: 1280 at zoom 2 covers 640 map units.
  const float view_w = static_cast<float>(viewWidth) / z, view_h = static_cast<float>(viewHeight) / z;
  float bx = 0, by = 0;
  float bw = static_cast<float>(map.width) * static_cast<float>(map.tileWidth);
  float bh = static_cast<float>(map.height) * static_cast<float>(map.tileHeight);
  // The bounds replace the map's rectangle and are not cut to it, so they may reach past the map's
  // edge.
  if (cameraBoundsSet) {
    bx = cameraBounds[0];
    by = cameraBounds[1];
    bw = cameraBounds[2];
    bh = cameraBounds[3];
  }
  const float centre_x = RpgDrawCentre(follow_x, view_w, bx, bw);
  const float centre_y = RpgDrawCentre(follow_y, view_h, by, bh);
  // Half the unzoomed view is taken off, so this is not the visible left edge when the zoom
  // differs from 1. Rounding happens after scaling, which makes the scroll times the zoom a whole
  // number: centre 500.3, width 1280 and zoom 2 give -279.4, rounded to -279, then -139.5.
  camera.x = std::floor((centre_x - static_cast<float>(viewWidth) / 2.0f) * z + 0.5f) / z;
  camera.y = std::floor((centre_y - static_cast<float>(viewHeight) / 2.0f) * z + 0.5f) / z;
  return camera;
}

void Game2DRpgHost::DrawFrame(vk2d::ISpriteBatch2D& batch, double interpolation, std::int32_t pixel_scale,
                              float zoom_asked, float offset_x, float offset_y) {
  const MapView2D camera = ComputeCamera(interpolation, pixel_scale, zoom_asked, offset_x, offset_y);
  vk2d::SpriteView2D view;
  view.scrollX = camera.x;
  view.scrollY = camera.y;
  view.zoom = camera.zoom;
  view.offsetX = camera.shakeX;
  view.offsetY = camera.shakeY;
  batch.SetView(view);
  // Both calls must come before Draw: the field reads the images looked up here, and Draw submits
  // what DrawScenes records.
  RefreshSprites();
  DrawScenes();
  Draw(batch, camera, viewWidth, viewHeight, interpolation);
}

bool Game2DRpgHost::ViewScroll(float zoom_asked, double interpolation, float* x, float* y) {
  if (!mapLoaded) return false;
  // Same camera as the picture but without shake. The call also stores the zoom it was asked for
  // in the host.
  const MapView2D camera = ComputeCamera(interpolation, 1, zoom_asked, 0, 0);
  *x = camera.x;
  *y = camera.y;
  return true;
}

void Game2DRpgHost::Draw(vk2d::ISpriteBatch2D& batch, const MapView2D& camera, std::int32_t view_width,
                         std::int32_t view_height, double interpolation) {
  // A battle covers the whole view.
  const bool battle_shown =
      scene == kRpgBattleScene || (scene == kRpgMessageScene && sceneUnderMessage == kRpgBattleScene);
  // Cleared even when no field is drawn, so the profile does not show the counts of an earlier
  // frame.
  drawnTileQuads = 0;
  drawnNpcs = 0;
  if (!battle_shown && mapLoaded) DrawField(batch, camera, view_width, view_height, interpolation);
  // Submitted last so the scenes lie over the field, and also when no map is loaded.
  drawContext.Submit(&batch);
}

void Game2DRpgHost::DrawField(vk2d::ISpriteBatch2D& batch, const MapView2D& camera, std::int32_t view_width,
                              std::int32_t view_height, double interpolation) {
  // Comes before the tile layers so that the world's latest tile changes are already in this
  // picture.
  ApplyTileChanges();
  DrawTileLayers(batch, camera, view_width, view_height);
  DrawMapObjects(batch);
  const auto alpha = static_cast<float>(interpolation);
  const double t = world.elapsed;
  std::vector<RpgCharacterDraw> entries;
  const bool moving = world.IsPlayerMoving();
  // The sprite and position lists can differ in length; the shorter one limits the loop.
  const std::size_t followers = std::min(followerSprites.size(), world.followerPos.size());
  // Runs from the last follower to the first, so at equal feet a lower index is drawn on top. The
  // test before the decrement keeps the unsigned index from wrapping, and zero followers skip the
  // loop.
  for (std::size_t i = followers; i-- > 0;) {
    AddCharacterDraw(followerSprites[i], world.FollowerFacing(i), moving, world.FollowerDrawPosition(i, alpha), t,
                     &entries);
  }
  const CharacterSprite none;
  for (std::size_t i = 0; i < world.npcs.size(); ++i) {
    const rpg::FieldNpc& npc = world.npcs[i];
    if (!npc.Active()) continue;
    ++drawnNpcs;
    // An NPC without a sprite entry gets the empty sprite, which shows the placeholder box instead
    // of nothing.
    AddCharacterDraw(i < npcSprites.size() ? npcSprites[i] : none, npc.actor.facing, npc.actor.moving,
                     npc.DrawPosition(alpha), t, &entries);
  }
  AddCharacterDraw(playerSprite, world.PlayerFacing(), moving, world.PlayerDrawPosition(alpha), t, &entries);
  // Equal feet keep the order above: followers, NPCs, then the player on top.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const RpgCharacterDraw& a, const RpgCharacterDraw& b) { return a.feet < b.feet; });
  for (const RpgCharacterDraw& entry : entries) {
    batch.Draw(kRpgDrawCharacters, static_cast<int>(entry.texture), 0, entry.quad);
  }
}

void Game2DRpgHost::DrawTileLayers(vk2d::ISpriteBatch2D& batch, const MapView2D& camera, std::int32_t view_width,
                                   std::int32_t view_height) {
  if (services() == nullptr) return;
  mapState.BuildLayerQuads(camera, view_width, view_height, world.elapsed);
  const auto texture_of = [this](std::int32_t tileset) -> std::uint32_t {
    // With two map images, tileset 2 gives texture 0, as does an image that is not loaded (-1).
    // Image id 0 is valid here, unlike in the character and object ids, where 0 means none.
    if (tileset < 0 || tileset >= static_cast<std::int32_t>(mapImages.size())) return 0;
    const std::int32_t image = mapImages[static_cast<std::size_t>(tileset)].imageId;
    return image >= 0 ? services()->SheetTexture(image) : 0;
  };
  drawnTileQuads = static_cast<std::int32_t>(
      DrawBuiltTileLayers(batch, mapState, map, texture_of, kRpgDrawLowerTiles, kRpgDrawUpperTiles, &layerFadeScratch));
}

void Game2DRpgHost::DrawMapObjects(vk2d::ISpriteBatch2D& batch) {
  if (services() == nullptr) return;
  for (std::size_t i = 0; i < world.spots.size(); ++i) {
    const rpg::FieldSpot& spot = world.spots[i];
    if (!spot.enabled) continue;
    std::int32_t id = i < objectSpriteIds.size() ? objectSpriteIds[i] : 0;
    // A done door vanishes, and a done chest takes its open image if it has one. Other done
    // objects keep their usual image.
    if (spot.done) {
      if (spot.kind == rpg::kFieldKindDoor) continue;
      if (spot.kind == rpg::kFieldKindChest && i < objectOpenIds.size() && objectOpenIds[i] != 0) {
        id = objectOpenIds[i];
      }
    }
    if (id == 0) continue;
    vk2d::SpriteInstance2D quad;
    std::uint32_t texture = 0;
    if (!services()->ResolveSprite(id, world.elapsed, spot.x, spot.y, 0, 1, &quad, &texture)) continue;
    // A point object is centred on its spot and stands on the spot's bottom edge. For y 64, height
    // 32 and a quad 48 high with pivot 0.5, y becomes 72, so the quad ends at 96.
    if (MapObjectKindIsPoint(spot.kind)) {
      quad.x = spot.x + spot.width / 2.0f;
      quad.y = spot.y + spot.height - (1.0f - quad.pivotY) * quad.h;
    } else {
      // Other objects hang from the spot's top left corner, so the pivot moves there too.
      quad.pivotX = quad.pivotY = 0;
      quad.x = spot.x;
      quad.y = spot.y;
    }
    batch.Draw(kRpgDrawObjects, static_cast<int>(texture), 0, quad);
  }
}

void Game2DRpgHost::AddCharacterDraw(const CharacterSprite& sprite, std::int32_t direction, bool moving,
                                     rpg::Point2 position, double t, std::vector<RpgCharacterDraw>* entries) {
  if (services() == nullptr) return;
  // The mask keeps the index within 0 to 3: 4 becomes 0 and -1 becomes 3.
  const auto d = static_cast<std::size_t>(direction & 3);
  // A direction without a walking image keeps its standing one while moving.
  const std::int32_t image = moving && sprite.walking[d] != 0 ? sprite.walking[d] : sprite.standing[d];
  RpgCharacterDraw entry;
  entry.feet = position.y;
  if (sprite.present && image != 0 &&
      services()->ResolveSprite(image, t, position.x, position.y, 0, 1, &entry.quad, &entry.texture)) {
    // Puts the bottom edge on the feet line whatever the pivot: feet at 200, height 48 and pivot
    // 0.5 give y 176.
    entry.quad.y = position.y - (1.0f - entry.quad.pivotY) * entry.quad.h;
    // The flip is a negative width; position and pivot stay as they are.
    if (sprite.mirror[d]) entry.quad.w = -entry.quad.w;
    entries->push_back(entry);
    return;
  }
  float rect[4] = {0, 0, 1, 1};
  entry.texture = services()->WhiteTexture(rect);
  if (entry.texture == 0) return;
  // Starts from a fresh quad because a failed ResolveSprite was given this one to write to.
  entry.quad = vk2d::SpriteInstance2D{};
  entry.quad.u0 = rect[0];
  entry.quad.v0 = rect[1];
  entry.quad.u1 = rect[2];
  entry.quad.v1 = rect[3];
  entry.quad.x = position.x;
  entry.quad.y = position.y;
  entry.quad.w = kRpgDrawPlaceholderWidth;
  entry.quad.h = kRpgDrawPlaceholderHeight;
  // Pivot at the middle of the bottom edge: feet at 100, 200 give a box from 94 to 106 across and
  // 184 to 200 down.
  entry.quad.pivotX = 0.5f;
  entry.quad.pivotY = 1.0f;
  entry.quad.colour = kRpgDrawPlaceholder;
  entries->push_back(entry);
}

}  // namespace torvex::game2d
