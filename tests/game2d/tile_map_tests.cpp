// Tile maps: the map value and its lookups, the "tmap 1" reader with its
// problems, data rows and object lines, and hostile texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/game2d/worlds/tile_map_reader.h"
#include "tests/game2d/heap_in_use.h"
#include "tools/tile_map_writer.h"

namespace torvex {
namespace {

// The outcome of one reading. The problems are kept as one formatted string, so a test can compare
// their wording, line numbers and order at once.
struct MapRead {
  bool ok = false;
  TileMap2D map;
  std::string problems;
};

// Reads into a fresh map, so a value that a refused line leaves alone is the default of TileMap2D,
// or what an earlier line of the same text set.
MapRead ReadMapText(const std::string& text) {
  MapRead read;
  std::vector<TileMapProblem> problems;
  read.ok = ReadTileMap(text, read.map, problems);
  read.problems = FormatTileMapProblems(problems);
  return read;
}

TEST(TileMap, ClearLayersAndKinds) {
  TileMap2D map;
  map.width = 3;
  map.height = 2;
  map.name = "x";
  map.objects.resize(2);
  // Clear puts the fields back to their defaults but counts the revision up instead of resetting
  // it, so two calls on a new map give 2.
  map.Clear();
  map.Clear();
  EXPECT_EQ(map.revision, 2);
  EXPECT_EQ(map.width, 0);
  EXPECT_TRUE(map.name.empty());
  EXPECT_TRUE(map.objects.empty());
  EXPECT_EQ(map.edges[3], kTileEdgeOpen);
  EXPECT_EQ(map.tileWidth, 16);

  EXPECT_EQ(map.AddLayer("a", "t"), 0);
  EXPECT_TRUE(map.layers[0].cells.empty());  // a 0 x 0 map
  // Layer indexes run from 0 to 7. The ninth is refused with -1 and leaves the revision as it was,
  // since nothing changed.
  for (int i = 1; i < 8; ++i) EXPECT_EQ(map.AddLayer("l", ""), i);
  const std::int32_t revision = map.revision;
  EXPECT_EQ(map.AddLayer("ninth", ""), -1);
  EXPECT_EQ(map.layers.size(), 8u);
  EXPECT_EQ(map.revision, revision);

  // Kind 0 has an empty name and is also what an unknown name gives; it counts as a point.
  EXPECT_TRUE(MapObjectKindIsPoint(0));
  EXPECT_TRUE(MapObjectKindIsPoint(20));
  EXPECT_FALSE(MapObjectKindIsPoint(12));
  EXPECT_EQ(MapObjectKindName(12), "camera_zone");
  EXPECT_EQ(MapObjectKindName(0), "");
  EXPECT_EQ(MapObjectKindFromName("enemy"), 3);
  // The lookup itself minds the case, yet the reader accepts "Door" as kind 7, as the object lines
  // test shows.
  EXPECT_EQ(MapObjectKindFromName("Enemy"), 0);
  EXPECT_EQ(MapObjectKindFromName("deploy"), 19);
}

TEST(TileMap, LookupsAndCellWrites) {
  TileMap2D map;
  map.width = 4;
  map.height = 3;
  map.AddLayer("collision", "t");
  map.AddLayer("ground", "t");
  map.AddLayer("ground", "u");
  map.tilesets.resize(1);
  map.tilesets[0].name = "t";
  map.objects.resize(2);
  map.objects[0].name = map.objects[1].name = "twin";
  // The name "collision" stands for the collision grid and gives -1 even though layer 0 bears it
  // here. That is why a layer that is not found gives -2 and not -1. Among layers or objects of
  // the same name the first is found.
  EXPECT_EQ(map.FindLayer("collision"), -1);
  EXPECT_EQ(map.FindLayer("ground"), 1);
  EXPECT_EQ(map.FindLayer("none"), -2);
  EXPECT_EQ(map.FindTileset("t"), 0);
  EXPECT_EQ(map.FindTileset("T"), -1);
  EXPECT_EQ(map.FindObject("twin"), 0);
  EXPECT_EQ(map.FindObject("none"), -1);

  const std::int32_t revision = map.revision;
  // One refusal of each sort on a 4 x 3 map: a collision value above 255, x one past the right
  // edge, a layer index past the last, and a negative y. None of them may change the revision or
  // bring the collision grid into being.
  EXPECT_FALSE(map.SetCell(-1, 0, 0, 256));
  EXPECT_FALSE(map.SetCell(0, 4, 0, 1));
  EXPECT_FALSE(map.SetCell(3, 0, 0, 1));
  EXPECT_FALSE(map.SetCollision(0, -1, 1));
  EXPECT_EQ(map.revision, revision);
  EXPECT_FALSE(map.hasCollision);
  EXPECT_EQ(map.CellAt(-1, 1, 1), 0u);

  // The first accepted write creates the collision grid at full size, 4 * 3 = 12 cells, and each
  // accepted write raises the revision by one.
  EXPECT_TRUE(map.SetCell(-1, 3, 2, 255));
  EXPECT_TRUE(map.hasCollision);
  EXPECT_EQ(map.collision.size(), 12u);
  EXPECT_EQ(map.CellAt(-1, 3, 2), 255u);
  EXPECT_EQ(map.revision, revision + 1);
  // A layer cell keeps its low 16 bits, the tile number, and its top two bits, the flips; the bits
  // between are cleared on the way in.
  EXPECT_TRUE(map.SetCell(1, 2, 1, 0xFFFFFFFFu));
  EXPECT_EQ(map.CellAt(1, 2, 1), 0xC000FFFFu);  // bits 16-29 cleared
  EXPECT_EQ(map.CellAt(8, 2, 1), 0u);
  EXPECT_EQ(map.revision, revision + 2);

  // A layer of the wrong length is mended on write, keeping its cells' places.
  map.layers[0].cells = {7};
  // The single cell 7 stays at (0, 0), the row is four wide again, and the 2 lands beside it at
  // (1, 0).
  EXPECT_TRUE(map.SetCell(0, 1, 0, 2));
  EXPECT_EQ(map.layers[0].cells.size(), 12u);
  EXPECT_EQ(map.CellAt(0, 0, 0), 7u);
  EXPECT_EQ(map.CellAt(0, 1, 0), 2u);

  // A map is a plain value: writing to the copy must leave the cells of the first map alone.
  TileMap2D copy = map;
  copy.SetCell(1, 2, 1, 0);
  EXPECT_EQ(map.CellAt(1, 2, 1), 0xC000FFFFu);
}

TEST(TileMapReader, HeaderAndSize) {
  const std::string quote = "\"";
  struct Case {
    std::string text;
    bool ok;
    std::string problems;
  };
  const Case cases[] = {
      {"", false, quote + "tmap 1" + quote + " の行がありません（タイルのマップのファイルではない）\n"},
      {"// only\n\n# comments\n", false,
       quote + "tmap 1" + quote + " の行がありません（タイルのマップのファイルではない）\n"},
      {"TMAP 1\n", false,
       "行 1: 1 行目（注釈を除く）が " + quote + "tmap 1" + quote + " ではありません（タイルのマップのファイルではない）\n"},
      {"\n// c\ntmap 2\n", false, "行 3: tmap の版 2 は読めません（読めるのは 1）\n"},
      {"tmap\n", false, "行 1: tmap の版が読めません\n"},
      {"tmap x\n", false, "行 1: tmap の版が読めません\n"},
      {"tmap 1\n[tileset t]\nsize 4 4\n", false, "行 2: size の行がありません（セクションの前に書く）\n"},
      {"tmap 1\nsize 2000 10\n// c\n[tileset t]\n", false, "行 2: size は 1〜1024 です\n"},
      {"tmap 1\nsize 4 0\n", false, "行 2: size は 1〜1024 です\n"},
      {"tmap 1\nsize 4 4\ntile 4 4\n[tileset t]\n", false, "行 3: tile は 8〜128 です\n"},
      {"\xEF\xBB\xBFtmap 1 extra\r\nsize 4 4\r\n", true,
       "[tileset] がありません（1 つ以上要ります）\n[layer] がありません（1 つ以上要ります）\n"},
  };
  for (const Case& c : cases) {
    const MapRead read = ReadMapText(c.text);
    EXPECT_EQ(read.ok, c.ok) << c.text;
    EXPECT_EQ(read.problems, c.problems) << c.text;
  }
}

TEST(TileMapReader, MapKeysSectionsAndComments) {
  const MapRead read = ReadMapText(
      "// first\n"
      "tmap 1\n"
      "Size 20 15 TILE 32 32 // both\n"
      "#second\n"
      "color #A0b0C0\n"
      "edge open WALL kill foo\n"
      "name \"my // map\" // note\n"
      "bogus 1\n"
      "size 5\n"
      "tile 8 x\n"
      "[tileset]\n"
      "solid 1-3 7 oneway 9 grid 8 8\n"
      "anim 5 6 7\n"
      "anim 5 fps 10\n"
      "anim 6 7 fps 0\n"
      "anim 9 9 FPS 2.5 filter SMOOTH\n"
      "hazard x\n"
      "spacing 2000\n"
      "[LAYER ground floor]  x\n"
      "tileset tileset_1 alpha 0.5 z front\n"
      "[layer]\n"
      "tileset nowhere\n"
      "data csv\n"
      "end\n"
      "stray\n");
  ASSERT_TRUE(read.ok) << read.problems;
  const TileMap2D& map = read.map;
  EXPECT_EQ(map.width, 20);
  EXPECT_EQ(map.height, 15);
  EXPECT_EQ(map.tileWidth, 32);
  EXPECT_EQ(map.color, 0xA0B0C0);
  // The unknown word "foo" leaves the fourth edge at its default, open; the three before it are
  // still taken.
  EXPECT_EQ((std::vector<std::int32_t>{map.edges[0], map.edges[1], map.edges[2], map.edges[3]}),
            (std::vector<std::int32_t>{kTileEdgeOpen, kTileEdgeWall, kTileEdgeKill, kTileEdgeOpen}));
  EXPECT_EQ(map.name, "my // map");
  EXPECT_EQ(map.comments, (std::vector<std::string>{"first", "second"}));
  ASSERT_EQ(map.tilesets.size(), 1u);
  const TileMapTileset& tiles = map.tilesets[0];
  EXPECT_EQ(tiles.name, "tileset_1");
  EXPECT_EQ(tiles.gridWidth, 8);
  // "solid 1-3 7" makes two ranges, 1 to 3 and 7 alone, and "oneway 9" on the same line makes the
  // third.
  ASSERT_EQ(tiles.codeRanges.size(), 3u);
  EXPECT_EQ(tiles.codeRanges[0].last, 3);
  EXPECT_EQ(tiles.codeRanges[1].first, 7);
  EXPECT_EQ(tiles.codeRanges[2].code, 2);
  ASSERT_EQ(tiles.anims.size(), 2u);
  EXPECT_EQ(tiles.anims[0].frames, (std::vector<std::int32_t>{6, 7}));
  EXPECT_FLOAT_EQ(tiles.anims[0].fps, 8.0f);
  EXPECT_FLOAT_EQ(tiles.anims[1].fps, 2.5f);
  EXPECT_EQ(tiles.filter, 0);
  EXPECT_EQ(tiles.spacing, 0);
  ASSERT_EQ(map.layers.size(), 2u);
  // Everything between the word "layer" and the bracket is the name, blanks included, and the
  // stray "x" after the bracket is only reported.
  EXPECT_EQ(map.layers[0].name, "ground floor");
  EXPECT_FLOAT_EQ(map.layers[0].alpha, 0.5f);
  EXPECT_EQ(map.layers[0].z, 1);
  EXPECT_EQ(map.layers[1].name, "layer_2");
  EXPECT_EQ(read.problems,
            "行 6: edge の値は wall / open / kill です: foo\n"
            "行 8: 知らない行です: bogus 1\n"
            "行 9: size の値が足りません\n"
            "行 10: tile の値が読めません: x\n"
            "行 11: [tileset] に名前がありません（tileset_1 にしました）\n"
            "行 14: anim のコマの番号が読めません\n"
            "行 15: anim の fps が読めません\n"
            "行 17: hazard の番号が読めません\n"
            "行 18: spacing は 0〜1024 です\n"
            "行 19: セクションの行の ] の後ろに余分な字があります\n"
            "行 21: セクションに data の行がありません\n"
            "行 21: セクションが end で閉じていません（[layer]）\n"
            "行 21: [layer] に名前がありません（layer_2 にしました）\n"
            "行 24: data の行の数 0 が size の縦（15）より少ないです\n"
            "行 25: セクションの外の行です（[…] の前か end の後）: stray\n"
            "行 21: 層 layer_2 のタイルの組 nowhere がありません\n");
}

TEST(TileMapReader, ColorsEndLinesAndSkippedSections) {
  // Both prefixes and the bare digits give the same colour, in either case.
  for (const char* color : {"0x1A2b3C", "#1a2b3c", "1A2B3C", "0X1a2B3c"}) {
    EXPECT_EQ(ReadMapText(std::string("tmap 1\nsize 1 1\ncolor ") + color + "\n").map.color, 0x1A2B3C) << color;
  }
  // Seven digits are refused rather than cut to six, and the colour stays 0.
  const MapRead seven = ReadMapText("tmap 1\nsize 1 1\ncolor 1234567\n");
  EXPECT_EQ(seven.map.color, 0);
  EXPECT_NE(seven.problems.find("行 3: color の値が読めません（0xRRGGBB）: 1234567\n"), std::string::npos);

  // A ninth layer is skipped up to its end; an unclosed quote refuses the
  // line; a last line ending with LF puts end-of-text problems one further.
  std::string text = "tmap 1\nsize 1 1\n[tileset t]\n";
  for (int i = 0; i < 9; ++i) text += "[layer l" + std::to_string(i) + "]\ntileset t\ndata csv\n" + std::to_string(i + 1) + "\nend\n";
  text += "[objects]\nitem \"open 1 1\n";
  const MapRead read = ReadMapText(text);
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.map.layers.size(), 8u);
  EXPECT_EQ(read.map.layers[7].cells, (std::vector<std::uint32_t>{8}));
  EXPECT_TRUE(read.map.objects.empty());
  EXPECT_EQ(read.problems,
            "行 44: タイルの層は 8 つまでです（このセクションは読みません）\n"
            "行 50: \" が閉じていません（この物は読みません）\n"
            "行 51: セクションが end で閉じていません（[objects]）\n");

  // The first collision section stands and the second is skipped whole, so the cell is 1. The last
  // line ends without LF and still closes its section.
  const MapRead twice = ReadMapText("tmap 1\nsize 1 1\n[collision]\ndata csv\n1\nend\n[collision]\ndata csv\n2\nend\n[what x]\nend");
  EXPECT_EQ(twice.map.collision, (std::vector<std::uint8_t>{1}));
  EXPECT_NE(twice.problems.find("行 7: [collision] が 2 つあります（後の物は読みません）\n"), std::string::npos);
  EXPECT_NE(twice.problems.find("行 11: 知らないセクションです（読みません）: [what x]\n"), std::string::npos);
}

TEST(TileMapReader, DataRows) {
  const std::string layer_head = "tmap 1\nsize 4 1\n[tileset t]\n[layer l]\ntileset t\ndata csv\n";
  const std::string collision_head = layer_head + "0,0,0,0\nend\n[collision]\n";
  constexpr std::uint32_t H = kTileFlipH;
  constexpr std::uint32_t V = kTileFlipV;
  struct Case {
    std::string head;
    std::string row;
    std::vector<std::uint32_t> cells;
    std::string problem;  // without the line
  };
  const std::string unreadable = "data csv の行に読めない値があります\n";
  // A short row is filled with 0 and a long one is cut. From the first value that cannot be read
  // the rest of the row stays 0: "1,,2,3" gives 1, 0, 0, 0, and a comma at the end leaves an empty
  // value that is reported. "end // done" does not close the block but is read as a row. A
  // collision cell takes no flips and nothing above 255; 15 has no meaning there but is kept and
  // reported. In a chars row "//" is two cells, not a comment.
  const Case cases[] = {
      {layer_head, "1,2,3", {1, 2, 3, 0}, "data csv の数の個数 3 が size の横（4）と違います\n"},
      {layer_head, "1,2,3,4,5", {1, 2, 3, 4}, "data csv の数の個数 5 が size の横（4）と違います\n"},
      {layer_head, "1,,2,3", {1, 0, 0, 0}, unreadable},
      {layer_head, "1,2,", {1, 2, 0, 0}, unreadable},
      {layer_head, "12H, 5v ,7hv,\t65535", {12 | H, 5 | V, 7 | H | V, 65535}, ""},
      {layer_head, "1,12hh,1,1", {1, 0, 0, 0}, unreadable},
      {layer_head, "-1,1,1,1", {0, 0, 0, 0}, unreadable},
      {layer_head, "65536,1,1,1", {0, 0, 0, 0}, unreadable},
      {layer_head, "end // done", {0, 0, 0, 0}, unreadable},
      {collision_head + "data csv\n", "1,300,1,1", {1, 0, 0, 0}, unreadable},
      {collision_head + "data csv\n", "1,15,0,2H", {1, 15, 0, 0},
       unreadable + "行 11: 当たりの層に決まっていない番号があります（読み書きでは残します）\n"},
      {collision_head + "data chars\n", "#..X", {1, 0, 0, 6}, ""},
      {collision_head + "data chars\n", "#..x", {1, 0, 0, 0}, "data chars に知らない字があります（空にしました）\n"},
      {collision_head + "data chars\n", "//..", {8, 8, 0, 0}, ""},
      {collision_head + "data chars\n", "Ta\\9z", {4, 10, 9, 29},
       "data chars の行の長さ 5 が size の横（4）と違います\n"},
  };
  for (const Case& c : cases) {
    const MapRead read = ReadMapText(c.head + c.row + "\nend\n");
    ASSERT_TRUE(read.ok) << c.row;
    std::vector<std::uint32_t> cells;
    const bool collision = c.head != layer_head;
    // Index -1 reads the collision grid, which has no layer index of its own.
    for (std::int32_t x = 0; x < 4; ++x) cells.push_back(read.map.CellAt(collision ? -1 : 0, x, 0));
    EXPECT_EQ(cells, c.cells) << c.row;
    const std::string line = collision ? "行 11: " : "行 7: ";
    EXPECT_EQ(read.problems, c.problem.empty() ? "" : line + c.problem) << c.row;
  }

  // Rows past the height are reported once; too few when the block closes;
  // a refused format counts rows and stores none; "#" is a chars row.
  const MapRead rows = ReadMapText(
      "tmap 1\nsize 2 2\n[tileset t]\n[layer a]\ntileset t\ndata csv\n1,1\n// skipped\n2,2\n3,3\n4,4\nend\n"
      "[layer b]\ntileset t\ndata csv\n5,5\n[layer c]\ntileset t\ndata chars\n1,1\n1,1\n1,1\nend\n"
      "[collision]\ndata chars\n// note\n#.\n");
  ASSERT_TRUE(rows.ok);
  EXPECT_EQ(rows.map.layers[0].cells, (std::vector<std::uint32_t>{1, 1, 2, 2}));
  EXPECT_EQ(rows.map.layers[1].cells, (std::vector<std::uint32_t>{5, 5, 0, 0}));
  EXPECT_EQ(rows.map.layers[2].cells, (std::vector<std::uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(rows.map.collision, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(rows.problems,
            "行 10: data の行が size の縦（2）より多くあります\n"
            "行 17: data の行の数 1 が size の縦（2）より少ないです\n"
            "行 17: セクションが end で閉じていません（[layer]）\n"
            "行 19: タイルの層の data は csv だけです\n"
            "行 22: data の行が size の縦（2）より多くあります\n"
            "行 28: data の行の数 1 が size の縦（2）より少ないです\n"
            "行 28: セクションが end で閉じていません（[collision]）\n");
}

TEST(TileMapReader, ObjectLinesAndNames) {
  // A quoted "12" is a name, where a bare number would be read as the x position. "enemy x y" has
  // no readable position and is dropped, while the two doors without a size are only reported and
  // stay.
  const MapRead read = ReadMapText(
      "tmap 1\nsize 4 4\n[tileset t]\n[layer l]\ntileset t\ndata csv\n1,1,1,1\n1,1,1,1\n1,1,1,1\n1,1,1,1\nend\n"
      "// before\n[objects]\n"
      "enemy 10 20\n"
      "enemy boss 10 20 hp=5 say=\"ha ha\" hp=6 bad =x\n"
      "enemy \"12\" 1 2\n"
      "door 0 0\n"
      "camera_zone 0 0 320 240 to=a=b\n"
      "Door 0 0\n"
      "enemy enemy_1 5 5\n"
      "enemy x y\n"
      "item boss 3 3\n"
      "end\n");
  ASSERT_TRUE(read.ok) << read.problems;
  std::vector<std::string> names;
  for (const MapObject2D& object : read.map.objects) names.push_back(object.name);
  EXPECT_EQ(names, (std::vector<std::string>{"enemy_2", "boss", "12", "door_1", "camera_zone_1", "Door_1", "enemy_1",
                                             "boss"}));
  const MapObject2D& boss = read.map.objects[1];
  EXPECT_TRUE(boss.named);
  EXPECT_EQ(boss.kindId, 3);
  // The second hp replaces the value but keeps the place of the first, ahead of say. An entry
  // without "=" or without a key is left out.
  EXPECT_EQ(boss.properties,
            (std::vector<std::pair<std::string, std::string>>{{"hp", "6"}, {"say", "ha ha"}}));
  EXPECT_FALSE(read.map.objects[0].named);
  EXPECT_FLOAT_EQ(read.map.objects[0].y, 20.0f);
  EXPECT_TRUE(read.map.objects[4].hasSize);
  EXPECT_FLOAT_EQ(read.map.objects[4].h, 240.0f);
  // Only the first "=" divides key and value; the later ones belong to the value.
  EXPECT_EQ(read.map.objects[4].properties[0].second, "a=b");
  EXPECT_EQ(read.map.objects[5].kindId, 7);
  EXPECT_EQ(read.map.objectComments, (std::vector<std::string>{"before"}));
  EXPECT_EQ(read.problems,
            "行 15: 設定 hp が 2 つあります（後の値にしました）\n"
            "行 15: 設定は key=値 の形です（飛ばしました）: bad\n"
            "行 15: 設定は key=値 の形です（飛ばしました）: =x\n"
            "行 17: 四角の物（door）に w h がありません\n"
            "行 19: 四角の物（Door）に w h がありません\n"
            "行 21: 物の x y が読めません（この物は読みません）: enemy x y\n"
            "行 22: 物の名前が重なっています: boss\n");

  // An object with a name of its own still uses up a number: boss is the first enemy, so the next
  // two are enemy_2 and enemy_3, although enemy_1 is free.
  const MapRead counted = ReadMapText("tmap 1\nsize 1 1\n[objects]\nenemy boss 1 1\nenemy 1 1\nenemy 1 1\nend\n");
  EXPECT_EQ(counted.map.objects[1].name, "enemy_2");
  EXPECT_EQ(counted.map.objects[2].name, "enemy_3");

  // Deploy points: written without a name they get names of their own; the
  // empty name written in quotes is a name, so two of them are repeated.
  const MapRead deploys = ReadMapText(
      "tmap 1\nsize 1 1\n[objects]\ndeploy 16 48 order=\"1\"\ndeploy 16 64 order=\"2\"\n"
      "deploy \"\" 16 80\ndeploy \"\" 16 96\nend\n");
  ASSERT_EQ(deploys.map.objects.size(), 4u);
  EXPECT_EQ(deploys.map.objects[0].name, "deploy_1");
  EXPECT_EQ(deploys.map.objects[1].name, "deploy_2");
  EXPECT_EQ(deploys.map.objects[1].properties[0].second, "2");
  EXPECT_EQ(deploys.map.objects[2].name, "");
  EXPECT_NE(deploys.problems.find("行 7: 物の名前が重なっています: \n"), std::string::npos) << deploys.problems;
  EXPECT_EQ(deploys.problems.find("行 4:"), std::string::npos);
  EXPECT_EQ(deploys.problems.find("行 5:"), std::string::npos);
  EXPECT_EQ(deploys.problems.find("行 6:"), std::string::npos);

  std::string many = "tmap 1\nsize 1 1\n[objects]\n";
  for (int i = 0; i < 2050; ++i) many += "item 1 1\n";
  const MapRead full = ReadMapText(many + "end\n");
  EXPECT_EQ(full.map.objects.size(), 2048u);
  EXPECT_EQ(full.map.objects.back().name, "item_2048");
  EXPECT_NE(full.problems.find("行 2052: 物は 2048 までです（後の物は読みません）\n"), std::string::npos);
  EXPECT_EQ(full.problems.find("行 2053:"), std::string::npos);
}

TEST(TileMapReader, CommentsGoToTheirSections) {
  // A comment right before a section's opening line belongs to that section, as "tiles" and "after
  // end" do, while "map" is followed by a key and stays with the map. Comments inside a data
  // block, or after the first object, are not kept. One blank after the mark is removed, so of two
  // blanks one stays.
  const MapRead read = ReadMapText(
      "tmap 1\n// map\nsize 1 1\n# tiles\n[tileset t]\n//  two spaces\nimage a.png\n"
      "[layer l]\n// layer\ntileset t\ndata csv\n// in the block\n1\n// before end\nend\n// after end\n"
      "[collision]\n#hit\ndata csv\n0\nend\n[objects]\n// first\nitem 1 1\n// later\nitem 2 2\nend\n");
  ASSERT_TRUE(read.ok) << read.problems;
  EXPECT_EQ(read.map.comments, (std::vector<std::string>{"map"}));
  EXPECT_EQ(read.map.tilesets[0].comments, (std::vector<std::string>{"tiles", " two spaces"}));
  EXPECT_EQ(read.map.layers[0].comments, (std::vector<std::string>{"layer"}));
  EXPECT_EQ(read.map.collisionComments, (std::vector<std::string>{"after end", "hit"}));
  EXPECT_EQ(read.map.objectComments, (std::vector<std::string>{"first"}));
  EXPECT_EQ(read.problems, "");
}

TEST(TileMapReader, FormatsProblems) {
  EXPECT_EQ(FormatTileMapProblems({}), "");
  EXPECT_EQ(FormatTileMapProblems({{3, "a", false}, {0, "b", true}}), "行 3: a\nb\n");
}

TEST(TileMapReader, WrittenMapReadsBack) {
  const TileMap2D sample = testing::MakeSampleTileMap();
  // Writer and reader must agree on the format: what the writer puts out has to come back without
  // a single problem. A field added to one and not the other shows up here if the sample uses it.
  const MapRead read = ReadMapText(testing::WriteTileMapText(sample));
  ASSERT_TRUE(read.ok) << read.problems;
  EXPECT_EQ(read.problems, "");
  const TileMap2D& map = read.map;
  EXPECT_EQ(map.name, sample.name);
  EXPECT_EQ(map.color, sample.color);
  EXPECT_EQ(map.edges[3], kTileEdgeKill);
  EXPECT_EQ(map.comments, sample.comments);
  // The sizes are asserted before the loops index both maps, so a lost layer or object ends the
  // test instead of reading past the end.
  ASSERT_EQ(map.layers.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(map.layers[i].name, sample.layers[i].name);
    EXPECT_EQ(map.layers[i].cells, sample.layers[i].cells);
    // Numbers with a fraction pass through text, so they are compared with a tolerance; names,
    // cells and properties must match exactly.
    EXPECT_FLOAT_EQ(map.layers[i].parallaxX, sample.layers[i].parallaxX);
    EXPECT_FLOAT_EQ(map.layers[i].alpha, sample.layers[i].alpha);
  }
  EXPECT_EQ(map.collision, sample.collision);
  ASSERT_EQ(map.tilesets.size(), 2u);
  EXPECT_EQ(map.tilesets[1].gridHeight, 32);
  EXPECT_EQ(map.tilesets[1].margin, 2);
  EXPECT_EQ(map.tilesets[0].anims[0].frames, sample.tilesets[0].anims[0].frames);
  EXPECT_FLOAT_EQ(map.backgrounds[0].parallaxY, 0.5f);
  EXPECT_EQ(map.backgrounds[0].repeat, 2);
  ASSERT_EQ(map.objects.size(), sample.objects.size());
  for (std::size_t i = 0; i < map.objects.size(); ++i) {
    EXPECT_EQ(map.objects[i].name, sample.objects[i].name);
    EXPECT_EQ(map.objects[i].properties, sample.objects[i].properties);
    EXPECT_FLOAT_EQ(map.objects[i].x, sample.objects[i].x);
    EXPECT_EQ(map.objects[i].hasSize, sample.objects[i].hasSize);
  }
}

// The sample game's map is the writer's sample as it is now (the file is
// committed; torvex_sample_map_writer writes it anew).
TEST(TileMapReader, TheSampleGamesMapIsTheWritersSample) {
  // Opened as binary because the comparison is byte for byte: line ends translated on reading
  // would hide a difference or make one up.
  std::ifstream in(TORVEX_SAMPLE_MAP_FILE, std::ios::binary);
  ASSERT_TRUE(in) << TORVEX_SAMPLE_MAP_FILE;
  const std::string committed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(committed, testing::WriteTileMapText(testing::MakeSampleTileMap()));
}

// What a reading keeps of a text is bounded whatever the text holds: the
// comment lines a map keeps, the warnings (the rest counted in one line),
// the length of a line split into words, and the part of the input a
// problem quotes; a megabyte of comment lines keeps less than a quarter of
// it (each line used to be kept, some 16 times its bytes).
TEST(TileMapReader, WhatAReadingKeepsIsBounded) {
  const std::string head = "tmap 1\nsize 1 1\n";
  const std::string tail = "[tileset t]\nimage a.png\n[layer l]\ntileset t\ndata csv\n1\nend\n";
  std::string comments;
  for (std::size_t i = 0; i < kMaxTileMapComments + 10; ++i) comments += "# c\n";
  MapRead read = ReadMapText(head + comments + tail);
  ASSERT_TRUE(read.ok) << read.problems;
  EXPECT_EQ(read.map.comments.size() + read.map.tilesets[0].comments.size(), kMaxTileMapComments);
  EXPECT_EQ(read.problems, "行 4099: 注釈の行が 4096 行を超えたので、ここから後の注釈は残しません\n");

  std::string unknown;
  for (int i = 0; i < 300; ++i) unknown += "zz\n";
  read = ReadMapText(head + unknown + tail);
  ASSERT_TRUE(read.ok) << read.problems;
  EXPECT_EQ(std::count(read.problems.begin(), read.problems.end(), '\n'), 201);
  EXPECT_TRUE(read.problems.starts_with("行 3: 知らない行です: zz\n")) << read.problems;
  EXPECT_TRUE(read.problems.ends_with("行 202: 知らない行です: zz\nほかに 100 件の知らせがあります（200 件より後は省きました）\n"));
  // Before a fatal problem, which stays the last one.
  std::vector<TileMapProblem> problems;
  TileMap2D map;
  // The text has no size line, so the section after the unknown lines ends the reading. The list
  // then holds 200 warnings, the summary at index 200 and the fatal problem: 202 in all.
  EXPECT_FALSE(ReadTileMap("tmap 1\n" + unknown + "[layer l]\n", map, problems));
  ASSERT_EQ(problems.size(), 202u);
  EXPECT_EQ(problems[200].text, "ほかに 100 件の知らせがあります（200 件より後は省きました）");
  EXPECT_TRUE(problems.back().fatal);

  // The key and its blank add 6 bytes to the 65536 digits, which gives the 65542 of the message.
  // Such a line is skipped whole, so the colour keeps its default; standing first, it takes the
  // place of the header and the reading fails.
  const std::string long_key = "color " + std::string(kMaxTileMapLineBytes, '1');
  read = ReadMapText(head + long_key + "\n" + tail);
  ASSERT_TRUE(read.ok) << read.problems;
  EXPECT_EQ(read.problems, "行 3: 行が長すぎるので読みません（65542 バイト、65536 バイトまで）\n");
  EXPECT_EQ(read.map.color, TileMap2D().color);
  read = ReadMapText(long_key + "\n" + head + tail);
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.problems, "行 1: 行が長すぎるので読みません（65542 バイト、65536 バイトまで）\n");

  // The list still holds the 202 problems of the failed reading above, and the next check counts
  // exactly one.
  problems.clear();
  ASSERT_TRUE(ReadTileMap(head + std::string(1000, 'x') + "\n" + tail, map, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_LE(problems[0].text.size(), kMaxTileMapProblemBytes);
  EXPECT_TRUE(problems[0].text.starts_with("知らない行です: xxx")) << problems[0].text;
  // The quoted input is cut and closed with an ellipsis, which counts towards the limit in bytes
  // checked above.
  EXPECT_TRUE(problems[0].text.ends_with("x…")) << problems[0].text;

#ifdef TORVEX_HEAP_COUNTED
  std::string many;
  while (many.size() < (1u << 20)) many += "#\n";
  const std::string text = head + many + tail;
  // Taken once the text exists, so its own megabyte is not counted. The map lives in the block
  // below, so what it holds is still in use when the heap is measured again.
  const std::size_t before = testing::HeapInUse();
  {
    TileMap2D kept;
    problems.clear();
    ASSERT_TRUE(ReadTileMap(text, kept, problems));
    EXPECT_LE(testing::HeapInUse() - before, text.size() / 4);
  }
#endif
}

TEST(TileMapReader, HostileTextsGiveProblems) {
  const std::string text = testing::WriteTileMapText(testing::MakeSampleTileMap());
  // Cutting after each byte stops the reader in every state the sample leads it through, inside
  // words, numbers and data blocks. A cut text may still be read; when it is not, the last problem
  // has to be the fatal one.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    TileMap2D map;
    std::vector<TileMapProblem> problems;
    if (!ReadTileMap(std::string_view(text).substr(0, cut), map, problems)) {
      ASSERT_FALSE(problems.empty()) << cut;
      EXPECT_TRUE(problems.back().fatal) << cut;
    }
  }
  // The fixed seed gives the same texts on every run, so a failing round can be repeated.
  std::mt19937 random(171);
  for (int round = 0; round < 3000; ++round) {
    // Every other text starts with a valid header and size; without them nearly all would be
    // refused at once and the sections never reached.
    std::string bytes = round % 2 == 0 ? "tmap 1\nsize 9 9\n" : "";
    const int size = static_cast<int>(random() % 300);
    // Mostly characters the format uses, which makes section lines, rows and flips likelier than
    // random bytes would. The last one is the first byte of a three-byte UTF-8 character, mostly
    // left without the rest.
    const std::string alphabet = "[]\"=,#/-.\n 0123456789HVhvtilesycodnbjmxz\t\r\xE3";
    for (int i = 0; i < size; ++i) {
      bytes += round % 3 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
    }
    TileMap2D map;
    std::vector<TileMapProblem> problems;
    if (!ReadTileMap(bytes, map, problems)) {
      EXPECT_FALSE(problems.empty());
    }
    // Checked after a failed reading as well: whatever layers the map holds must have width times
    // height cells, since that size is what lookups by position count on.
    for (const TileMapLayer& layer : map.layers) {
      EXPECT_EQ(static_cast<std::int64_t>(layer.cells.size()), map.CellCount());
    }
    EXPECT_LE(map.layers.size(), 8u);
  }
}

}  // namespace
}  // namespace torvex
