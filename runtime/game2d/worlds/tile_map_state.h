// The drawing state of a bound tile map: which 32 x 32-cell chunks of each
// layer hold tiles, the animated tiles and their current frames, the
// tileset image sizes, and per frame one list of sprite quads per layer
// covering the part of the layer the view can show.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "runtime/render/sprite_batch_2d.h"

namespace torvex {

class TileMap2D;

inline constexpr std::int32_t kTileChunkCells = 32;

struct TileChunkGrid {
  std::int32_t across = 0;
  std::int32_t down = 0;
  std::vector<std::vector<std::uint8_t>> layers;  ///< per layer, across * down flags
};

struct AnimatedTile {
  std::int32_t tileset = 0;
  std::uint32_t tile = 0;
  std::vector<std::uint32_t> frames;
  float fps = 8.0f;
  std::uint32_t current = 0;
};

struct LayerQuads {
  std::int32_t layer = 0;
  std::int32_t tileset = -1;
  std::int32_t depth = 0;
  float alpha = 1.0f;
  std::vector<vk2d::SpriteInstance2D> quads;
};

struct MapView2D {
  float x = 0.0f;
  float y = 0.0f;
  float zoom = 1.0f;
  float rotation = 0.0f;
  float shakeX = 0.0f;
  float shakeY = 0.0f;
};

class TileMapState2D {
 public:
  /// None drops the map; the image sizes must be set again after each bind.
  void Bind(const TileMap2D* map);
  /// Indices outside 0..4095 are ignored; negative sizes count as 0.
  void SetImageSize(std::int32_t tileset, std::int32_t width, std::int32_t height);
  /// Rescans the chunk of one edited cell of a tile layer.
  void NoteCellChanged(std::int32_t layer, std::int32_t x, std::int32_t y);
  /// Rebuilds the layer quads for the view; the number of quads made.
  std::uint32_t BuildLayerQuads(const MapView2D& view, std::int32_t viewWidth, std::int32_t viewHeight, double time);

  const std::vector<LayerQuads>& Layers() const { return m_layer_quads; }
  const TileChunkGrid& Chunks() const { return m_chunks; }
  const std::vector<AnimatedTile>& AnimatedTiles() const { return m_animated; }
  std::uint32_t QuadCount() const { return m_quad_count; }

 private:
  void BuildChunks();
  void BuildAnimatedTiles();
  void RememberShape();
  std::uint32_t AnimatedTileOf(std::int32_t tileset, std::uint32_t tile) const;

  const TileMap2D* m_map = nullptr;
  TileChunkGrid m_chunks;
  std::vector<AnimatedTile> m_animated;
  std::vector<std::pair<std::int32_t, std::int32_t>> m_image_sizes;
  std::vector<LayerQuads> m_layer_quads;
  std::uint32_t m_quad_count = 0;
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  std::uint64_t m_layer_count = 0;
};

/// Draws the layer lists the state built last, in its order: empty lists,
/// lists of a hidden layer of `map` and lists whose tileset has no texture
/// are skipped; a faded layer whose first vertex is still opaque is drawn
/// from a copy in `scratch` with the layer's alpha. Front layers (depth 1)
/// go on `front_layer`, the others on `back_layer`. The quads drawn.
std::uint32_t DrawBuiltTileLayers(vk2d::ISpriteBatch2D& batch, const TileMapState2D& state, const TileMap2D& map,
                                  const std::function<std::uint32_t(std::int32_t tileset)>& texture_of,
                                  int back_layer, int front_layer, std::vector<vk2d::SpriteInstance2D>* scratch);

}  // namespace torvex
