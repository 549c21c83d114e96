// The collision questions a 2D world asks of its tile map: the code of a
// cell (edge rules outside the map), rectangles against solid cells, the
// floor below a point and the surface of slopes. Reads the bound map live.
#pragma once

#include <cstdint>

namespace torvex {

class TileMap2D;

enum CollisionCode : std::uint8_t {
  kCollisionEmpty = 0,
  kCollisionSolid = 1,
  kCollisionOneWay = 2,
  kCollisionLadder = 3,
  kCollisionLadderTop = 4,
  kCollisionDamage = 5,
  kCollisionKill = 6,
  kCollisionCounter = 7,
  kCollisionSlopeUp = 8,
  kCollisionSlopeDown = 9,
  kCollisionSlopeUpLow = 10,
  kCollisionSlopeUpHigh = 11,
  kCollisionSlopeDownHigh = 12,
  kCollisionSlopeDownLow = 13,
  kCollisionMarker0 = 20,
};

struct CollisionRect2D {
  float left = 0.0f;
  float top = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

class TileCollisionView {
 public:
  /// None unbinds; a map's size, tile size and edges are copied.
  void Bind(const TileMap2D* map);
  bool IsBound() const { return m_bound; }

  int Width() const;
  int Height() const;
  /// Bound: the map's tile size, at least 1.
  int TileWidth() const;
  int TileHeight() const;
  /// Side 0 left, 1 right, 2 top, 3 bottom; 0 for any other side.
  int Edge(int side) const;

  /// Inside: the stored code (0 without a collision layer of the map's size);
  /// outside: bottom, then left, right, top decide by their edge rule.
  std::uint8_t CellAt(std::int32_t cellX, std::int32_t cellY) const;
  std::int32_t CellX(float px) const;
  std::int32_t CellY(float py) const;
  std::uint8_t CodeAtPoint(float px, float py) const;
  bool IsLadderAt(float px, float py) const;
  /// A rectangle whose right or bottom edge lies on a cell border does not
  /// touch the next cell.
  bool OverlapsSolid(const CollisionRect2D& rect) const;
  bool OverlapsCode(const CollisionRect2D& rect, std::uint8_t code) const;
  /// The first floor at or below (px, py) within maxDistance in the column of px.
  bool FindFloorBelow(float px, float py, float maxDistance, bool acceptOneWay, float& surfaceY,
                      std::uint8_t& code) const;

  // Copies used while no map is bound.
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t tileWidth = 16;
  std::int32_t tileHeight = 16;
  std::int32_t edges[4] = {0, 0, 0, 1};

 private:
  const TileMap2D* m_map = nullptr;
  bool m_bound = false;
};

/// The cell holding a coordinate: floor(value / size), a NaN quotient 0,
/// quotients held within -1e9..1e9.
std::int32_t CollisionFirstCell(double value, double size);
/// The last cell an edge at `value` reaches: ceil(value / size) - 1 (-1 for a
/// NaN quotient), held like CollisionFirstCell.
std::int32_t CollisionLastCell(double value, double size);
/// Codes 8 to 13, the six slope shapes.
bool CollisionIsSlope(std::uint8_t code);

/// Distance from the top of a slope cell down to its surface at localX; -1
/// for a code that is no slope or a tile width not above 0.
float SlopeSurfaceOffset(std::uint8_t code, float localX, float tileWidth, float tileHeight);

}  // namespace torvex
