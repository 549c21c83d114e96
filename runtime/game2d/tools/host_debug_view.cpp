/*
 * Lays a debugging grid over a tile map, converting between world and screen through the camera.
 * The drawing routine narrows the map to the cells on screen, paints those, outlines the whole map
 * and then looks up the cell under the pointer. Nothing is kept between calls: shapes go to the
 * sink and the pointer's text to the caller's list.
 */
#include "runtime/game2d/tools/host_debug_view.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "runtime/game2d/game2d_debug_shapes.h"

namespace torvex {
namespace {

constexpr std::array<std::uint32_t, 8> kGridTints = {0xFFFFFF, 0x8080FF, 0x40E0E0, 0xFFA040,
                                                     0xFF60FF, 0x60FF60, 0xFFFF60, 0xFF4040};
constexpr float kGridTintAlpha = 0.26f;

// Floors rather than truncates, so -5 with a size of 32 gives -1, off the map, and not cell 0. The
// clamp to 1e9 either way keeps the cast to 32 bits defined, and the negated test also sends NaN
// to the low end.
std::int32_t GridCell(float world, float size) {
  const double cell = std::floor(static_cast<double>(world) / size);
  if (!(cell > -1e9)) return -1000000000;
  return cell < 1e9 ? static_cast<std::int32_t>(cell) : 1000000000;
}

}  // namespace

// With x 100, half width 640, zoom 2 and no offset, screen x 0 is world 420 and the right edge
// 1060, so tiles 32 wide give columns 13 to 33 if the map has that many. A map wholly off screen
// leaves a last index below its first, which counts as 0 cells.
DebugGridCells VisibleDebugCells(const DebugCamera& camera, float tile_width, float tile_height,
                                 std::int32_t columns, std::int32_t rows) {
  DebugGridCells cells;
  const float left = camera.WorldX(0), top = camera.WorldY(0);
  cells.firstColumn = std::max(0, GridCell(left, tile_width));
  cells.lastColumn = std::min(columns - 1, GridCell(left + 2 * camera.halfWidth / camera.Zoom(), tile_width));
  cells.firstRow = std::max(0, GridCell(top, tile_height));
  cells.lastRow = std::min(rows - 1, GridCell(top + 2 * camera.halfHeight / camera.Zoom(), tile_height));
  return cells;
}

void DrawTileGridOverlay(IGame2DDebugShapeSink& sink, const DebugCamera& camera, float pointer_x, float pointer_y,
                         float tile_width, float tile_height, std::int32_t columns, std::int32_t rows,
                         const DebugCellQuery& cells, std::vector<std::string>* lines) {
  if (!(tile_width > 0) || !(tile_height > 0) || columns <= 0 || rows <= 0) return;
  const float zoom = camera.Zoom();
  const float cell_w = tile_width * zoom, cell_h = tile_height * zoom;
  const DebugGridCells visible = VisibleDebugCells(camera, tile_width, tile_height, columns, rows);
  const bool tint = cells && visible.Count() <= kDebugGridMaxTinted;
  for (std::int32_t row = visible.firstRow; row <= visible.lastRow; ++row) {
    for (std::int32_t column = visible.firstColumn; column <= visible.lastColumn; ++column) {
      const float sx = camera.ScreenX(static_cast<float>(column) * tile_width);
      const float sy = camera.ScreenY(static_cast<float>(row) * tile_height);
      if (tint) {
        // Codes with the same low three bits share a tint: 9 looks like 1, and 8 takes entry 0.
        const std::uint32_t code = cells(column, row) & 0xFFu;
        if (code != 0) sink.FillRect(sx, sy, cell_w, cell_h, kGridTints[code & 7u], kGridTintAlpha);
      }
      if (column % 5 == 0 && row % 5 == 0) {
        sink.RectOutline(sx, sy, 3, 3, 0xFFFFFF, 0.7f);
        const std::string mark = std::to_string(column) + "," + std::to_string(row);
        sink.Text(sx + 3, sy + 2, mark.c_str(), 0xE0E0E0);
      }
    }
  }
  sink.RectOutline(camera.ScreenX(0), camera.ScreenY(0), static_cast<float>(columns) * cell_w,
                   static_cast<float>(rows) * cell_h, 0xFFFFFF, 0.6f);
  const std::int32_t column = GridCell(camera.WorldX(pointer_x), tile_width);
  const std::int32_t row = GridCell(camera.WorldY(pointer_y), tile_height);
  if (column < 0 || row < 0 || column >= columns || row >= rows) return;
  sink.RectOutline(camera.ScreenX(static_cast<float>(column) * tile_width),
                   camera.ScreenY(static_cast<float>(row) * tile_height), cell_w, cell_h, 0xFFFF00, 1);
  if (lines == nullptr) return;
  std::string line = "升 " + std::to_string(column) + "," + std::to_string(row);
  if (cells) {
    line += " 当たり " + std::to_string(cells(column, row) & 0xFFu);
  } else {
    // Cells are numbered row by row: column 3 of row 2 on a map 20 columns wide is 43.
    line += "（番号 " + std::to_string(column + columns * row) + "）";
  }
  lines->push_back(std::move(line));
}

}  // namespace torvex
