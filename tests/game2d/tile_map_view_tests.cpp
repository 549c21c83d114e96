// What the worlds see of a tile map: the collision view with its edge rules,
// floors and slopes, and the drawing state's chunks, animations and quads.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/game2d/worlds/tile_collision_view.h"
#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/game2d/worlds/tile_map_state.h"

namespace torvex {
namespace {

TileMap2D BlankMap(std::int32_t width, std::int32_t height) {
  TileMap2D map;
  map.width = width;
  map.height = height;
  return map;
}

TEST(TileCollisionView, CellsAndEdgeRules) {
  TileMap2D map = BlankMap(10, 8);
  map.edges[0] = kTileEdgeWall;
  map.edges[1] = kTileEdgeOpen;
  map.edges[2] = kTileEdgeOpen;
  map.edges[3] = kTileEdgeKill;
  TileCollisionView view;
  EXPECT_FALSE(view.IsBound());
  view.Bind(&map);
  struct Case {
    std::int32_t x, y;
    std::uint8_t code;
  };
  for (const Case& c : {Case{-1, 3, 1}, Case{10, 3, 0}, Case{4, -1, 0}, Case{4, 8, 6}, Case{-1, 8, 6},
                        Case{-1, -1, 1}, Case{10, -1, 0}, Case{4, 4, 0}}) {
    EXPECT_EQ(view.CellAt(c.x, c.y), c.code) << c.x << "," << c.y;
  }
  // The right side rules the upper-right corner.
  map.edges[1] = kTileEdgeWall;
  EXPECT_EQ(view.CellAt(10, -1), 1);
  EXPECT_EQ(view.Edge(4), 0);
  EXPECT_EQ(view.Edge(3), kTileEdgeKill);

  // Cells are read live; a collision layer of the wrong size reads empty.
  map.SetCollision(4, 4, kCollisionLadder);
  EXPECT_EQ(view.CellAt(4, 4), kCollisionLadder);
  EXPECT_TRUE(view.IsLadderAt(4 * 16 + 3, 4 * 16 + 15.5f));
  map.collision.pop_back();
  EXPECT_EQ(view.CellAt(4, 4), 0);
  map.tileWidth = 0;
  EXPECT_EQ(view.TileWidth(), 1);
  view.Bind(nullptr);
  EXPECT_EQ(view.TileWidth(), 16);  // the copy made at binding
  EXPECT_FALSE(view.IsLadderAt(0, 0));
}

TEST(TileCollisionView, RectanglesFloorsAndSlopes) {
  TileMap2D map = BlankMap(4, 4);
  map.edges[0] = kTileEdgeOpen;
  map.edges[1] = kTileEdgeOpen;
  map.SetCollision(1, 0, kCollisionSolid);
  TileCollisionView view;
  EXPECT_FALSE(view.OverlapsSolid({16, 0, 8, 8}));  // unbound
  view.Bind(&map);
  EXPECT_FALSE(view.OverlapsSolid({0, 0, 16, 16}));  // column 0 only
  EXPECT_TRUE(view.OverlapsSolid({0, 0, 16.5f, 16}));
  EXPECT_FALSE(view.OverlapsSolid({17, 1, 0, 8}));
  EXPECT_TRUE(view.OverlapsSolid({0, -1e30f, 16, 1e30f}));  // the top wall, far up
  EXPECT_FALSE(view.OverlapsSolid({-1e30f, -1e30f, 1e30f, 1e30f}));  // the open left side rules that corner
  EXPECT_TRUE(view.OverlapsCode({0, 70, 8, 1e9f}, kCollisionEmpty));
  EXPECT_FALSE(view.OverlapsCode({0, 0, 64, 64}, kCollisionKill));

  struct Slope {
    std::uint8_t code;
    float x, tw, th, offset;
  };
  for (const Slope& s : {Slope{8, 0, 16, 16, 16}, Slope{8, 16, 16, 16, 0}, Slope{10, 8, 16, 16, 12},
                         Slope{13, 16, 16, 16, 16}, Slope{7, 4, 16, 16, -1}, Slope{9, 4, 0, 16, -1},
                         Slope{11, 8, 16, 16, 4}, Slope{12, 40, 16, 16, 8}, Slope{9, 4, 16, 16, 4}}) {
    EXPECT_FLOAT_EQ(SlopeSurfaceOffset(s.code, s.x, s.tw, s.th), s.offset) << int(s.code) << " " << s.x;
  }

  // One column: a slope, a one-way floor, solid ground.
  TileMap2D column = BlankMap(1, 4);
  column.edges[2] = kTileEdgeOpen;
  column.SetCollision(0, 1, kCollisionSlopeUp);
  column.SetCollision(0, 2, kCollisionOneWay);
  column.SetCollision(0, 3, kCollisionSolid);
  view.Bind(&column);
  float y = 0;
  std::uint8_t code = 0;
  ASSERT_TRUE(view.FindFloorBelow(4, -100, 200, true, y, code));
  EXPECT_FLOAT_EQ(y, 28);  // 16 + the slope's 12 at x 4
  EXPECT_EQ(code, kCollisionSlopeUp);
  column.SetCollision(0, 1, kCollisionEmpty);
  ASSERT_TRUE(view.FindFloorBelow(4, 0, 100, true, y, code));
  EXPECT_FLOAT_EQ(y, 32);
  EXPECT_EQ(code, kCollisionOneWay);
  ASSERT_TRUE(view.FindFloorBelow(4, 0, 100, false, y, code));
  EXPECT_FLOAT_EQ(y, 48);
  ASSERT_TRUE(view.FindFloorBelow(4, 33, 100, true, y, code));  // below the one-way top
  EXPECT_FLOAT_EQ(y, 48);
  EXPECT_FALSE(view.FindFloorBelow(4, 0, 10, false, y, code));
  column.SetCollision(0, 3, kCollisionEmpty);
  EXPECT_FALSE(view.FindFloorBelow(4, 40, 1e9f, false, y, code));  // open below: no floor
}

// A 4 x 2 map on 16-pixel tiles drawn with a 64 x 32 tileset of 4 x 2 tiles.
struct QuadFixture {
  TileMap2D map = BlankMap(4, 2);
  TileMapState2D state;

  QuadFixture() {
    TileMapTileset tiles;
    tiles.name = "t";
    tiles.anims = {{5, {5, 6, 7}, 2.0f}, {0, {1}, 1.0f}};
    map.tilesets = {tiles};
    map.AddLayer("l", "t");
    map.SetCell(0, 0, 0, 1);
    map.SetCell(0, 1, 0, 0x40000003u);
    map.SetCell(0, 2, 0, 0x80000003u);
    map.SetCell(0, 3, 0, 8);
    map.SetCell(0, 0, 1, 9);
    map.SetCell(0, 1, 1, 5);
    state.Bind(&map);
  }

  const std::vector<vk2d::SpriteInstance2D>& Build(double time = 0.0) {
    state.BuildLayerQuads(MapView2D{}, 320, 240, time);
    return state.Layers()[0].quads;
  }
};

TEST(TileMapState, QuadsOfTilesFlipsAndImages) {
  QuadFixture f;
  EXPECT_EQ(f.state.BuildLayerQuads(MapView2D{}, 320, 240, 0), 0u);  // no image size yet
  f.state.SetImageSize(4096, 64, 32);
  f.state.SetImageSize(-1, 64, 32);
  EXPECT_EQ(f.Build().size(), 0u);
  f.state.SetImageSize(0, 64, 32);
  const std::vector<vk2d::SpriteInstance2D>& quads = f.Build();
  ASSERT_EQ(quads.size(), 5u);  // tile 9 lies past the image
  EXPECT_EQ(f.state.QuadCount(), 5u);
  const vk2d::SpriteInstance2D& mirrored = quads[1];
  EXPECT_FLOAT_EQ(mirrored.x, 32);
  EXPECT_FLOAT_EQ(mirrored.w, -16);
  EXPECT_FLOAT_EQ(mirrored.u0, 0.5f);
  EXPECT_FLOAT_EQ(mirrored.u1, 0.75f);
  EXPECT_FLOAT_EQ(mirrored.v1, 0.5f);
  EXPECT_FLOAT_EQ(mirrored.pivotX, 0.0f);
  EXPECT_EQ(mirrored.colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(quads[2].y, 16);
  EXPECT_FLOAT_EQ(quads[2].h, -16);
  EXPECT_FLOAT_EQ(quads[3].u0, 0.75f);
  EXPECT_FLOAT_EQ(quads[3].v0, 0.5f);

  struct Alpha {
    float alpha;
    std::uint32_t colour;
  };
  for (const Alpha& a : {Alpha{0.5f, 0xFFFFFFu | 0x80u << 24}, Alpha{2.0f, 0xFFFFFFFFu}, Alpha{0.0f, 0}}) {
    f.map.layers[0].alpha = a.alpha;
    const std::vector<vk2d::SpriteInstance2D>& drawn = f.Build();
    if (a.colour == 0) {
      EXPECT_TRUE(drawn.empty());
    } else {
      ASSERT_FALSE(drawn.empty());
      EXPECT_EQ(drawn[0].colour, a.colour) << a.alpha;
    }
  }
  f.map.layers[0].alpha = 1.0f;

  // Animated frames by time; fps 0 stays on the first frame.
  const std::vector<std::uint32_t> expected{5, 6, 7, 5};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    f.Build(0.5 * static_cast<double>(i));
    ASSERT_EQ(f.state.AnimatedTiles().size(), 1u);  // tile 0 is not animated
    EXPECT_EQ(f.state.AnimatedTiles()[0].current, expected[i]) << i;
  }
  f.map.tilesets[0].anims[0].fps = 0.0f;
  f.state.Bind(&f.map);
  f.state.SetImageSize(0, 64, 32);
  const std::vector<vk2d::SpriteInstance2D>& still = f.Build(3.3);
  EXPECT_FLOAT_EQ(still.back().u0, 0.0f);  // tile 5: column 0 of row 1
  EXPECT_FLOAT_EQ(still.back().v0, 0.5f);

  // A cleared chunk draws nothing once it is noted; a layer of the wrong
  // length never draws.
  for (std::int32_t y = 0; y < 2; ++y) {
    for (std::int32_t x = 0; x < 4; ++x) f.map.layers[0].cells[static_cast<std::size_t>(y * 4 + x)] = 0;
  }
  f.map.layers[0].cells[0] = 1;
  EXPECT_EQ(f.Build().size(), 1u);
  f.map.layers[0].cells[0] = 0;
  f.state.NoteCellChanged(0, 0, 0);
  EXPECT_EQ(f.state.Chunks().layers[0][0], 0);
  f.map.layers[0].cells[5] = 1;
  EXPECT_EQ(f.Build().size(), 0u);  // not noted: the chunk still reads empty
  f.state.NoteCellChanged(0, 1, 1);
  EXPECT_EQ(f.Build().size(), 1u);
  f.map.layers[0].cells.pop_back();
  EXPECT_EQ(f.Build().size(), 0u);
}

TEST(TileMapState, ChunksMarkWhereTilesAreDrawn) {
  // 70 x 40 cells: 3 x 2 chunks, the last column and row of them short.
  TileMap2D map = BlankMap(70, 40);
  map.AddLayer("l", "t");
  map.AddLayer("m", "t");
  std::vector<std::uint32_t>& cells = map.layers[0].cells;
  cells[3 * 70 + 5] = 0xFFFF0000u;  // flag bits without a tile: chunk 0 stays empty
  cells[5 * 70 + 33] = 2;           // chunk 1
  cells[31 * 70 + 40] = 0x10001u;   // chunk 1 again, in its last row
  cells[33 * 70 + 69] = 7;          // chunk 5, in its last column
  TileMapState2D state;
  state.Bind(&map);
  EXPECT_EQ(state.Chunks().layers[0], (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(state.Chunks().layers[1], std::vector<std::uint8_t>(6, 0));
}

TEST(TileMapState, ChunksTallTilesAndViewReach) {
  TileMap2D map = BlankMap(100, 40);
  TileMapTileset tiles;
  tiles.name = "t";
  tiles.gridWidth = 20;
  tiles.gridHeight = 20;
  map.tilesets = {tiles};
  map.AddLayer("l", "t");
  for (std::uint32_t& cell : map.layers[0].cells) cell = 1;
  TileMapState2D state;
  state.Bind(&map);
  EXPECT_EQ(state.Chunks().across, 4);
  EXPECT_EQ(state.Chunks().down, 2);
  state.SetImageSize(0, 20, 20);

  MapView2D view;
  view.x = 320;
  view.y = 160;
  const std::uint32_t plain = state.BuildLayerQuads(view, 64, 64, 0);
  // Columns 19..25 and rows 8..15: the view's cells, one more on each side,
  // and above that the row the 4 pixels of the tall tiles reach into.
  EXPECT_EQ(plain, 7u * 8u);
  const vk2d::SpriteInstance2D& first = state.Layers()[0].quads.front();
  EXPECT_FLOAT_EQ(first.x, 19 * 16);
  EXPECT_FLOAT_EQ(first.y, 8 * 16 - 4);
  EXPECT_FLOAT_EQ(first.w, 20);
  view.rotation = 0.3f;
  EXPECT_GT(state.BuildLayerQuads(view, 64, 64, 0), plain);

  map.layers[0].cells.pop_back();  // 3999 cells
  state.Bind(&map);
  state.SetImageSize(0, 20, 20);
  EXPECT_EQ(state.BuildLayerQuads(view, 64, 64, 0), 0u);
  state.Bind(nullptr);
  EXPECT_EQ(state.BuildLayerQuads(view, 64, 64, 0), 0u);
  EXPECT_TRUE(state.Layers().empty());
}

}  // namespace
}  // namespace torvex
