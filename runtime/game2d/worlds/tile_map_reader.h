// The reader of tile-map texts ("tmap 1"): sections, keys, data rows and
// object lines into a TileMap2D, with the problems written for the map's
// author. Maps come from a map editor outside the runtime: outside input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/game2d/worlds/tile_map.h"

namespace torvex {

struct TileMapProblem {
  std::int32_t line = 0;  ///< 1-based; 0 for the text as a whole
  std::string text;
  bool fatal = false;
};

/// The most warnings one reading appends: the rest are counted in one last
/// warning. Fatal problems are always appended.
inline constexpr std::size_t kMaxTileMapWarnings = 200;
/// The most comment lines a map keeps in all; later ones are read as
/// comments and not kept, which one warning says.
inline constexpr std::size_t kMaxTileMapComments = 4096;
/// The longest line read as the header, a section, keys or an object, in
/// bytes (the rows of a data block are read value by value, at any
/// length): a longer line is left out with a warning.
inline constexpr std::size_t kMaxTileMapLineBytes = 65536;
/// The longest problem text, in bytes: a longer one, which quotes the
/// input, is cut and ends in "…".
inline constexpr std::size_t kMaxTileMapProblemBytes = 240;

/// Clears `map`, reads the text into it and appends the problems in the order
/// found. False after a fatal problem: the map then holds a partial read, so
/// callers read into a map of their own and copy it over on success only.
bool ReadTileMap(std::string_view text, TileMap2D& map, std::vector<TileMapProblem>& problems);

/// The map's name and stage script as the reader takes them from the map
/// keys (empty when not given); false when the text has no "tmap 1" line.
bool ReadTileMapHeader(std::string_view text, std::string& name, std::string& script);

/// The data path of a map name: backslashes become slashes and a name
/// without a folder reads from "game2d/map/"; false for a path the
/// game-path rules refuse (a ".." part, a leading slash).
bool Game2DMapDataPath(std::string_view name, std::string* path);
/// The name a map is known by: the part after the last slash or backslash,
/// without a final ".txt" or ".tsf" in any letter case (a name that is only
/// the ending keeps it).
std::string TileMapBaseName(std::string_view name);

/// "行 N: text\n" per problem with a line, "text\n" for line 0; empty for none.
std::string FormatTileMapProblems(const std::vector<TileMapProblem>& problems);

}  // namespace torvex
