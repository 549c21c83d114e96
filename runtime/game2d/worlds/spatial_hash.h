// Broad phase of the 2D action worlds: a uniform grid over a hash of the
// occupied cells, the symmetric layer table, and exact circle overlaps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace torvex {

struct Box2D {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
};

struct Circle2D {
  float x = 0.0f;
  float y = 0.0f;
  float radius = 0.0f;
};

struct SpatialEntry2D {
  std::int32_t id = 0;
  Box2D box;
  std::uint32_t mask = 0;
};

struct CellRange2D {
  std::int32_t firstColumn = 0;
  std::int32_t firstRow = 0;
  std::int32_t lastColumn = 0;
  std::int32_t lastRow = 0;
};

class SpatialHash2D {
 public:
  /// A size of 1 or less (or NaN) becomes 64 pixels.
  explicit SpatialHash2D(float cellSize = 64.0f);

  void Clear();
  void Insert(std::int32_t id, const Box2D& box, std::uint32_t mask);
  /// Appends each entry whose mask shares a bit with `mask` and whose box
  /// touches `box` (shared edges count), each once; answers how many.
  std::size_t Query(const Box2D& box, std::uint32_t mask, std::vector<SpatialEntry2D>& out);
  CellRange2D CellRange(const Box2D& box) const;

  float CellSize() const { return m_cell_size; }
  std::size_t OversizedCount() const { return m_oversized.size(); }
  std::size_t CellListCount() const { return m_cell_lists.size(); }

 private:
  void TestEntry(std::size_t index, const Box2D& box, std::uint32_t mask,
                 std::vector<SpatialEntry2D>& out, std::size_t& found);

  float m_cell_size = 64.0f;
  float m_inverse_cell_size = 1.0f / 64.0f;
  std::vector<SpatialEntry2D> m_entries;
  std::unordered_map<std::uint64_t, std::uint32_t> m_cell_map;
  std::vector<std::vector<std::uint32_t>> m_cell_lists;
  std::size_t m_occupied_cells = 0;
  std::vector<std::uint32_t> m_oversized;
  std::uint32_t m_mask_union = 0;
  std::vector<std::int32_t> m_stamps;
  std::int32_t m_stamp = 0;
};

/// Which of 32 collision layers meet; pairs are set both ways.
class CollisionMatrix32 {
 public:
  void Clear();
  /// Does nothing when a or b lies outside 0..31.
  void SetPair(std::int32_t a, std::int32_t b, bool on);
  /// Row a, or 0 outside 0..31.
  std::uint32_t RowMask(std::int32_t a) const;
  /// The shooter world's pairs: the player (0) with enemies (2), enemy shots
  /// (3), items (4), triggers (5) and NPCs (6); player shots (1) with enemies.
  void SetShooterDefaults();

 private:
  std::uint32_t m_rows[32] = {};
};

bool CircleOverlapsBox(const Circle2D& circle, const Box2D& box);
bool CirclesOverlap(const Circle2D& a, const Circle2D& b);

}  // namespace torvex
