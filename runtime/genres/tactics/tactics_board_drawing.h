// The tactics board in the 2D sprite batch: the map's tile layers for the
// camera's view, and the units: each unit's image per facing, found by its
// type's sprite name once per change of the image set or of the number of
// units, then drawn at its foot point on the units' layer, or as a block in
// its side's colour when no image resolves, with an HP bar above its feet.
// Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vk2d {
class ISpriteBatch2D;
struct SpriteView2D;
}  // namespace vk2d

namespace torvex {
class IGame2DPlatformServices;
class TileMap2D;
class TileMapState2D;
}  // namespace torvex

namespace torvex::game2d {
struct MapImageSlot;
}  // namespace torvex::game2d

namespace torvex::tac {

class TacticsBoard2D;
class TacticsDatabase;

/// Image ids down, left, right, up; 0 = none.
using TacFacingImages = std::array<std::int32_t, 4>;

inline constexpr std::int32_t kTacLayerTilesBack = 1, kTacLayerUnits = 5, kTacLayerUnitBars = 6,
                              kTacLayerTilesFront = 10;

/// The map's tile layers as seen through the camera's view of
/// `view_width` x `view_height` screen pixels, animated at `time`; back
/// layers under the units, front layers over them. The quads drawn.
std::uint32_t DrawTacticsMapLayers(vk2d::ISpriteBatch2D* batch, IGame2DPlatformServices* services,
                                   TileMapState2D* state, const TileMap2D& map,
                                   const std::vector<game2d::MapImageSlot>& images, const vk2d::SpriteView2D& view,
                                   std::int32_t view_width, std::int32_t view_height, double time);

class TacticsUnitSprites final {
 public:
  /// Resolves again only when the image-set generation of the services (0
  /// without them) or the number of units differs from the last time.
  void Refresh(IGame2DPlatformServices* services, const TacticsBoard2D& board, const TacticsDatabase* database);
  /// The next Refresh resolves whatever the key.
  void MarkStale() { m_key = -1; }
  /// Null for a unit without an entry.
  const TacFacingImages* ForUnit(std::int32_t unit) const;
  /// How many times the names were resolved.
  std::int32_t Resolutions() const { return m_resolutions; }

 private:
  std::int32_t m_key = -1;
  std::size_t m_count = 0;
  std::int32_t m_resolutions = 0;
  std::vector<TacFacingImages> m_images;
};

struct TacticsUnitDrawParams {
  std::int32_t tile_width = 16, tile_height = 16;
  double time = 0.0;
  /// The walking unit, drawn at (moving_x, moving_y) instead of its cell's
  /// foot point; -1 for none.
  std::int32_t moving_unit = -1;
  float moving_x = 0.0f, moving_y = 0.0f;
};

/// Every unit on the board, in index order.
void DrawTacticsUnits(vk2d::ISpriteBatch2D* batch, IGame2DPlatformServices* services, const TacticsBoard2D& board,
                      const TacticsUnitSprites& sprites, const TacticsUnitDrawParams& params);

}  // namespace torvex::tac
