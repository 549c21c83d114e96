// A 2D platform for tests and benchmarks that only hands out pictures and
// text files from maps (pictures as RGBA rows); everything else of the
// engine is absent.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/game2d/input/frame_driver.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/render/sprite_batch_2d.h"

namespace torvex::testing {

// Serves pictures and text from two maps that a test fills beforehand, and answers the rest with
// null objects, false, neutral values or calls without effect. Code that runs on it therefore has
// to cope without a sprite batch, a frame driver or sound.
class PicturePlatformStub : public game2d::IGame2DPlatform {
 public:
  struct Picture {
    std::int32_t width = 0, height = 0;
    // Four bytes a pixel, so 2 by 2 pixels need 16 bytes. LoadImageFile hands the rows on as they
    // are, so the length has to fit width and height.
    std::vector<std::uint8_t> rgba;
  };
  std::map<std::string, Picture> pictures;
  std::map<std::string, std::string> files;

  std::unique_ptr<vk2d::ISpriteBatch2D> CreateSpriteBatch() override { return nullptr; }
  void DestroySpriteBatch(std::unique_ptr<vk2d::ISpriteBatch2D>) override {}
  std::unique_ptr<IGame2DFrameDriver> CreateFrameDriver() override { return nullptr; }
  bool LoadImageFile(const std::string& name, std::vector<std::uint8_t>* pixels, std::int32_t* width,
                     std::int32_t* height) override {
    const auto it = pictures.find(name);
    // An unknown name returns before any output is written, so the caller's pixels and sizes stay
    // as they were. A known picture is copied and can be loaded again.
    if (it == pictures.end()) return false;
    *pixels = it->second.rgba;
    *width = it->second.width;
    *height = it->second.height;
    return true;
  }
  bool ReadTextFile(const std::string& name, std::string* text) override {
    const auto it = files.find(name);
    // A file that is present but empty is a success with empty text, not a miss.
    if (it == files.end()) return false;
    *text = it->second;
    return true;
  }
  bool RasterizeText(const std::string&, std::int32_t, std::vector<std::uint8_t>*, std::int32_t*,
                     std::int32_t*) override {
    return false;
  }
  game2d::IGame2DSePlayer* SePlayer() override { return nullptr; }
  bool AttachLayer(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return false; }
  void DetachLayer(std::int32_t) override {}
  void RefreshLayer(std::int32_t) override {}
  void SystemUiOff() override {}
  void SystemUiOn() override {}
  std::int32_t ShowScreen(const std::string&) override { return 0; }
  bool PlayBgm(const std::string&, std::int32_t) override { return false; }
  void StopBgm(std::int32_t) override {}
  std::string CurrentBgm() override { return {}; }
  std::int32_t BgmPosition() override { return -1; }
  void SetBgmVolume(std::int32_t, std::int32_t) override {}
  // The key is ignored, so the texts a test sees do not depend on a language table.
  std::string Localize(const std::string&, const std::string& fallback) override { return fallback; }
  std::string Language() override { return "ja"; }
  bool PlayMusic(const std::string&, bool) override { return false; }
  bool PauseMusic() override { return false; }
  bool ResumeMusic() override { return false; }
  bool SeekMusic(std::int32_t) override { return false; }
  bool MusicStatus(game2d::Game2DMusicStatus*) override { return false; }
  void EndMusic() override {}
};

}  // namespace torvex::testing
