// Host services of the RPG host tests: data files in memory over the
// sample tables, recorded reads, BGM, sounds, field requests and map
// images, a configuration map, sheet sprites by id and the draw services of
// a keeping batch.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/worlds/world_request.h"
#include "runtime/render/sprite_batch_2d.h"
#include "tests/game2d/draw_services_fake.h"
#include "tests/genres/sample_table_text.h"

namespace torvex::game2d::rpghost_test {

class FakeRpgServices final : public IGame2DRpgServices {
 public:
  bool ReadDataText(const std::string& name, std::string& text) override {
    text.clear();
    asked.push_back(name);
    if (const auto it = files.find(name); it != files.end()) {
      text = it->second;
      return true;
    }
    return sampleTables && ::torvex::testing::ReadSampleTableText(name, &text);
  }
  /// A loaded map image's texture: its number + 100.
  std::uint32_t SheetTexture(std::int32_t image) override {
    return image > 0 ? static_cast<std::uint32_t>(image) + 100 : 0;
  }
  std::int32_t SheetGeneration() override { return sheetGeneration; }
  float ShakeScale() override { return 1; }
  std::uint32_t WhiteTexture(float* rect) override { return draw.WhiteTexture(rect); }
  std::int32_t TextureGeneration() override { return textureGeneration; }
  bool ReadConfigInt(const std::string& key, std::int32_t& value) override {
    const auto it = config.find(key);
    if (it == config.end()) return false;
    value = it->second;
    return true;
  }
  std::int32_t LoadMapImage(const std::string& path, bool, std::int32_t* width, std::int32_t* height) override {
    images.push_back(path);
    if (path == "missing.png") return -1;
    *width = 64;
    *height = 32;
    return static_cast<std::int32_t>(images.size());
  }
  /// A name of `frames`, else 0; each look-up is counted.
  std::int32_t FindSheetFrame(const std::string& name) override {
    ++frameLookups;
    const auto it = frames.find(name);
    return it != frames.end() ? it->second : 0;
  }
  /// Image ids 1..99 are 16 x 24 frames standing on their feet (pivot y 1)
  /// with the texture id + 10; others do not resolve.
  bool ResolveSprite(std::int32_t id, double, float x, float y, float, float, vk2d::SpriteInstance2D* instance,
                     std::uint32_t* texture) override {
    if (id < 1 || id > 99) return false;
    *instance = vk2d::SpriteInstance2D{};
    instance->x = x, instance->y = y, instance->w = 16, instance->h = 24, instance->pivotY = 1;
    *texture = static_cast<std::uint32_t>(id) + 10;
    return true;
  }
  IRpgDrawServices* UiDrawServices() override { return &draw; }
  bool PlayBgm(const std::string& name, std::int32_t fade_ms) override {
    bgm.push_back(name + "@" + std::to_string(fade_ms));
    playing = name;
    return true;
  }
  void StopBgm(std::int32_t fade_ms) override {
    bgm.push_back("stop@" + std::to_string(fade_ms));
    playing.clear();
  }
  std::string CurrentBgm() override { return playing; }
  void PlaySe(const std::string& name) override { sounds.push_back(name); }
  void RunFieldRequest(const WorldRequest2D& request) override { requests.push_back(request); }

  bool sampleTables = true;
  std::map<std::string, std::string> files;
  std::map<std::string, std::int32_t> config;
  std::map<std::string, std::int32_t> frames;
  std::int32_t sheetGeneration = 0, textureGeneration = 0;
  std::int32_t frameLookups = 0;
  std::vector<std::string> asked, images, bgm, sounds;
  std::string playing;  ///< the BGM playing now
  std::vector<WorldRequest2D> requests;
  testing_fakes::FakeDrawServices draw;
};

}  // namespace torvex::game2d::rpghost_test
