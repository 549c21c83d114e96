/*
 * Queues the tactics board into a sprite batch in map pixels: tile layers from the view's scroll
 * and zoom, and units as sheet sprites or plain boxes with hit point bars. Sprite names come from
 * the unit type database and are resolved into a per-unit image cache, which the unit drawing
 * reads by index. Refresh the cache before drawing, or units added since the last refresh fall
 * back to boxes.
 */
#include "runtime/genres/tactics/tactics_board_drawing.h"

#include <algorithm>
#include <string>

#include "platform/text.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/sprites/sprite_drawing.h"
#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/game2d/worlds/tile_map_state.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/tacdb/tactics_database.h"
#include "runtime/genres/tactics/tactics_board.h"
#include "runtime/render/sprite_batch_2d.h"

namespace torvex::tac {
namespace {

constexpr std::uint32_t kTacUnitDoneTint = 0xff909090u;
constexpr std::uint32_t kTacBlockPlayer = 0xffe08040u, kTacBlockAlly = 0xff40c060u, kTacBlockEnemy = 0xff4040e0u,
                        kTacBlockDone = 0xff808080u;
constexpr std::uint32_t kTacBarBack = 0xc0000000u, kTacBarEnemy = 0xff3050ffu, kTacBarFriend = 0xff40e060u;

std::uint32_t TacBlockColour(const BoardUnit& unit) {
  if (unit.done != 0) return kTacBlockDone;
  if (unit.side == 1) return kTacBlockEnemy;
  return unit.side == 2 ? kTacBlockAlly : kTacBlockPlayer;
}

}  // namespace

std::uint32_t DrawTacticsMapLayers(vk2d::ISpriteBatch2D* batch, IGame2DPlatformServices* services,
                                   TileMapState2D* state, const TileMap2D& map,
                                   const std::vector<game2d::MapImageSlot>& images, const vk2d::SpriteView2D& view,
                                   std::int32_t view_width, std::int32_t view_height, double time) {
  if (batch == nullptr || services == nullptr || state == nullptr) return 0;
  MapView2D camera;
  camera.x = view.scrollX;
  camera.y = view.scrollY;
  camera.zoom = view.zoom;
  // Builds the quads in `state` that DrawBuiltTileLayers reads below; the view's extra offset is
  // not passed on.
  state->BuildLayerQuads(camera, view_width, view_height, time);
  const auto texture_of = [&](std::int32_t tileset) -> std::uint32_t {
    if (tileset < 0 || static_cast<std::size_t>(tileset) >= images.size()) return 0;
    const std::int32_t image = images[static_cast<std::size_t>(tileset)].imageId;
    return image >= 0 ? services->SheetTexture(image) : 0;
  };
  std::vector<vk2d::SpriteInstance2D> scratch;
  return DrawBuiltTileLayers(*batch, *state, map, texture_of, kTacLayerTilesBack, kTacLayerTilesFront, &scratch);
}

void TacticsUnitSprites::Refresh(IGame2DPlatformServices* services, const TacticsBoard2D& board,
                                 const TacticsDatabase* database) {
  const std::int32_t key = services != nullptr ? services->SheetGeneration() : 0;
  const std::size_t count = board.Units().size();
  // Names are looked up again when the sheet generation or the unit count changes; otherwise the
  // cached images stay, which keeps a call per frame cheap.
  if (key == m_key && count == m_count) return;
  m_key = key;
  m_count = count;
  ++m_resolutions;
  m_images.assign(count, TacFacingImages{});
  if (services == nullptr) return;
  // The order follows BoardFacing 0..3, because DrawTacticsUnits indexes the images by facing.
  static constexpr const char* kFacings[4] = {"down", "left", "right", "up"};
  for (std::size_t i = 0; i < count; ++i) {
    const TacUnitType* type = database != nullptr ? database->FindUnit(board.Units()[i].type) : nullptr;
    const std::string name = type != nullptr ? Trim(type->sprite) : std::string();
    if (name.empty()) continue;
    const std::int32_t base = services->FindSheetFrame(name);
    const std::int32_t down = services->FindSheetFrame(name + "_down");
    for (std::size_t f = 0; f < 4; ++f) {
      const std::int32_t own = services->FindSheetFrame(name + "_" + kFacings[f]);
      // 0 means not found. With frames "knight" and "knight_left", left uses its own and the rest
      // use "knight"; adding "knight_down" makes down, right and up use that instead.
      m_images[i][f] = own != 0 ? own : (down != 0 ? down : base);
    }
  }
}

const TacFacingImages* TacticsUnitSprites::ForUnit(std::int32_t unit) const {
  if (unit < 0 || static_cast<std::size_t>(unit) >= m_images.size()) return nullptr;
  return &m_images[static_cast<std::size_t>(unit)];
}

void DrawTacticsUnits(vk2d::ISpriteBatch2D* batch, IGame2DPlatformServices* services, const TacticsBoard2D& board,
                      const TacticsUnitSprites& sprites, const TacticsUnitDrawParams& params) {
  if (batch == nullptr || services == nullptr) return;
  const std::vector<BoardUnit>& units = board.Units();
  const auto cw = static_cast<float>(std::max(params.tile_width, 1));
  const auto ch = static_cast<float>(std::max(params.tile_height, 1));
  float white_rect[4] = {0, 0, 1, 1};
  const std::uint32_t white = services->WhiteTexture(white_rect);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const BoardUnit& unit = units[i];
    if (unit.state != kUnitOnBoard) continue;
    // The anchor is the middle of the cell's bottom edge: cell (3, 2) with 16 x 16 tiles gives
    // (56, 48). A moving unit swaps in its own point, and its bar follows.
    float x = (static_cast<float>(unit.x) + 0.5f) * cw;
    float y = (static_cast<float>(unit.y) + 1.0f) * ch;
    if (static_cast<std::int32_t>(i) == params.moving_unit) {
      x = params.moving_x;
      y = params.moving_y;
    }
    const TacFacingImages* images = sprites.ForUnit(static_cast<std::int32_t>(i));
    // The mask keeps the index in 0..3 whatever `facing` holds.
    const std::int32_t image = images != nullptr ? (*images)[static_cast<std::size_t>(unit.facing & 3)] : 0;
    vk2d::SpriteInstance2D instance;
    std::uint32_t texture = 0;
    if (image != 0 && services->ResolveSprite(image, params.time, x, y, 0.0f, 1.0f, &instance, &texture) &&
        texture != 0) {
      instance.colour = unit.done != 0 ? kTacUnitDoneTint : 0xffffffffu;
      batch->Draw(kTacLayerUnits, static_cast<int>(texture), 0, instance);
    } else if (white != 0) {
      // In a 16 x 16 cell the box is 12 x 13, leaving 2 pixels at the left, right and top and 1
      // below.
      const float w = cw - 4.0f, h = ch - 3.0f;
      DrawPlainBox2D(*batch, white, white_rect, kTacLayerUnits, x - w / 2.0f, y - 1.0f - h, w, h, TacBlockColour(unit));
    }
    // Skipping maxHp below 1 keeps a zero divisor out of the next line. Without a white texture
    // there are no boxes or bars, but sprites still draw.
    if (white == 0 || unit.maxHp < 1) continue;
    // The clamp keeps the bar within its back when hp is negative or above maxHp. At 5 of 20 hp
    // the share is 0.25, which fills 3.2 of the 12.8 pixels in a 16 pixel wide cell.
    const float share = std::clamp(static_cast<float>(unit.hp) / static_cast<float>(unit.maxHp), 0.0f, 1.0f);
    DrawPlainBox2D(*batch, white, white_rect, kTacLayerUnitBars, x - 0.4f * cw, y - 2.0f, 0.8f * cw, 2.0f, kTacBarBack);
    DrawPlainBox2D(*batch, white, white_rect, kTacLayerUnitBars, x - 0.4f * cw, y - 2.0f, share * 0.8f * cw, 2.0f,
                 unit.side == 1 ? kTacBarEnemy : kTacBarFriend);
  }
}

}  // namespace torvex::tac
