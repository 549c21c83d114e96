// A render core stand-in for composition tests: records the sprite list it
// is handed and hands out texture ids without a GPU.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/render/frame_composition.h"

namespace torvex::testing {

class RecordingFrameTarget final : public ComposedFrameTarget {
 public:
  std::uint32_t GetDeviceGeneration() const override { return deviceGeneration; }
  std::uint32_t GetTextureGeneration() const override { return textureGeneration; }
  int GetScaleMode() const override { return scaleMode; }
  void SetSystemUiSprites(const SystemUiSprite* records, std::size_t count) override {
    sprites.assign(records, records + count);
    ++handOvers;
  }
  void ClearSystemUiSprites() override {
    sprites.clear();
    ++clears;
  }
  void SetSystemUiVisible(bool on) override { visible = on; }
  /// Answers "not settled" while unsettledAnswers counts down.
  bool IsFrameSettled() override {
    if (unsettledAnswers <= 0) return true;
    --unsettledAnswers;
    return false;
  }
  void ClearTransitionLayer() override {
    ++transitionClears;
    transition = {};
    transitionMask = 0;
  }
  void SetTransitionMask(int texture, bool invert) override {
    transitionMask = texture;
    if (texture == 0) return;
    transitionMaskInvert = invert;
    transitionMasks.push_back(texture);
  }
  void SetTransitionLayer(int texture, int rule, float progress, float vague) override {
    transition = {texture, rule, progress, vague};
    ++transitionSets;
  }
  int SnapshotFrameToTexture() override {
    if (failSnapshots) return 0;
    live.insert(++next);
    return next;
  }
  int CreateSystemUiTextureFromBgra32(const std::uint8_t* pixels, int width, int height, int stride) override {
    if (failCreates) return 0;
    live.insert(++next);
    if (keepPixels) {
      std::vector<std::uint32_t>& rows = pixelsOf[next];
      rows.resize(static_cast<std::size_t>(width) * height);
      for (int y = 0; y < height; ++y) {
        std::memcpy(&rows[static_cast<std::size_t>(y) * width], pixels + y * stride, width * 4u);
      }
    }
    return next;
  }
  void ReleaseTexture(int id) override {
    live.erase(id);
    released.push_back(id);
  }
  bool UpdateTexturePixels(int id, const std::uint8_t* pixels, int, int, int) override {
    ++updates;
    lastPixels = pixels;
    return live.count(id) != 0;
  }
  int UpdateTexturePixelsInSlot(int slot, int id, const std::uint8_t* pixels, int width, int height,
                                int stride) override {
    lastSlot = slot;
    if (busyUploads > 0) {
      --busyUploads;
      return 1;
    }
    return UpdateTexturePixels(id, pixels, width, height, stride) ? 0 : 2;
  }
  bool SetOverlayPixelsBgra32(const std::uint8_t* pixels, int width, int height, int stride) override {
    overlayPixels.assign(pixels, pixels + static_cast<std::size_t>(stride) * height);
    overlayWidth = width;
    overlayHeight = height;
    return true;
  }
  void SetOverlayWithSystemUi(bool on) override { overlayWithSystemUi = on; }
  void SetOverlayTiming(int delay_ms, int fade_in_ms, int hold_ms, int fade_out_ms) override {
    overlayTiming = {delay_ms, fade_in_ms, hold_ms, fade_out_ms};
  }
  void BeginCover() override { covers.push_back("all:" + std::to_string(sprites.size())); }
  void BeginCoverMatching(int x, int y, int width, int height) override {
    covers.push_back("rect:" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "x" +
                     std::to_string(height));
  }
  void StartCoverFade() override { covers.push_back("fade:" + std::to_string(sprites.size())); }

  /// The sprites that draw a texture (filter commands left out).
  std::vector<SystemUiSprite> Drawn() const {
    std::vector<SystemUiSprite> out;
    for (const SystemUiSprite& s : sprites) {
      if (s.command == 0) out.push_back(s);
    }
    return out;
  }

  std::uint32_t deviceGeneration = 0, textureGeneration = 0;
  int scaleMode = 0;
  std::vector<SystemUiSprite> sprites;
  int updates = 0;
  int busyUploads = 0;  ///< the next slot uploads that answer "busy"
  int lastSlot = -1;
  std::vector<int> released;  ///< every ReleaseTexture call, in order
  const std::uint8_t* lastPixels = nullptr;
  int handOvers = 0, clears = 0, transitionClears = 0;
  int unsettledAnswers = 0;
  bool visible = false;
  bool failCreates = false;
  /// With keepPixels, the BGRA pixels of each texture made, rows packed.
  bool keepPixels = false;
  std::map<int, std::vector<std::uint32_t>> pixelsOf;
  bool failSnapshots = false;
  struct TransitionLayerState {
    int texture = 0, rule = 0;
    float progress = 0, vague = 0;
  };
  TransitionLayerState transition;
  int transitionSets = 0;
  int transitionMask = 0;  ///< the movie frame masking the snapshot; 0 none
  bool transitionMaskInvert = false;  ///< of the last mask set
  std::vector<int> transitionMasks;  ///< every mask set, in order
  std::set<int> live;
  int next = 1000;
  std::vector<std::uint8_t> overlayPixels;  ///< empty until an overlay is set
  int overlayWidth = 0, overlayHeight = 0;
  bool overlayWithSystemUi = false;
  std::vector<int> overlayTiming;  ///< delay, fade-in, hold, fade-out
  std::vector<std::string> covers;  ///< "all:<shown>", "rect:x,y,wxh", "fade:<shown>" in call order
};

}  // namespace torvex::testing
