// Tests: the services an RPG host is given, in memory: data files by name
// (else the sample game's tables), recorded reads, BGM and map images, and
// configuration values.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/game2d/host/game2d_host.h"
#include "tests/genres/sample_table_text.h"

namespace torvex::game2d {

// Answers the host's calls from memory, with no disk, graphics or sound. A test fills the two maps
// beforehand and reads the vectors afterwards; the vectors grow in call order and no method clears
// them.
class FakeRpgServices final : public IGame2DRpgServices {
 public:
  bool ReadDataText(const std::string& name, std::string& text) override {
    text.clear();
    // Noted before the lookup, so names that are not found are in the list too.
    asked.push_back(name);
    // An entry here wins over the sample table of that name, so one table can be swapped and the
    // rest kept.
    if (const auto it = files.find(name); it != files.end()) {
      text = it->second;
      return true;
    }
    return sampleTables && testing::ReadSampleTableText(name, &text);
  }
  std::uint32_t SheetTexture(std::int32_t) override { return 0; }
  std::int32_t SheetGeneration() override { return 0; }
  float ShakeScale() override { return 1; }
  std::uint32_t WhiteTexture(float*) override { return 0; }
  std::int32_t TextureGeneration() override { return 0; }
  bool ReadConfigInt(const std::string& key, std::int32_t& value) override {
    const auto it = config.find(key);
    // The caller's value stays as it was when the key is absent.
    if (it == config.end()) return false;
    value = it->second;
    return true;
  }
  std::int32_t LoadMapImage(const std::string& path, bool, std::int32_t* width, std::int32_t* height) override {
    images.push_back(path);
    if (path == "missing.png") return -1;
    *width = 64;
    *height = 32;
    // The id is the number of requests so far, failures included: a.png, missing.png, b.png give
    // 1, -1, 3.
    return static_cast<std::int32_t>(images.size());
  }
  std::int32_t FindSheetFrame(const std::string&) override { return 0; }
  bool ResolveSprite(std::int32_t, double, float, float, float, float, vk2d::SpriteInstance2D*,
                     std::uint32_t*) override {
    return false;
  }
  bool PlayBgm(const std::string& name, std::int32_t fade_ms) override {
    bgm.push_back(name + "@" + std::to_string(fade_ms));
    return true;
  }

  bool sampleTables = true;
  std::map<std::string, std::string> files;
  std::map<std::string, std::int32_t> config;
  std::vector<std::string> asked, images, bgm;
};

}  // namespace torvex::game2d
