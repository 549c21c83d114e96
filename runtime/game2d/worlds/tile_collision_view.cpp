/*
 * Turns world coordinates into tile cells and answers collision queries on them. Point, rectangle
 * and floor queries find their cells through CollisionFirstCell and CollisionLastCell, then read
 * codes through CellAt, which also gives the cells beyond the map a code from the edge rules.
 * While a map is bound its fields are read at call time, so edits to it show at once; with none
 * bound, the view's own size and edge fields answer instead.
 */
#include "runtime/game2d/worlds/tile_collision_view.h"

#include <algorithm>
#include <cmath>

#include "runtime/game2d/worlds/tile_map.h"

namespace torvex {

// The quotient is held within -1e9..1e9 first, a NaN counted as 0.
static double CollisionQuotient(double value, double size) {
  // A size of 0 gives an infinity or NaN here; after the NaN test and the clamp, the callers'
  // casts to int32 stay in range.
  double q = value / size;
  if (std::isnan(q)) q = 0.0;
  return std::clamp(q, -1e9, 1e9);
}

std::int32_t CollisionFirstCell(double value, double size) {
  return static_cast<std::int32_t>(std::floor(CollisionQuotient(value, size)));
}

// Taking ceil minus 1 keeps an edge on a border out of the next cell: with size 16, an edge at 32
// gives 2 - 1 = cell 1, while 33 gives 3 - 1 = cell 2.
std::int32_t CollisionLastCell(double value, double size) {
  return static_cast<std::int32_t>(std::ceil(CollisionQuotient(value, size))) - 1;
}

bool CollisionIsSlope(std::uint8_t code) { return code >= kCollisionSlopeUp && code <= kCollisionSlopeDownLow; }

// Keeps the pointer without owning it, so the map must outlive the binding. The copies date from
// this call and Bind(nullptr) leaves them alone, so an unbound view goes on with the last map's
// size and edges.
void TileCollisionView::Bind(const TileMap2D* map) {
  m_map = map;
  m_bound = map != nullptr;
  if (map == nullptr) return;
  width = map->width;
  height = map->height;
  tileWidth = map->tileWidth;
  tileHeight = map->tileHeight;
  for (int side = 0; side < 4; ++side) edges[side] = map->edges[side];
}

int TileCollisionView::Width() const { return m_bound ? m_map->width : width; }
int TileCollisionView::Height() const { return m_bound ? m_map->height : height; }
int TileCollisionView::TileWidth() const { return m_bound ? std::max(m_map->tileWidth, 1) : tileWidth; }
int TileCollisionView::TileHeight() const { return m_bound ? std::max(m_map->tileHeight, 1) : tileHeight; }

int TileCollisionView::Edge(int side) const {
  if (side < 0 || side > 3) return 0;
  return m_bound ? m_map->edges[side] : edges[side];
}

std::uint8_t TileCollisionView::CellAt(std::int32_t cellX, std::int32_t cellY) const {
  const std::int32_t w = Width();
  const std::int32_t h = Height();
  if (cellX >= 0 && cellX < w && cellY >= 0 && cellY < h) {
    if (!m_bound || !m_map->hasCollision) return kCollisionEmpty;
    const std::int64_t count = static_cast<std::int64_t>(std::max(w, 0)) * std::max(h, 0);
    // The layer counts only when its size matches the grid exactly, which also keeps the index
    // below in bounds.
    if (count == 0 || static_cast<std::int64_t>(m_map->collision.size()) != count) return kCollisionEmpty;
    return m_map->collision[static_cast<std::size_t>(static_cast<std::int64_t>(cellY) * w + cellX)];
  }
  // Below the map the bottom rules the lower corners; above it the left and
  // right sides rule the upper corners.
  int side = 2;
  if (cellY >= h) {
    side = 3;
  } else if (cellX < 0) {
    side = 0;
  } else if (cellX >= w) {
    side = 1;
  }
  switch (Edge(side)) {
    case kTileEdgeWall:
      return kCollisionSolid;
    case kTileEdgeKill:
      return kCollisionKill;
    default:
      return kCollisionEmpty;
  }
}

std::int32_t TileCollisionView::CellX(float px) const { return CollisionFirstCell(px, TileWidth()); }
std::int32_t TileCollisionView::CellY(float py) const { return CollisionFirstCell(py, TileHeight()); }

std::uint8_t TileCollisionView::CodeAtPoint(float px, float py) const { return CellAt(CellX(px), CellY(py)); }

bool TileCollisionView::IsLadderAt(float px, float py) const {
  if (!m_bound) return false;
  const std::uint8_t code = CodeAtPoint(px, py);
  return code == kCollisionLadder || code == kCollisionLadderTop;
}

bool TileCollisionView::OverlapsSolid(const CollisionRect2D& rect) const { return OverlapsCode(rect, kCollisionSolid); }

bool TileCollisionView::OverlapsCode(const CollisionRect2D& rect, std::uint8_t code) const {
  // The negated comparisons turn away NaN sizes as well as zero and negative ones.
  if (!m_bound || !(rect.width > 0.0f) || !(rect.height > 0.0f)) return false;
  const double tw = TileWidth();
  const double th = TileHeight();
  const std::int32_t first_column = CollisionFirstCell(rect.left, tw);
  const std::int32_t last_column = CollisionLastCell(static_cast<double>(rect.left) + rect.width, tw);
  const std::int32_t first_row = CollisionFirstCell(rect.top, th);
  const std::int32_t last_row = CollisionLastCell(static_cast<double>(rect.top) + rect.height, th);
  // Beyond the map every cell of a side reads alike: one row or column past
  // each edge stands for all of them, so huge rectangles stay cheap.
  const std::int32_t column_end = std::max(Width(), -1);
  const std::int32_t row_end = std::max(Height(), -1);
  // A rectangle wholly beyond one side collapses onto the single column or row there: with Width()
  // 10, columns 40 to 900 become 10 to 10.
  const std::int32_t column_from = std::clamp(first_column, -1, column_end);
  const std::int32_t column_to = std::clamp(last_column, -1, column_end);
  const std::int32_t row_from = std::clamp(first_row, -1, row_end);
  const std::int32_t row_to = std::clamp(last_row, -1, row_end);
  for (std::int32_t row = row_from; row <= row_to; ++row) {
    for (std::int32_t column = column_from; column <= column_to; ++column) {
      if (CellAt(column, row) == code) return true;
    }
  }
  return false;
}

// Walks down the column of px from the row of py to the first cell with a surface. With tiles 16
// high, py 20 and maxDistance 30, the limit is 50 and rows 1 to 3 are tried; a solid cell in row 2
// gives 32. A point inside a solid cell gets that cell's top, which may lie above py. surfaceY and
// code are written only on success.
bool TileCollisionView::FindFloorBelow(float px, float py, float maxDistance, bool acceptOneWay, float& surfaceY,
                                       std::uint8_t& code) const {
  if (!m_bound) return false;
  const double th = TileHeight();
  const double tw = TileWidth();
  const double limit = static_cast<double>(py) + std::max(static_cast<double>(maxDistance), 0.0);
  const std::int32_t column = CellX(px);
  const std::int32_t first_row = CollisionFirstCell(py, th);
  // Below the map the bottom edge rules every row alike.
  const std::int32_t last_row = std::min(CollisionFirstCell(limit, th), std::max(first_row, Height()));
  for (std::int32_t row = first_row; row <= last_row; ++row) {
    const double row_top = static_cast<double>(row) * th;
    const std::uint8_t k = CellAt(column, row);
    double floor_y = 0.0;
    if (k == kCollisionSolid) {
      floor_y = row_top;
    } else if (CollisionIsSlope(k)) {
      floor_y = row_top + SlopeSurfaceOffset(k, static_cast<float>(static_cast<double>(px) - column * tw),
                                             static_cast<float>(tw), static_cast<float>(th));
    } else if (acceptOneWay && (k == kCollisionOneWay || k == kCollisionLadderTop) &&
               static_cast<double>(py) - 0.001 <= row_top) {
      floor_y = row_top;
    } else {
      // Above the map every row reads as the first one did.
      if (row < 0) row = -1;
      continue;
    }
    // Lower rows start deeper still, so a surface past the limit ends the search.
    if (floor_y > limit + 0.001) return false;
    surfaceY = static_cast<float>(floor_y);
    code = k;
    return true;
  }
  return false;
}

float SlopeSurfaceOffset(std::uint8_t code, float localX, float tileWidth, float tileHeight) {
  if (!(tileWidth > 0.0f)) return -1.0f;
  float t = localX / tileWidth;
  if (std::isnan(t)) t = 1.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const float half = tileHeight * 0.5f;
  switch (code) {
    case kCollisionSlopeUp:
      return tileHeight - t * tileHeight;
    case kCollisionSlopeDown:
      return t * tileHeight;
    case kCollisionSlopeUpLow:
      return tileHeight - t * half;
    case kCollisionSlopeUpHigh:
      return half - t * half;
    case kCollisionSlopeDownHigh:
      return t * half;
    case kCollisionSlopeDownLow:
      return half + t * half;
    default:
      return -1.0f;
  }
}

}  // namespace torvex
