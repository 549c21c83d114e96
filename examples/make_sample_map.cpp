// Writes the sample game's tile map (script/game2d/map/sample_room.txt in
// the repository) from the test writer's sample map, into the file given as
// the only argument. Build the target torvex_sample_map_writer and run it
// again after changing the map; the file is committed, and a test checks it
// is what the writer makes.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/tile_map_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <map file>\n", argv[0]);
    return 2;
  }
  const std::string text = torvex::testing::WriteTileMapText(torvex::testing::MakeSampleTileMap());
  std::ofstream out(argv[1], std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
