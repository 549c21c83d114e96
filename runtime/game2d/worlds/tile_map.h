// One tile map in memory: grid and tile size, the four edge rules, up to
// eight tile layers drawn with tilesets, one collision layer, up to four
// backgrounds and the placed objects. A plain value type; the lookups and
// the cell writes are its members.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvex {

/// What lies beyond one side of a map.
enum TileMapEdge : std::int32_t { kTileEdgeWall = 0, kTileEdgeOpen = 1, kTileEdgeKill = 2 };

inline constexpr std::size_t kTileMapMaxLayers = 8;
inline constexpr std::size_t kTileMapMaxBackgrounds = 4;
inline constexpr std::size_t kTileMapMaxObjects = 2048;
/// Layer cell bits: the tile number, and the two mirror flags.
inline constexpr std::uint32_t kTileIdMask = 0xFFFFu;
inline constexpr std::uint32_t kTileFlipH = 1u << 30;
inline constexpr std::uint32_t kTileFlipV = 1u << 31;

struct TileCodeRange {
  std::uint8_t code = 0;
  std::int32_t first = 1;
  std::int32_t last = 1;
};

struct TileAnim {
  std::int32_t tile = 1;
  std::vector<std::int32_t> frames;
  float fps = 8.0f;
};

struct TileMapTileset {
  std::string name;
  std::string image;
  std::int32_t gridWidth = 16;
  std::int32_t gridHeight = 16;
  std::int32_t spacing = 0;
  std::int32_t margin = 0;
  std::int32_t filter = 1;  ///< 1 point, 0 smooth
  std::vector<TileCodeRange> codeRanges;
  std::vector<TileAnim> anims;
  std::vector<std::string> comments;
};

struct TileMapBackground {
  std::string name;
  std::string image;
  float parallaxX = 0.0f;
  float parallaxY = 0.0f;
  std::int32_t repeat = 1;  ///< 0 none, 1 x, 2 xy
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  std::vector<std::string> comments;
};

struct TileMapLayer {
  std::string name;
  std::string tileset;
  std::int32_t z = 0;  ///< 0 back, 1 front
  float parallaxX = 1.0f;
  float parallaxY = 1.0f;
  float alpha = 1.0f;
  bool visible = true;
  std::vector<std::uint32_t> cells;  ///< row by row
  std::vector<std::string> comments;
};

struct MapObject2D {
  std::string kind;  ///< as written
  std::int32_t kindId = 0;
  std::string name;
  bool named = false;
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  bool hasSize = false;
  std::vector<std::pair<std::string, std::string>> properties;

  /// The value of the first property with the key, untrimmed; else `fallback`.
  std::string Property(std::string_view key, std::string_view fallback = {}) const;
  /// Whether a property with the key exists.
  bool HasProperty(std::string_view key) const;
};

class TileMap2D {
 public:
  std::string name;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t tileWidth = 16;
  std::int32_t tileHeight = 16;
  std::int32_t color = 0;  ///< 0xRRGGBB
  std::int32_t edges[4] = {kTileEdgeWall, kTileEdgeWall, kTileEdgeWall, kTileEdgeOpen};  ///< left, right, top, bottom
  std::string script;
  std::vector<std::string> comments;
  std::vector<TileMapTileset> tilesets;
  std::vector<TileMapBackground> backgrounds;
  std::vector<TileMapLayer> layers;
  bool hasCollision = false;
  std::vector<std::uint8_t> collision;  ///< row by row
  std::vector<std::string> collisionComments;
  std::vector<MapObject2D> objects;
  std::vector<std::string> objectComments;
  std::int32_t revision = 0;

  /// Every field back to a new map's, except `revision`, which grows by one.
  void Clear();
  /// -1 when the map holds 8 layers; else the new layer's index (empty cells).
  int AddLayer(std::string_view layerName, std::string_view tilesetName);

  /// -1 for "collision" (the collision layer), the first tile layer with the
  /// name, -2 for none.
  std::int32_t FindLayer(std::string_view layerName) const;
  /// The first with the name; -1 for none.
  std::int32_t FindTileset(std::string_view tilesetName) const;
  std::int32_t FindObject(std::string_view objectName) const;

  /// 0 outside the map, without a collision layer or past its codes.
  std::uint8_t CollisionAt(std::int32_t x, std::int32_t y) const;
  /// Layer -1 is the collision layer; 0 for any cell that is not stored.
  std::uint32_t CellAt(std::int32_t layer, std::int32_t x, std::int32_t y) const;
  /// Creates the collision layer when it is missing or of the wrong size.
  bool SetCollision(std::int32_t x, std::int32_t y, std::uint8_t code);
  /// Layer -1: codes up to 255; tile layers keep the tile number and the
  /// mirror flags of `value`.
  bool SetCell(std::int32_t layer, std::int32_t x, std::int32_t y, std::uint32_t value);

  /// width * height in 64 bits, 0 when either is not above 0.
  std::int64_t CellCount() const;
  /// 0 <= x < width and 0 <= y < height.
  bool IsInside(std::int32_t x, std::int32_t y) const;
};

/// The kind table of map objects: ids 1..19; 0 for a name not in it (exact match).
std::int32_t MapObjectKindFromName(std::string_view kindName);
/// True for point kinds and for ids not in the table.
bool MapObjectKindIsPoint(std::int32_t id);
/// Empty for ids not in the table.
std::string_view MapObjectKindName(std::int32_t id);

}  // namespace torvex
