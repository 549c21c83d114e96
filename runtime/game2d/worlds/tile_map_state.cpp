/*
 * Marks which 32 x 32-cell chunks of a map's layers hold tiles and turns the cells around the view
 * into sprite quads. Bind scans the map and collects its animations; SetImageSize must follow for
 * each tileset, because a tileset whose image size is still 0 x 0 yields no quads. BuildLayerQuads
 * then picks the animation frames for the given time and fills one list per layer, and
 * DrawBuiltTileLayers hands those lists to a sprite batch. The map is held by pointer and read on
 * each build, so it must outlive the binding, and edited cells must be reported through
 * NoteCellChanged.
 */
#include "runtime/game2d/worlds/tile_map_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/game2d/worlds/tile_map.h"

namespace torvex {
namespace {

// The clamp comes before the cast because converting a double outside the int32 range is
// undefined. The 1e9 limit also leaves room for the 1 that BuildLayerQuads adds or subtracts
// afterwards. NaN becomes 0 first, since clamp would pass it through.
std::int32_t QuadFloor(double value) {
  if (std::isnan(value)) value = 0.0;
  return static_cast<std::int32_t>(std::floor(std::clamp(value, -1e9, 1e9)));
}

// A chunk's row of empty cells.
constexpr std::uint32_t kNoCells[kTileChunkCells] = {};

// Rounds up, so a partly filled last chunk still counts: 33 cells give (33 + 31) / 32 = 2 chunks,
// while 0 or a negative size gives 0.
std::int32_t QuadChunksOf(std::int32_t cells) {
  return (std::max(cells, 0) + kTileChunkCells - 1) / kTileChunkCells;
}

}  // namespace

void TileMapState2D::Bind(const TileMap2D* map) {
  m_map = map;
  m_image_sizes.clear();
  m_layer_quads.clear();
  m_quad_count = 0;
  m_width = 0;
  m_height = 0;
  m_layer_count = 0;
  // Without a map the grid and the animations are emptied as well, so the accessors don't go on
  // showing the previous map's data.
  if (map == nullptr) {
    m_chunks = TileChunkGrid{};
    m_animated.clear();
    return;
  }
  BuildChunks();
  BuildAnimatedTiles();
  m_image_sizes.assign(map->tilesets.size(), {0, 0});
  RememberShape();
}

// Records the shape the chunk flags were built for. BuildLayerQuads compares it with the live map,
// so it has to follow each BuildChunks; m_map must not be null here.
void TileMapState2D::RememberShape() {
  m_width = m_map->width;
  m_height = m_map->height;
  m_layer_count = m_map->layers.size();
}

void TileMapState2D::BuildChunks() {
  const TileMap2D& map = *m_map;
  m_chunks.across = QuadChunksOf(map.width);
  m_chunks.down = QuadChunksOf(map.height);
  const auto flags = static_cast<std::size_t>(m_chunks.across) * static_cast<std::size_t>(m_chunks.down);
  m_chunks.layers.assign(map.layers.size(), std::vector<std::uint8_t>(flags, 0));
  for (std::size_t i = 0; i < map.layers.size(); ++i) {
    const std::vector<std::uint32_t>& cells = map.layers[i].cells;
    // A layer whose cell list doesn't match the map's size keeps its all-zero flags, because the
    // row arithmetic below would read past its end. BuildLayerQuads skips such a layer by the same
    // test.
    if (map.CellCount() == 0 || static_cast<std::int64_t>(cells.size()) != map.CellCount()) continue;
    std::vector<std::uint8_t>& grid = m_chunks.layers[i];
    for (std::int32_t y = 0; y < map.height; ++y) {
      const std::uint32_t* line = cells.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(map.width);
      std::uint8_t* row = grid.data() + static_cast<std::size_t>(y / kTileChunkCells) *
                                            static_cast<std::size_t>(m_chunks.across);
      // One test per chunk and row: a chunk found drawn on an earlier row is
      // not read again, a run of zero cells is one comparison, and the bits
      // of other cells are taken together.
      for (std::int32_t x = 0, chunk = 0; x < map.width; x += kTileChunkCells, ++chunk) {
        if (row[chunk] != 0) continue;
        const std::int32_t end = std::min(x + kTileChunkCells, map.width);
        if (std::memcmp(line + x, kNoCells, static_cast<std::size_t>(end - x) * sizeof(std::uint32_t)) == 0) continue;
        std::uint32_t bits = 0;
        for (std::int32_t c = x; c < end; ++c) bits |= line[c];
        // Only the id bits count: a cell that is non-zero but has id 0 draws nothing, so it must
        // not mark its chunk.
        if ((bits & kTileIdMask) != 0) row[chunk] = 1;
      }
    }
  }
}

void TileMapState2D::BuildAnimatedTiles() {
  m_animated.clear();
  for (std::size_t t = 0; t < m_map->tilesets.size(); ++t) {
    for (const TileAnim& anim : m_map->tilesets[t].anims) {
      const auto tile = static_cast<std::uint32_t>(anim.tile) & kTileIdMask;
      // Dropping animations without frames lets the code below take front() and keeps the modulus
      // in BuildLayerQuads above zero. Tile 0 is the empty cell and is never looked up.
      if (anim.frames.empty() || tile == 0) continue;
      AnimatedTile animated;
      animated.tileset = static_cast<std::int32_t>(t);
      animated.tile = tile;
      for (std::int32_t frame : anim.frames) animated.frames.push_back(static_cast<std::uint32_t>(frame));
      animated.fps = anim.fps;
      animated.current = animated.frames.front() & kTileIdMask;
      m_animated.push_back(std::move(animated));
    }
  }
  // AnimatedTileOf does a binary search, which needs this order by tileset and then tile. The sort
  // is stable, so if a tile is listed twice in one tileset, the animation listed first is the one
  // found.
  std::stable_sort(m_animated.begin(), m_animated.end(), [](const AnimatedTile& a, const AnimatedTile& b) {
    return a.tileset != b.tileset ? a.tileset < b.tileset : a.tile < b.tile;
  });
}

void TileMapState2D::SetImageSize(std::int32_t tileset, std::int32_t width, std::int32_t height) {
  if (tileset < 0 || tileset > 4095) return;
  // Grows the list when the index lies beyond the tilesets known at Bind. The entries in between
  // get 0 x 0, which BuildLayerQuads takes as not ready to draw.
  if (static_cast<std::size_t>(tileset) >= m_image_sizes.size()) m_image_sizes.resize(tileset + 1, {0, 0});
  m_image_sizes[static_cast<std::size_t>(tileset)] = {std::max(width, 0), std::max(height, 0)};
}

void TileMapState2D::NoteCellChanged(std::int32_t layer, std::int32_t x, std::int32_t y) {
  if (m_map == nullptr || layer < 0) return;
  const TileMap2D& map = *m_map;
  const auto index = static_cast<std::size_t>(layer);
  if (index >= m_chunks.layers.size() || index >= map.layers.size()) return;
  if (x < 0 || y < 0 || x >= map.width || y >= map.height) return;
  const std::int32_t cx = x / kTileChunkCells;
  const std::int32_t cy = y / kTileChunkCells;
  // The grid may still be that of an earlier map size, as it is only rebuilt in the next
  // BuildLayerQuads. A cell outside that grid has no flag to update.
  if (cx >= m_chunks.across || cy >= m_chunks.down) return;
  const std::vector<std::uint32_t>& cells = map.layers[index].cells;
  if (static_cast<std::int64_t>(cells.size()) != map.CellCount()) return;
  std::uint8_t flag = 0;
  const std::int32_t y_end = std::min((cy + 1) * kTileChunkCells, map.height);
  const std::int32_t x_end = std::min((cx + 1) * kTileChunkCells, map.width);
  // The whole chunk is read, not just the edited cell, because clearing one tile says nothing
  // about its neighbours. For the cell (40, 5) that is chunk (1, 0), columns 32 to 63 and rows 0
  // to 31, cut at the map's edge. The scan stops at the first tile found.
  for (std::int32_t row = cy * kTileChunkCells; row < y_end && flag == 0; ++row) {
    for (std::int32_t column = cx * kTileChunkCells; column < x_end; ++column) {
      if ((cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(map.width) +
                 static_cast<std::size_t>(column)] &
           kTileIdMask) != 0) {
        flag = 1;
        break;
      }
    }
  }
  m_chunks.layers[index][static_cast<std::size_t>(cy) * static_cast<std::size_t>(m_chunks.across) +
                         static_cast<std::size_t>(cx)] = flag;
}

// Gives the frame a tile shows now, or the tile itself if it isn't animated. The comparison must
// match the sort order in BuildAnimatedTiles. The result can be 0 when the current frame is blank.
std::uint32_t TileMapState2D::AnimatedTileOf(std::int32_t tileset, std::uint32_t tile) const {
  const auto it = std::lower_bound(m_animated.begin(), m_animated.end(), std::make_pair(tileset, tile),
                                   [](const AnimatedTile& a, const std::pair<std::int32_t, std::uint32_t>& key) {
                                     return a.tileset != key.first ? a.tileset < key.first : a.tile < key.second;
                                   });
  if (it != m_animated.end() && it->tileset == tileset && it->tile == tile) return it->current;
  return tile;
}

std::uint32_t TileMapState2D::BuildLayerQuads(const MapView2D& view, std::int32_t viewWidth, std::int32_t viewHeight,
                                              double time) {
  m_quad_count = 0;
  if (m_map == nullptr) {
    m_layer_quads.clear();
    return 0;
  }
  const TileMap2D& map = *m_map;
  // A changed size or layer count makes the flags useless, as their index depends on the number of
  // chunks across. Edits that keep the shape pass unnoticed here and rely on NoteCellChanged.
  if (map.width != m_width || map.height != m_height || map.layers.size() != m_layer_count) {
    BuildChunks();
    BuildAnimatedTiles();
    RememberShape();
  }
  for (AnimatedTile& animated : m_animated) {
    if (animated.frames.empty()) continue;
    std::size_t frame = 0;
    if (animated.fps > 0.0f && time > 0.0) {
      // The frame follows from the absolute time, so equal animations stay in step and skipped
      // builds don't matter. With 4 frames at 8 fps and time 1.3, floor(10.4) = 10 and 10 mod 4 =
      // 2. The modulus is taken in double, before any integer cast, so a long running time can't
      // overflow; a NaN result fails the range test and leaves frame 0.
      const double k = std::floor(static_cast<double>(animated.fps) * time);
      const double index = std::fmod(k, static_cast<double>(animated.frames.size()));
      if (index >= 0.0 && index < static_cast<double>(animated.frames.size())) frame = static_cast<std::size_t>(index);
    }
    animated.current = animated.frames[frame] & kTileIdMask;
  }

  // A zero, negative or NaN zoom fails the comparison and counts as 1, which keeps the divisions
  // below finite.
  const float zoom = view.zoom > 0.0001f ? view.zoom : 1.0f;
  const double hw = viewWidth * 0.5;
  const double hh = viewHeight * 0.5;
  double ex = hw / zoom;
  double ey = hh / zoom;
  // A turned view can reach as far as its half diagonal in any direction, so both axes use that.
  // An 800 x 600 view at zoom 1 gets 500 instead of 400 and 300.
  if (view.rotation != 0.0f) ex = ey = std::sqrt(hw * hw + hh * hh) / zoom;
  const double shake_x = std::fabs(view.shakeX) / zoom;
  const double shake_y = std::fabs(view.shakeY) / zoom;

  // An entry is kept for each layer, even one that ends up with no quads, so list index and layer
  // index agree. Clearing the quads instead of recreating them reuses their memory from build to
  // build.
  m_layer_quads.resize(map.layers.size());
  for (std::size_t i = 0; i < map.layers.size(); ++i) {
    const TileMapLayer& layer = map.layers[i];
    LayerQuads& out = m_layer_quads[i];
    out.layer = static_cast<std::int32_t>(i);
    out.tileset = map.FindTileset(layer.tileset);
    out.depth = layer.z;
    out.alpha = layer.alpha;
    out.quads.clear();
    // Written as a negated comparison so that a NaN alpha is skipped too.
    if (!layer.visible || !(layer.alpha > 0.0f) || out.tileset < 0 ||
        static_cast<std::int64_t>(layer.cells.size()) != map.CellCount() || map.CellCount() == 0 ||
        i >= m_chunks.layers.size()) {
      continue;
    }
    const auto tileset_index = static_cast<std::size_t>(out.tileset);
    if (tileset_index >= m_image_sizes.size()) continue;
    const auto [image_width, image_height] = m_image_sizes[tileset_index];
    if (image_width <= 0 || image_height <= 0) continue;
    const TileMapTileset& tileset = map.tilesets[tileset_index];
    const double tw = map.tileWidth;
    const double th = map.tileHeight;
    const std::int32_t gw = tileset.gridWidth > 0 ? tileset.gridWidth : map.tileWidth;
    const std::int32_t gh = tileset.gridHeight > 0 ? tileset.gridHeight : map.tileHeight;
    if (gw < 1 || gh < 1 || tw <= 0.0 || th <= 0.0) continue;
    // With parallax 1 the offset is 0 and the layer stays fixed in the world; with 0 it moves
    // along with the view. The offset is subtracted when looking for cells and added back when
    // placing quads, so both must use the same value.
    const double ox = (1.0 - layer.parallaxX) * view.x;
    const double oy = (1.0 - layer.parallaxY) * view.y;
    const double tall = std::max(static_cast<double>(gh) - th, 0.0);
    const std::int32_t first_column = std::max(QuadFloor((view.x + hw - (ex + shake_x) - ox) / tw) - 1, 0);
    const std::int32_t last_column = std::min(QuadFloor((view.x + hw + ex + shake_x - ox) / tw) + 1, map.width - 1);
    const std::int32_t first_row = std::max(QuadFloor((view.y + hh - (ey + shake_y) - oy - tall) / th) - 1, 0);
    const std::int32_t last_row = std::min(QuadFloor((view.y + hh + ey + shake_y - oy) / th) + 1, map.height - 1);
    // True when the view lies wholly beside the map, as the clamps then leave an empty range.
    if (first_column > last_column || first_row > last_row) continue;
    // The layer's alpha goes into the top byte over white: 0.5 gives 128 and the colour
    // 0x80FFFFFF.
    const auto alpha_byte = static_cast<std::uint32_t>(std::lround(std::min(layer.alpha, 1.0f) * 255.0f));
    const std::uint32_t colour = (alpha_byte << 24) | 0xFFFFFFu;
    const std::int32_t spacing = std::max(tileset.spacing, 0);
    const std::int32_t margin = std::max(tileset.margin, 0);
    // The last tile has no gap after it, so one spacing is added before dividing: a 272 pixel
    // image with margin 1, spacing 2 and 32 pixel tiles gives (272 - 2 + 2) / 34 = 8 columns. The
    // minimum of 1 keeps the division and modulus by this value valid.
    const std::int64_t across = std::max<std::int64_t>((image_width - 2 * margin + spacing) / (gw + spacing), 1);
    const std::int64_t down = std::max<std::int64_t>((image_height - 2 * margin + spacing) / (gh + spacing), 1);
    const std::vector<std::uint8_t>& flags = m_chunks.layers[i];
    for (std::int32_t chunk_row = first_row / kTileChunkCells; chunk_row <= last_row / kTileChunkCells; ++chunk_row) {
      for (std::int32_t chunk_column = first_column / kTileChunkCells; chunk_column <= last_column / kTileChunkCells;
           ++chunk_column) {
        const std::size_t flag = static_cast<std::size_t>(chunk_row) * static_cast<std::size_t>(m_chunks.across) +
                                 static_cast<std::size_t>(chunk_column);
        if (flag >= flags.size() || flags[flag] == 0) continue;
        const std::int32_t row_from = std::max(first_row, chunk_row * kTileChunkCells);
        const std::int32_t row_to = std::min(last_row, chunk_row * kTileChunkCells + kTileChunkCells - 1);
        const std::int32_t column_from = std::max(first_column, chunk_column * kTileChunkCells);
        const std::int32_t column_to = std::min(last_column, chunk_column * kTileChunkCells + kTileChunkCells - 1);
        for (std::int32_t row = row_from; row <= row_to; ++row) {
          for (std::int32_t column = column_from; column <= column_to; ++column) {
            const std::uint32_t cell = layer.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(map.width) +
                                                   static_cast<std::size_t>(column)];
            std::uint32_t id = cell & kTileIdMask;
            if (id == 0) continue;
            // The animated id replaces only the number; the flips below are still read from the
            // cell, so each placed copy keeps its own mirroring.
            id = AnimatedTileOf(out.tileset, id);
            if (id == 0) continue;
            // Ids start at 1, as 0 means empty. With 8 tiles across, id 10 gives n = 9, which is
            // column 1 of row 1. An id beyond the last row of the image is skipped.
            const std::int64_t n = static_cast<std::int64_t>(id) - 1;
            if (n / across >= down) continue;
            const double sx = margin + static_cast<double>(gw + spacing) * static_cast<double>(n % across);
            const double sy = margin + static_cast<double>(gh + spacing) * static_cast<double>(n / across);
            vk2d::SpriteInstance2D quad;
            quad.x = static_cast<float>(column * tw + ox);
            // Tiles stand on the bottom edge of their cell: a 48 pixel tile in a 32 pixel row
            // starts 16 pixels above it.
            quad.y = static_cast<float>(row * th + (th - gh) + oy);
            quad.w = static_cast<float>(gw);
            quad.h = static_cast<float>(gh);
            // The negative width mirrors the tile, and moving x to the far edge keeps it on the
            // same cell: x 64 with width 32 becomes x 96 with width -32, still covering 64 to 96.
            // The vertical flip works the same way.
            if ((cell & kTileFlipH) != 0) {
              quad.x += static_cast<float>(gw);
              quad.w = -quad.w;
            }
            if ((cell & kTileFlipV) != 0) {
              quad.y += static_cast<float>(gh);
              quad.h = -quad.h;
            }
            quad.rotation = 0.0f;
            quad.pivotX = 0.0f;
            quad.pivotY = 0.0f;
            quad.u0 = static_cast<float>(sx / image_width);
            quad.v0 = static_cast<float>(sy / image_height);
            quad.u1 = static_cast<float>((sx + gw) / image_width);
            quad.v1 = static_cast<float>((sy + gh) / image_height);
            quad.colour = colour;
            out.quads.push_back(quad);
          }
        }
      }
    }
    m_quad_count += static_cast<std::uint32_t>(out.quads.size());
  }
  return m_quad_count;
}

}  // namespace torvex

namespace torvex {

std::uint32_t DrawBuiltTileLayers(vk2d::ISpriteBatch2D& batch, const TileMapState2D& state, const TileMap2D& map,
                                  const std::function<std::uint32_t(std::int32_t tileset)>& texture_of,
                                  int back_layer, int front_layer, std::vector<vk2d::SpriteInstance2D>* scratch) {
  std::uint32_t drawn = 0;
  for (const LayerQuads& entry : state.Layers()) {
    if (entry.quads.empty()) continue;
    // Visibility is read from the map at draw time, so a layer hidden after the last build
    // vanishes without a new one.
    if (entry.layer >= 0 && entry.layer < static_cast<std::int32_t>(map.layers.size()) &&
        !map.layers[static_cast<std::size_t>(entry.layer)].visible) {
      continue;
    }
    const std::uint32_t texture = texture_of(entry.tileset);
    if (texture == 0) continue;
    drawn += static_cast<std::uint32_t>(entry.quads.size());
    const float alpha = std::isnan(entry.alpha) ? 1.0f : std::clamp(entry.alpha, 0.0f, 1.0f);
    const vk2d::SpriteInstance2D* quads = entry.quads.data();
    // Quads built with a lower alpha already carry it in their colour and must not be changed
    // again. The state is const, so the fading is done in the copy; scratch must not be null when
    // this branch runs, and the next faded layer overwrites it.
    if (alpha < 0.999f && (entry.quads.front().colour >> 24) == 255) {
      scratch->assign(entry.quads.begin(), entry.quads.end());
      const auto byte = static_cast<std::uint32_t>(std::lround(alpha * 255.0f));
      for (vk2d::SpriteInstance2D& quad : *scratch) quad.colour = (quad.colour & 0xFFFFFFu) | (byte << 24);
      quads = scratch->data();
    }
    batch.DrawMany(entry.depth == 1 ? front_layer : back_layer, static_cast<int>(texture), 0, quads,
                   static_cast<int>(entry.quads.size()));
  }
  return drawn;
}

}  // namespace torvex
