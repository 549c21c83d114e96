/*
 * Paints the tactical markings over the map and turns a screen point back into a cell. Draw first
 * rejects an unusable geometry, refreshes its image ids if needed, then paints the grid, the cell
 * lists and the path on one layer, with the cursor one layer above. The helpers take their
 * positions from the same geometry and return the number of draw calls they issued, which Draw
 * adds up. They divide by the column count without testing it, so they depend on Draw's check at
 * the top.
 */
#include "runtime/genres/tactics/tactics_overlay.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "runtime/game2d/game2d_draw_context.h"

namespace torvex::tac {
namespace {

constexpr std::uint32_t kOverlayMarkColour = 0x70808080u;
constexpr std::uint32_t kOverlayMoveColour = 0x80FF8040u;
constexpr std::uint32_t kOverlayAttackColour = 0x803040FFu;
constexpr std::uint32_t kOverlaySupportColour = 0x8060E040u;
constexpr std::uint32_t kOverlayGridColour = 0x40000000u;
constexpr std::uint32_t kOverlayPathColour = 0xE0FFFFFFu;
constexpr std::uint32_t kOverlayCursorColour = 0xFF40E0FFu;
constexpr std::uint32_t kOverlayWhite = 0xFFFFFFFFu;

// The product is taken in 64 bits so that a large board cannot overflow it. With 10 columns and 8
// rows, cells 0 to 79 pass. Run this before the position helpers, which do no range check.
bool OverlayCellValid(std::int32_t cell, const TacticsBoardGeometry& g) {
  return cell >= 0 && static_cast<std::int64_t>(cell) < static_cast<std::int64_t>(g.columns) * g.rows;
}

// The remainder by the column count is the column: cell 23 on 10 columns is column 3, so with
// cells 32 wide and origin -16 its left edge is 80.
float OverlayCellX(std::int32_t cell, const TacticsBoardGeometry& g) {
  return static_cast<float>(cell % g.columns) * g.cell_width + g.origin_x;
}

float OverlayCellY(std::int32_t cell, const TacticsBoardGeometry& g) {
  return static_cast<float>(cell / g.columns) * g.cell_height + g.origin_y;
}

/// Each valid, visible cell as the image in white or an inset flat
/// rectangle; the draw calls issued.
std::int32_t DrawOverlayCells(IRpgDrawContext* dc, const TacticsBoardGeometry& g,
                              const std::vector<std::int32_t>& cells, std::int32_t image, std::uint32_t colour) {
  const auto width = static_cast<float>(dc->Width());
  const auto height = static_cast<float>(dc->Height());
  const float w = g.cell_width, h = g.cell_height;
  std::int32_t calls = 0;
  for (const std::int32_t cell : cells) {
    if (!OverlayCellValid(cell, g)) continue;
    const float x = OverlayCellX(cell, g), y = OverlayCellY(cell, g);
    // A cell that merely touches the screen edge from outside is skipped too, and skipped cells
    // are not counted.
    if (x + w <= 0 || y + h <= 0 || x >= width || y >= height) continue;
    // Image id 0 selects the flat fallback. An image is drawn in plain white, so the passed
    // colour, and the pulse in it, affects flat cells only.
    if (image != 0) {
      dc->DrawImage(image, x, y, w, h, kOverlayWhite, g.layer);
    } else {
      // The inset of 1 leaves a gap of 2 between neighbouring cells, which keeps them apart
      // without the grid.
      dc->FillRect(x + 1, y + 1, w - 2, h - 2, colour, g.layer);
    }
    ++calls;
  }
  return calls;
}

std::int32_t DrawOverlayGrid(IRpgDrawContext* dc, const TacticsBoardGeometry& g) {
  const auto width = static_cast<float>(dc->Width());
  const auto height = static_cast<float>(dc->Height());
  std::int32_t calls = 0;
  // The bound is inclusive because the closing edge needs a line too: 10 columns give 11 lines.
  for (std::int32_t i = 0; i <= g.columns; ++i) {
    const float gx = static_cast<float>(i) * g.cell_width + g.origin_x;
    if (gx < -1 || gx > width) continue;
    dc->FillRect(gx - 0.5f, g.origin_y, 1, static_cast<float>(g.rows) * g.cell_height, kOverlayGridColour, g.layer);
    ++calls;
  }
  for (std::int32_t i = 0; i <= g.rows; ++i) {
    const float gy = static_cast<float>(i) * g.cell_height + g.origin_y;
    if (gy < -1 || gy > height) continue;
    dc->FillRect(g.origin_x, gy - 0.5f, static_cast<float>(g.columns) * g.cell_width, 1, kOverlayGridColour, g.layer);
    ++calls;
  }
  return calls;
}

std::int32_t DrawOverlayPath(IRpgDrawContext* dc, const TacticsBoardGeometry& g,
                             const std::vector<std::int32_t>& path) {
  // A path of one cell has no step to show, so it gets no end marker either.
  if (path.size() < 2) return 0;
  // Line thickness is a fifth of the shorter cell side, rounded down and at least 2: a side of 32
  // gives 6, a side of 8 gives 2.
  const float a = std::max(2.0f, std::floor(std::min(g.cell_width, g.cell_height) * 0.2f));
  const auto centre_x = [&](std::int32_t cell) { return OverlayCellX(cell, g) + g.cell_width / 2; };
  const auto centre_y = [&](std::int32_t cell) { return OverlayCellY(cell, g) + g.cell_height / 2; };
  std::int32_t calls = 0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const std::int32_t from = path[i - 1], to = path[i];
    if (!OverlayCellValid(from, g) || !OverlayCellValid(to, g)) continue;
    const std::int32_t dc_col = std::abs(from % g.columns - to % g.columns);
    const std::int32_t dc_row = std::abs(from / g.columns - to / g.columns);
    // Only steps between edge neighbours are drawn. On 10 columns, cells 9 and 10 are adjacent
    // numbers but lie at opposite ends of two rows (9 + 1 = 10), so no bar crosses the board.
    if (dc_col + dc_row != 1) continue;
    const float x0 = centre_x(from), y0 = centre_y(from), x1 = centre_x(to), y1 = centre_y(to);
    // The bar reaches half a thickness past both centres, so bars meeting at a turn fill the
    // corner. For 32 by 32 cells a sideways step is 38 by 6.
    dc->FillRect(std::min(x0, x1) - a / 2, std::min(y0, y1) - a / 2, std::fabs(x1 - x0) + a, std::fabs(y1 - y0) + a,
                 kOverlayPathColour, g.layer);
    ++calls;
  }
  const std::int32_t last = path.back();
  if (OverlayCellValid(last, g)) {
    const float side = 2.5f * a;
    dc->FillRect(centre_x(last) - side / 2, centre_y(last) - side / 2, side, side, kOverlayPathColour, g.layer);
    ++calls;
  }
  return calls;
}

}  // namespace

bool TacticsBoardGeometry::CellAt(float x, float y, std::int32_t* column, std::int32_t* row) const {
  *column = -1;
  *row = -1;
  // Written as negated comparisons so that a NaN size fails as well.
  if (!(cell_width > 0) || !(cell_height > 0) || columns <= 0 || rows <= 0) return false;
  // Floor, not truncation: with origin 100 and width 32, x = 99 gives -1 and is off the board,
  // where truncating would give column 0.
  const float c = std::floor((x - origin_x) / cell_width);
  const float r = std::floor((y - origin_y) / cell_height);
  // The range is tested while the values are still floats, since converting a NaN or a value too
  // large for the integer type is undefined.
  if (!(c >= 0) || !(r >= 0) || c >= static_cast<float>(columns) || r >= static_cast<float>(rows)) return false;
  *column = static_cast<std::int32_t>(c);
  *row = static_cast<std::int32_t>(r);
  return true;
}

void TacticsBoardOverlay::Clear() {
  move_cells.clear();
  attack_cells.clear();
  path_cells.clear();
  mark_cells.clear();
  support_cells.clear();
}

std::int32_t TacticsBoardOverlay::Draw(IRpgDrawContext* dc, const TacticsBoardGeometry& g, float seconds) {
  if (g.columns <= 0 || g.rows <= 0 || !(g.cell_width > 0) || !(g.cell_height > 0)) return 0;
  // The flag is needed beside the generation number: the stored generation starts at 0 and could
  // match the context's before anything was resolved.
  if (!images_resolved || images_generation != dc->Generation()) {
    move_image = dc->ResolveImage("ui:tac_move");
    attack_image = dc->ResolveImage("ui:tac_attack");
    cursor_image = dc->ResolveImage("ui:tac_cursor");
    support_image = dc->ResolveImage("ui:tac_support");
    images_generation = dc->Generation();
    images_resolved = true;
  }
  const float t = std::max(seconds, 0.0f);
  const auto two_pi = static_cast<float>(2.0 * std::numbers::pi);
  // A sine with a period of 1.2 seconds, between 0.7 and 1: it peaks at 0.3 s and is lowest at 0.9
  // s.
  const float pulse = std::sin(std::fmod(t, 1.2f) / 1.2f * two_pi) * 0.15f + 0.85f;
  std::int32_t calls = 0;
  if (show_grid) calls += DrawOverlayGrid(dc, g);
  calls += DrawOverlayCells(dc, g, mark_cells, 0, kOverlayMarkColour);
  calls += DrawOverlayCells(dc, g, move_cells, move_image, ScaleAlpha(kOverlayMoveColour, pulse));
  calls += DrawOverlayCells(dc, g, attack_cells, attack_image, ScaleAlpha(kOverlayAttackColour, pulse));
  calls += DrawOverlayCells(dc, g, support_cells, support_image, ScaleAlpha(kOverlaySupportColour, pulse));
  calls += DrawOverlayPath(dc, g, path_cells);
  // The cursor is stored independently of the geometry, so it is checked against the board being
  // drawn.
  if (cursor_visible && cursor_x >= 0 && cursor_y >= 0 && cursor_x < g.columns && cursor_y < g.rows) {
    // Runs from 1 at the start of a 0.8 second period down to 0.65 at 0.4 s and back.
    const float blink =
        std::fabs(std::cos(std::fmod(t, 0.8f) / 0.8f * static_cast<float>(std::numbers::pi))) * 0.35f + 0.65f;
    const float x = static_cast<float>(cursor_x) * g.cell_width + g.origin_x;
    const float y = static_cast<float>(cursor_y) * g.cell_height + g.origin_y;
    const float w = g.cell_width, h = g.cell_height;
    const std::int32_t layer = g.layer + 1;
    if (cursor_image != 0) {
      dc->DrawImage(cursor_image, x, y, w, h, ScaleAlpha(kOverlayWhite, blink), layer);
      calls += 1;
    } else {
      const float r = std::max(2.0f, std::floor(std::min(w, h) / 10));
      const std::uint32_t colour = ScaleAlpha(kOverlayCursorColour, blink);
      dc->FillRect(x, y, w, r, colour, layer);
      dc->FillRect(x, y + h - r, w, r, colour, layer);
      // The side bars stop short of the top and bottom bars, so a translucent colour is not laid
      // twice in the corners.
      dc->FillRect(x, y + r, r, h - 2 * r, colour, layer);
      dc->FillRect(x + w - r, y + r, r, h - 2 * r, colour, layer);
      calls += 4;
    }
  }
  return calls;
}

}  // namespace torvex::tac
