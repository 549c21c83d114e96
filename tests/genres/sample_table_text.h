// The sample game's tables as the 2D host's data source gives them to the
// genre hosts: "table/<name>" reads <name>.txt of the sample's table folder;
// and services of the 2D host that offer those tables and nothing else.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/game2d/host/game2d_host.h"

namespace torvex::testing {

inline bool ReadSampleTableText(const std::string& name, std::string* text) {
  text->clear();
  const std::string prefix = "table/";
  if (!name.starts_with(prefix)) return false;
  std::ifstream in(std::string(TORVEX_SAMPLE_TABLE_DIR) + "/" + name.substr(prefix.size()) + ".txt",
                   std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  *text = bytes.str();
  return true;
}

/// The sample's tables as the data text (each name asked is kept); no
/// sheets, images, sprites or configuration.
class SampleTableServices : public IGame2DRpgServices {
 public:
  bool ReadDataText(const std::string& name, std::string& text) override {
    asked.push_back(name);
    return ReadSampleTableText(name, &text);
  }
  std::uint32_t SheetTexture(std::int32_t) override { return 0; }
  std::int32_t SheetGeneration() override { return 0; }
  float ShakeScale() override { return 1; }
  std::uint32_t WhiteTexture(float*) override { return 0; }
  std::int32_t TextureGeneration() override { return 0; }
  bool ReadConfigInt(const std::string&, std::int32_t&) override { return false; }
  std::int32_t LoadMapImage(const std::string&, bool, std::int32_t*, std::int32_t*) override { return -1; }
  std::int32_t FindSheetFrame(const std::string&) override { return 0; }
  bool ResolveSprite(std::int32_t, double, float, float, float, float, vk2d::SpriteInstance2D*,
                     std::uint32_t*) override {
    return false;
  }

  std::vector<std::string> asked;
};

}  // namespace torvex::testing
