/*
 * Turns a map held in memory into its text form, and builds a sample map to feed that writer.
 * WriteTileMapText appends to one string from top to bottom, while small helpers turn floats,
 * codes and edges into words. Empty names and scripts, and a missing collision or object section,
 * are left out; filter, z, edge and repeat values outside the known ones fall back to a fixed
 * word. MakeSampleTileMap fills its map by hand, with values that reach many of the writer's
 * branches.
 */
#include "tools/tile_map_writer.h"

#include <charconv>
#include <cstdio>

namespace torvex::testing {
namespace {

// to_chars gives the shortest text that reads back as the same float and ignores the locale, so
// 2.0f becomes "2" and 0.25f "0.25". It writes no terminating zero; result.ptr marks the end.
std::string Real(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Code 0 and codes above 13 have no word and give null, which a caller must test before it builds
// a string from the result.
const char* CodeWord(std::uint8_t code) {
  static const char* const kWords[] = {nullptr,    "solid",    "oneway",   "ladder",   "laddertop",
                                       "hazard",   "kill",     "counter",  "slope45r", "slope45l",
                                       "slope22a", "slope22b", "slope22c", "slope22d"};
  return code >= 1 && code <= 13 ? kWords[code] : nullptr;
}

// Codes 0 to 13 index the table, so 3 is 'H' and 8 is '/'; 20 to 29 become the digits '0' to '9'.
// A result of 0 means that the code has no character, as for 14 to 19.
char CodeChar(std::uint8_t code) {
  static const char kChars[] = ".#-HT^X=/\\abcd";
  if (code <= 13) return kChars[code];
  if (code >= 20 && code <= 29) return static_cast<char>('0' + (code - 20));
  return 0;
}

const char* EdgeWord(std::int32_t edge) {
  return edge == kTileEdgeOpen ? "open" : edge == kTileEdgeKill ? "kill" : "wall";
}

}  // namespace

std::string WriteTileMapText(const TileMap2D& map) {
  std::string out = "tmap 1\n";
  for (const std::string& comment : map.comments) out += "// " + comment + "\n";
  if (!map.name.empty()) out += "name " + Quoted(map.name) + "\n";
  out += "size " + std::to_string(map.width) + " " + std::to_string(map.height) + " tile " +
         std::to_string(map.tileWidth) + " " + std::to_string(map.tileHeight) + "\n";
  char color[16];
  // The mask drops everything above the low 24 bits, so there are six digits at most and the text
  // fits the buffer: "0x203040" is eight characters and the zero.
  std::snprintf(color, sizeof(color), "0x%06X", static_cast<unsigned>(map.color) & 0xFFFFFFu);
  out += std::string("color ") + color + "\n";
  out += std::string("edge ") + EdgeWord(map.edges[0]) + " " + EdgeWord(map.edges[1]) + " " + EdgeWord(map.edges[2]) +
         " " + EdgeWord(map.edges[3]) + "\n";
  if (!map.script.empty()) out += "script " + Quoted(map.script) + "\n";

  for (const TileMapTileset& tileset : map.tilesets) {
    out += "\n[tileset " + tileset.name + "]\n";
    out += "image " + Quoted(tileset.image) + "\n";
    out += "grid " + std::to_string(tileset.gridWidth) + " " + std::to_string(tileset.gridHeight) + "\n";
    out += "spacing " + std::to_string(tileset.spacing) + " margin " + std::to_string(tileset.margin) + "\n";
    out += std::string("filter ") + (tileset.filter == 1 ? "point" : "smooth") + "\n";
    for (const TileCodeRange& range : tileset.codeRanges) {
      // A range whose code has no word is left out whole. The sample's {1, 1, 3} becomes "solid
      // 1-3" and {2, 4, 4} just "oneway 4".
      if (CodeWord(range.code) == nullptr) continue;
      out += std::string(CodeWord(range.code)) + " " + std::to_string(range.first);
      if (range.last != range.first) out += "-" + std::to_string(range.last);
      out += "\n";
    }
    for (const TileAnim& anim : tileset.anims) {
      out += "anim " + std::to_string(anim.tile);
      for (std::int32_t frame : anim.frames) out += " " + std::to_string(frame);
      out += " fps " + Real(anim.fps) + "\n";
    }
  }
  for (const TileMapBackground& background : map.backgrounds) {
    static const char* const kRepeat[] = {"none", "x", "xy"};
    out += "\n[background " + background.name + "]\n";
    out += "image " + Quoted(background.image) + "\n";
    out += "parallax " + Real(background.parallaxX) + " " + Real(background.parallaxY) + "\n";
    out += "offset " + Real(background.offsetX) + " " + Real(background.offsetY) + "\n";
    // A repeat outside 0 to 2 is written as "x", which also keeps the index inside the table.
    out += std::string("repeat ") + kRepeat[background.repeat >= 0 && background.repeat <= 2 ? background.repeat : 1] +
           "\n";
  }
  for (const TileMapLayer& layer : map.layers) {
    out += "\n[layer " + layer.name + "]\n";
    out += "tileset " + Quoted(layer.tileset) + "\n";
    out += std::string("z ") + (layer.z == 1 ? "front" : "back") + "\n";
    out += "parallax " + Real(layer.parallaxX) + " " + Real(layer.parallaxY) + "\n";
    out += "alpha " + Real(layer.alpha) + " visible " + (layer.visible ? "1" : "0") + "\n";
    out += "data csv\n";
    for (std::int32_t y = 0; y < map.height; ++y) {
      for (std::int32_t x = 0; x < map.width; ++x) {
        // CellAt wants the layer's index, taken here as the distance from the first element. That
        // works because the loop variable is a reference into map.layers and not a copy.
        const std::uint32_t cell = map.CellAt(static_cast<std::int32_t>(&layer - map.layers.data()), x, y);
        if (x > 0) out += ",";
        // The flip bits share the value with the tile id, so the id is masked out first: 2 with
        // kTileFlipH gives "2H", and 3 with both flips gives "3HV".
        out += std::to_string(cell & kTileIdMask);
        if ((cell & kTileFlipH) != 0) out += "H";
        if ((cell & kTileFlipV) != 0) out += "V";
      }
      out += "\n";
    }
    out += "end\n";
  }
  if (map.hasCollision) {
    bool chars = true;
    // The form is settled for the whole layer before its header is written. Chars rows have no
    // separators, so a single code without a character, such as 14, moves every cell to csv
    // numbers.
    for (std::uint8_t code : map.collision) chars = chars && CodeChar(code) != 0;
    out += "\n[collision]\n";
    out += chars ? "data chars\n" : "data csv\n";
    for (std::int32_t y = 0; y < map.height; ++y) {
      for (std::int32_t x = 0; x < map.width; ++x) {
        const std::uint8_t code = map.CollisionAt(x, y);
        if (chars) {
          out += CodeChar(code);
        } else {
          if (x > 0) out += ",";
          out += std::to_string(code);
        }
      }
      out += "\n";
    }
    out += "end\n";
  }
  if (!map.objects.empty()) {
    out += "\n[objects]\n";
    for (const MapObject2D& object : map.objects) {
      out += object.kind;
      // An object without the named flag loses its name in the text. The sample's boss has it and
      // gives: enemy "boss" 64.5 40 hp="5" say="ha ha".
      if (object.named) out += " " + Quoted(object.name);
      out += " " + Real(object.x) + " " + Real(object.y);
      if (object.hasSize) out += " " + Real(object.w) + " " + Real(object.h);
      for (const auto& [key, value] : object.properties) out += " " + key + "=" + Quoted(value);
      out += "\n";
    }
    out += "end\n";
  }
  return out;
}

TileMap2D MakeSampleTileMap() {
  TileMap2D map;
  map.name = "sample room";
  map.width = 6;
  map.height = 4;
  map.tileWidth = 16;
  map.tileHeight = 16;
  map.color = 0x203040;
  map.edges[1] = kTileEdgeOpen;
  map.edges[3] = kTileEdgeKill;
  map.comments = {"made by the test writer"};

  TileMapTileset ground;
  ground.name = "ground";
  ground.image = "game2d/tiles/ground.png";
  ground.codeRanges = {{1, 1, 3}, {2, 4, 4}};
  ground.anims = {{5, {5, 6, 7}, 2.0f}};
  TileMapTileset deco;
  deco.name = "deco";
  deco.image = "game2d/tiles/deco.png";
  deco.gridWidth = 16;
  deco.gridHeight = 32;
  deco.spacing = 1;
  deco.margin = 2;
  deco.filter = 0;
  map.tilesets = {ground, deco};

  TileMapBackground sky;
  sky.name = "sky";
  sky.image = "game2d/bg/sky.png";
  sky.parallaxX = 0.25f;
  sky.parallaxY = 0.5f;
  sky.repeat = 2;
  map.backgrounds = {sky};

  map.AddLayer("floor", "ground");
  map.AddLayer("front deco", "deco");
  map.layers[1].z = 1;
  map.layers[1].alpha = 0.5f;
  map.layers[1].parallaxX = 1.25f;
  // Puts tiles 1 2 3 1 2 3 along the bottom row, all inside the "solid 1-3" range; the 5 set next
  // is the tile that ground animates.
  for (std::int32_t x = 0; x < map.width; ++x) map.SetCell(0, x, 3, 1u + static_cast<std::uint32_t>(x % 3));
  map.SetCell(0, 2, 2, 5);
  map.SetCell(0, 4, 2, 2u | kTileFlipH);
  map.SetCell(1, 1, 1, 3u | kTileFlipH | kTileFlipV);

  // The codes set here have the characters '#', 'H', '/' and '0', so none of them forces the
  // collision layer into csv.
  for (std::int32_t x = 0; x < map.width; ++x) map.SetCollision(x, 3, 1);
  map.SetCollision(0, 2, 3);
  map.SetCollision(1, 2, 8);
  map.SetCollision(5, 0, 20);

  MapObject2D start;
  start.kind = "player_start";
  start.kindId = MapObjectKindFromName(start.kind);
  start.name = "player_start_1";
  start.x = 24;
  start.y = 40;
  MapObject2D boss;
  boss.kind = "enemy";
  boss.kindId = MapObjectKindFromName(boss.kind);
  boss.name = "boss";
  boss.named = true;
  boss.x = 64.5f;
  boss.y = 40;
  boss.properties = {{"hp", "5"}, {"say", "ha ha"}};
  MapObject2D door;
  door.kind = "door";
  door.kindId = MapObjectKindFromName(door.kind);
  door.name = "to hall";
  door.named = true;
  door.x = 80;
  door.y = 16;
  door.w = 16;
  door.h = 32;
  door.hasSize = true;
  door.properties = {{"to", "hall"}};
  MapObject2D zone;
  zone.kind = "camera_zone";
  zone.kindId = MapObjectKindFromName(zone.kind);
  zone.name = "camera_zone_1";
  zone.w = 96;
  zone.h = 64;
  zone.hasSize = true;
  MapObject2D coin;
  coin.kind = "item";
  coin.kindId = MapObjectKindFromName(coin.kind);
  coin.name = "item_1";
  coin.x = 48;
  coin.y = 8;
  map.objects = {start, boss, door, zone, coin};
  map.revision = 0;
  return map;
}

}  // namespace torvex::testing
