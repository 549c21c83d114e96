// What the debug overlay draws of a 2D map: the camera that turns world
// positions into screen positions and the tile grid of a map or a board.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torvex {

class IGame2DDebugShapeSink;

/// screen = (world - camera - half screen) x zoom + half screen + offset;
/// a zoom of 0 or less counts as 1.
struct DebugCamera {
  float x = 0, y = 0;
  float zoom = 1;
  float offsetX = 0, offsetY = 0;
  float halfWidth = 0, halfHeight = 0;
  float Zoom() const { return zoom > 0 ? zoom : 1; }
  float ScreenX(float world_x) const { return (world_x - x - halfWidth) * Zoom() + halfWidth + offsetX; }
  float ScreenY(float world_y) const { return (world_y - y - halfHeight) * Zoom() + halfHeight + offsetY; }
  float WorldX(float screen_x) const { return (screen_x - offsetX - halfWidth) / Zoom() + halfWidth + x; }
  float WorldY(float screen_y) const { return (screen_y - offsetY - halfHeight) / Zoom() + halfHeight + y; }
};

/// The collision code of a cell (its low byte counts).
using DebugCellQuery = std::function<std::uint32_t(std::int32_t column, std::int32_t row)>;

/// Beyond this many visible cells the cells are not tinted.
inline constexpr std::int32_t kDebugGridMaxTinted = 6000;

/// Cells of one grid: the first and last visible column and row.
struct DebugGridCells {
  std::int32_t firstColumn = 0, lastColumn = -1, firstRow = 0, lastRow = -1;
  std::int32_t Count() const {
    return lastColumn < firstColumn || lastRow < firstRow ? 0
                                                          : (lastColumn - firstColumn + 1) * (lastRow - firstRow + 1);
  }
};
DebugGridCells VisibleDebugCells(const DebugCamera& camera, float tile_width, float tile_height,
                                 std::int32_t columns, std::int32_t rows);

/// The grid of `columns` x `rows` tiles: with a cell query the cells with a
/// code are tinted (at most 6000 visible cells) and the pointer's line
/// names the code; without one the line names the cell's number. Marks
/// every 5 cells, the map's border and the pointer's cell (pointer in
/// screen pixels); the pointer line is appended to `lines` when the
/// pointer lies on the map.
void DrawTileGridOverlay(IGame2DDebugShapeSink& sink, const DebugCamera& camera, float pointer_x, float pointer_y,
                         float tile_width, float tile_height, std::int32_t columns, std::int32_t rows,
                         const DebugCellQuery& cells, std::vector<std::string>* lines);

}  // namespace torvex
