/*
 * Finds the boxes near a given box without testing every pair. Insert files an entry's index under
 * each grid cell its box covers, or in a separate list when it covers too many, and Query gathers
 * candidates from the cells it crosses and from that list, then tests mask and box exactly.
 * Entries cannot be removed singly, so moved objects need a Clear and fresh Inserts. Query writes
 * the shared stamps, so two queries must not run on one hash at the same time. The layer table and
 * circle tests use none of this state.
 */
#include "runtime/game2d/worlds/spatial_hash.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace torvex {
namespace {

constexpr std::int64_t kMaxCellsPerEntry = 64;
constexpr std::size_t kKeptCellLists = 8192;
constexpr float kCellLimit = 1048576.0f;

// Floor, not truncation, keeps the cells on either side of zero apart: with 64-pixel cells an edge
// at -10 falls in cell -1. NaN would pass through clamp, and converting it or a huge value to an
// integer is undefined, so both are dealt with before the cast.
std::int32_t CellOfEdge(float edge, float inverse) {
  float cell = std::floor(edge * inverse);
  if (std::isnan(cell)) cell = 0.0f;
  return static_cast<std::int32_t>(std::clamp(cell, -kCellLimit, kCellLimit));
}

// Going through 32-bit unsigned first stops a negative row from sign-extending over the column's
// half of the key.
std::uint64_t CellKey(std::int32_t column, std::int32_t row) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(column)) << 32) |
         static_cast<std::uint32_t>(row);
}

// Both ends are inclusive, so columns 0..2 and rows 0..1 make 6 cells. At the cell limits the
// product needs 64 bits.
std::int64_t CellCount(const CellRange2D& range) {
  return (static_cast<std::int64_t>(range.lastColumn) - range.firstColumn + 1) *
         (static_cast<std::int64_t>(range.lastRow) - range.firstRow + 1);
}

bool BoxesTouch(const Box2D& a, const Box2D& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

}  // namespace

SpatialHash2D::SpatialHash2D(float cellSize) {
  m_cell_size = cellSize > 1.0f ? cellSize : 64.0f;
  m_inverse_cell_size = 1.0f / m_cell_size;
  m_cell_map.max_load_factor(1.0f);
  m_cell_map.rehash(8);
}

void SpatialHash2D::Clear() {
  m_entries.clear();
  m_oversized.clear();
  m_mask_union = 0;
  // Emptied lists keep their memory for the next fill. The map's values are indices into
  // m_cell_lists, so both are kept or both are cleared.
  if (m_cell_lists.size() <= kKeptCellLists) {
    for (auto& list : m_cell_lists) list.clear();
  } else {
    m_cell_map.clear();
    m_cell_lists.clear();
  }
  m_occupied_cells = 0;
  m_stamps.clear();
  m_stamp = 0;
}

CellRange2D SpatialHash2D::CellRange(const Box2D& box) const {
  CellRange2D range{CellOfEdge(box.x0, m_inverse_cell_size), CellOfEdge(box.y0, m_inverse_cell_size),
                    CellOfEdge(box.x1, m_inverse_cell_size), CellOfEdge(box.y1, m_inverse_cell_size)};
  // Ordered ends ensure that loops over the range visit at least one cell, even for a box given
  // with its corners reversed.
  if (range.firstColumn > range.lastColumn) std::swap(range.firstColumn, range.lastColumn);
  if (range.firstRow > range.lastRow) std::swap(range.firstRow, range.lastRow);
  return range;
}

void SpatialHash2D::Insert(std::int32_t id, const Box2D& box, std::uint32_t mask) {
  const auto index = static_cast<std::uint32_t>(m_entries.size());
  m_entries.push_back({id, box, mask});
  m_mask_union |= mask;
  const CellRange2D range = CellRange(box);
  // With 64-pixel cells a box from 0 to 640 both ways covers 11 x 11 = 121 cells and goes to the
  // oversized list, which limits the index copies one entry can cause.
  if (CellCount(range) > kMaxCellsPerEntry) {
    m_oversized.push_back(index);
    return;
  }
  for (std::int32_t row = range.firstRow; row <= range.lastRow; ++row) {
    for (std::int32_t column = range.firstColumn; column <= range.lastColumn; ++column) {
      // The value offered is the index the next list will have, so a new key must be followed at
      // once by the emplace_back below.
      const auto [slot, added] =
          m_cell_map.try_emplace(CellKey(column, row), static_cast<std::uint32_t>(m_cell_lists.size()));
      if (added) m_cell_lists.emplace_back();
      std::vector<std::uint32_t>& list = m_cell_lists[slot->second];
      // Counted before the push, so a list kept from before a Clear counts again on its first use.
      if (list.empty()) ++m_occupied_cells;
      list.push_back(index);
    }
  }
}

void SpatialHash2D::TestEntry(std::size_t index, const Box2D& box, std::uint32_t mask,
                              std::vector<SpatialEntry2D>& out, std::size_t& found) {
  // An entry spanning several cells is met several times in one query. Stamping before the test
  // also spares a repeat of a failed one.
  if (m_stamps[index] == m_stamp) return;
  m_stamps[index] = m_stamp;
  const SpatialEntry2D& entry = m_entries[index];
  if ((entry.mask & mask) != 0 && BoxesTouch(entry.box, box)) {
    out.push_back(entry);
    ++found;
  }
}

std::size_t SpatialHash2D::Query(const Box2D& box, std::uint32_t mask,
                                 std::vector<SpatialEntry2D>& out) {
  if ((mask & m_mask_union) == 0 || m_entries.empty()) return 0;
  m_stamps.resize(m_entries.size(), 0);
  // Stamp 0 means not yet visited, and stepping on from -1 would reach it, so the stamps are wiped
  // and counting restarts at 1.
  if (m_stamp == -1) {
    std::fill(m_stamps.begin(), m_stamps.end(), 0);
    m_stamp = 1;
  } else {
    // Wraps through the negative values before reaching -1.
    m_stamp = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_stamp) + 1u);
  }
  std::size_t found = 0;
  const CellRange2D range = CellRange(box);
  // When the query covers far more cells than are in use, a plain scan is cheaper: with 10
  // occupied cells the switch comes above 36. The scan takes in the oversized entries as well,
  // hence the early return.
  if (CellCount(range) > static_cast<std::int64_t>(m_occupied_cells) * 2 + 16) {
    for (std::size_t k = 0; k < m_entries.size(); ++k) TestEntry(k, box, mask, out, found);
    return found;
  }
  for (std::int32_t row = range.firstRow; row <= range.lastRow; ++row) {
    for (std::int32_t column = range.firstColumn; column <= range.lastColumn; ++column) {
      const auto slot = m_cell_map.find(CellKey(column, row));
      if (slot == m_cell_map.end()) continue;
      for (const std::uint32_t k : m_cell_lists[slot->second]) TestEntry(k, box, mask, out, found);
    }
  }
  for (const std::uint32_t k : m_oversized) TestEntry(k, box, mask, out, found);
  return found;
}

void CollisionMatrix32::Clear() {
  for (std::uint32_t& row : m_rows) row = 0;
}

void CollisionMatrix32::SetPair(std::int32_t a, std::int32_t b, bool on) {
  // Also keeps the shifts below within the 32 bits of a row.
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  if (on) {
    m_rows[a] |= 1u << b;
    m_rows[b] |= 1u << a;
  } else {
    m_rows[a] &= ~(1u << b);
    m_rows[b] &= ~(1u << a);
  }
}

std::uint32_t CollisionMatrix32::RowMask(std::int32_t a) const {
  return a < 0 || a > 31 ? 0u : m_rows[a];
}

void CollisionMatrix32::SetShooterDefaults() {
  Clear();
  for (const std::int32_t other : {2, 3, 4, 5, 6}) SetPair(0, other, true);
  SetPair(1, 2, true);
}

bool CircleOverlapsBox(const Circle2D& circle, const Box2D& box) {
  if (circle.x > box.x0 && circle.x < box.x1 && circle.y > box.y0 && circle.y < box.y1) return true;
  // The min and max are needed because clamp requires its bounds in order.
  const float nearest_x = std::clamp(circle.x, std::min(box.x0, box.x1), std::max(box.x0, box.x1));
  const float nearest_y = std::clamp(circle.y, std::min(box.y0, box.y1), std::max(box.y0, box.y1));
  const float dx = circle.x - nearest_x;
  const float dy = circle.y - nearest_y;
  // Squaring would hide a negative radius, so the sign is tested apart. Mere contact is no
  // overlap, unlike in BoxesTouch.
  return circle.radius > 0.0f && dx * dx + dy * dy < circle.radius * circle.radius;
}

bool CirclesOverlap(const Circle2D& a, const Circle2D& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  // Radii 3 and 4 with centres 7 apart compare 49 < 49, so touching circles do not overlap.
  const float reach = a.radius + b.radius;
  return dx * dx + dy * dy < reach * reach;
}

}  // namespace torvex
