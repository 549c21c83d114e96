/*
 * Looks up and writes cells of the tile map value type, and holds the fixed table behind the
 * object kind ids. Tile layers and the collision layer store cells at y * width + x, and CellAt
 * and SetCell take layer -1 as the collision layer, the same number FindLayer gives for its name.
 * Reads answer 0 for what is not stored; a write that succeeds raises revision, as do Clear and a
 * successful AddLayer.
 */
#include "runtime/game2d/worlds/tile_map.h"

#include <algorithm>
#include <array>

namespace torvex {
namespace {

struct MapObjectKindRow {
  std::string_view name;
  bool point;
};

// Row i holds id i + 1.
constexpr std::array<MapObjectKindRow, 19> kMapObjectKinds = {{
    {"player_start", true}, {"checkpoint", true}, {"enemy", true},     {"item", true},
    {"npc", true},          {"waypoint", true},   {"door", false},     {"exit", false},
    {"goal", false},        {"trigger", false},   {"platform", false}, {"camera_zone", false},
    {"chest", true},        {"sign", true},       {"stairs", true},    {"event", false},
    {"save_point", true},   {"unit", true},       {"deploy", true},
}};

// Ids start at 1, which leaves 0 for an unknown kind; id 7 is row 6, the door. A row inserted in
// the middle would shift the ids of the rows after it.
const MapObjectKindRow* MapObjectKindRowOf(std::int32_t id) {
  if (id < 1 || id > static_cast<std::int32_t>(kMapObjectKinds.size())) return nullptr;
  return &kMapObjectKinds[static_cast<std::size_t>(id - 1)];
}

}  // namespace

std::string MapObject2D::Property(std::string_view key, std::string_view fallback) const {
  for (const auto& property : properties) {
    if (property.first == key) return property.second;
  }
  return std::string(fallback);
}

// Tells a key stored with an empty value from a missing one, which Property with its default
// fallback cannot.
bool MapObject2D::HasProperty(std::string_view key) const {
  for (const auto& property : properties) {
    if (property.first == key) return true;
  }
  return false;
}

std::int32_t MapObjectKindFromName(std::string_view kindName) {
  for (std::size_t i = 0; i < kMapObjectKinds.size(); ++i) {
    if (kMapObjectKinds[i].name == kindName) return static_cast<std::int32_t>(i + 1);
  }
  return 0;
}

bool MapObjectKindIsPoint(std::int32_t id) {
  const MapObjectKindRow* row = MapObjectKindRowOf(id);
  return row == nullptr || row->point;
}

std::string_view MapObjectKindName(std::int32_t id) {
  const MapObjectKindRow* row = MapObjectKindRowOf(id);
  return row == nullptr ? std::string_view() : row->name;
}

void TileMap2D::Clear() {
  // Taken first because the assignment resets revision too; the number has to go on growing for a
  // holder of an older one to notice the change.
  const std::int32_t next = revision + 1;
  *this = TileMap2D{};
  revision = next;
}

std::int64_t TileMap2D::CellCount() const {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height);
}

bool TileMap2D::IsInside(std::int32_t x, std::int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }

// The cells are sized from the present width and height, so those have to be set first.
int TileMap2D::AddLayer(std::string_view layerName, std::string_view tilesetName) {
  if (layers.size() >= kTileMapMaxLayers) return -1;
  TileMapLayer layer;
  layer.name = std::string(layerName);
  layer.tileset = std::string(tilesetName);
  layer.cells.assign(static_cast<std::size_t>(CellCount()), 0u);
  layers.push_back(std::move(layer));
  ++revision;
  return static_cast<int>(layers.size() - 1);
}

// None is -2 because -1 already means the collision layer; CellAt answers 0 for -2 and SetCell
// refuses it. A tile layer named "collision" cannot be found by name.
std::int32_t TileMap2D::FindLayer(std::string_view layerName) const {
  if (layerName == "collision") return -1;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].name == layerName) return static_cast<std::int32_t>(i);
  }
  return -2;
}

std::int32_t TileMap2D::FindTileset(std::string_view tilesetName) const {
  for (std::size_t i = 0; i < tilesets.size(); ++i) {
    if (tilesets[i].name == tilesetName) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t TileMap2D::FindObject(std::string_view objectName) const {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i].name == objectName) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::uint8_t TileMap2D::CollisionAt(std::int32_t x, std::int32_t y) const {
  if (!hasCollision || !IsInside(x, y)) return 0;
  const std::int64_t index = static_cast<std::int64_t>(y) * width + x;
  // The vector can be shorter than the grid when width or height changed after it was filled.
  return index < static_cast<std::int64_t>(collision.size()) ? collision[static_cast<std::size_t>(index)] : 0;
}

std::uint32_t TileMap2D::CellAt(std::int32_t layer, std::int32_t x, std::int32_t y) const {
  if (layer == -1) return CollisionAt(x, y);
  if (layer < 0 || layer >= static_cast<std::int32_t>(layers.size()) || !IsInside(x, y)) return 0;
  const std::vector<std::uint32_t>& cells = layers[static_cast<std::size_t>(layer)].cells;
  const std::int64_t index = static_cast<std::int64_t>(y) * width + x;
  return index < static_cast<std::int64_t>(cells.size()) ? cells[static_cast<std::size_t>(index)] : 0;
}

bool TileMap2D::SetCollision(std::int32_t x, std::int32_t y, std::uint8_t code) {
  if (!IsInside(x, y)) return false;
  const auto count = static_cast<std::size_t>(CellCount());
  // A layer of another size is refilled with zeros before the one cell is written, so its old
  // codes are lost.
  if (!hasCollision || collision.size() != count) {
    collision.assign(count, 0);
    hasCollision = true;
  }
  collision[static_cast<std::size_t>(static_cast<std::int64_t>(y) * width + x)] = code;
  ++revision;
  return true;
}

bool TileMap2D::SetCell(std::int32_t layer, std::int32_t x, std::int32_t y, std::uint32_t value) {
  if (layer == -1) {
    // Refused rather than narrowed: 256 would wrap to code 0.
    if (value > 255) return false;
    return SetCollision(x, y, static_cast<std::uint8_t>(value));
  }
  if (layer < 0 || layer >= static_cast<std::int32_t>(layers.size()) || !IsInside(x, y)) return false;
  std::vector<std::uint32_t>& cells = layers[static_cast<std::size_t>(layer)].cells;
  // Brings the vector to the grid's size so that the index below is in bounds; added cells are 0.
  cells.resize(static_cast<std::size_t>(CellCount()), 0u);
  // Bits between the tile number and the flags are dropped: 0x40020005 is stored as 0x40000005.
  cells[static_cast<std::size_t>(static_cast<std::int64_t>(y) * width + x)] =
      value & (kTileIdMask | kTileFlipH | kTileFlipV);
  ++revision;
  return true;
}

}  // namespace torvex
