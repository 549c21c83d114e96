// A recording draw context for the 2D genre screen tests: 1280 x 720 unless
// set, only the images named in `images`, texts rasterised at a fixed
// 10 x 20 pixels a byte, every draw and sound kept in order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/game2d/ui_input_state.h"

namespace torvex::rpg::testing_screen {

// Stands in for the real drawing: the calls under test fill `draws`, `sounds` and `canvases`, and
// the tests read these fields directly. The lists grow until a test clears them, so a check on one
// step or one Draw should clear them first.
class ScreenRecordingDc final : public IRpgDrawContext {
 public:
  struct Draw {
    char kind = 0;  // 'r' text or canvas rectangle, 'i' image, 'f' fill
    float x = 0, y = 0, width = 0, height = 0;
    std::uint32_t colour = 0;
    std::int32_t layer = 0;
  };
  std::int32_t width = 1280, height = 720;
  std::vector<Draw> draws;
  std::vector<std::string> sounds;
  // Live canvases by id, with their width and height.
  std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> canvases;
  // Ids start at 1 and are not used again after a release, so a stale id stays unknown.
  std::int32_t next_canvas = 1;
  // The transparent comparison lets `find` take a string_view without building a string.
  std::map<std::string, std::int32_t, std::less<>> images;  ///< names ResolveImage knows

  std::int32_t Width() override { return width; }
  std::int32_t Height() override { return height; }
  // Constant, so nothing kept against it appears outdated during a test.
  std::int32_t Generation() override { return 0; }
  // The width counts bytes, not characters: a kana of three UTF-8 bytes is 30 pixels wide. An
  // empty text answers false with width 0 and no pixels.
  bool RasterizeText(std::string_view text, std::int32_t, std::vector<std::uint8_t>* pixels, std::int32_t* w,
                     std::int32_t* h) override {
    *w = 10 * static_cast<std::int32_t>(text.size());
    *h = 20;
    // Four bytes a pixel, all opaque white.
    pixels->assign(static_cast<std::size_t>(*w) * 20 * 4, 0xFF);
    return !text.empty();
  }
  std::int32_t CreateCanvas(std::int32_t w, std::int32_t h) override {
    canvases[next_canvas] = {w, h};
    return next_canvas++;
  }
  // The pixels are dropped; the answer tells whether the id is live.
  bool WriteCanvas(std::int32_t id, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   const std::uint8_t*) override {
    return canvases.count(id) != 0;
  }
  void ReleaseCanvas(std::int32_t id) override { canvases.erase(id); }
  std::int32_t ResolveImage(std::string_view name) override {
    const auto it = images.find(name);
    return it == images.end() ? 0 : it->second;
  }
  void DrawImage(std::int32_t, float x, float y, float w, float h, std::uint32_t colour, std::int32_t layer) override {
    draws.push_back({'i', x, y, w, h, colour, layer});
  }
  // Keeps the target rectangle but not the canvas or source part, so a text is recognised by its
  // size and place.
  void DrawImageRect(std::int32_t, float, float, float, float, float x, float y, float w, float h,
                     std::uint32_t colour, std::int32_t layer) override {
    draws.push_back({'r', x, y, w, h, colour, layer});
  }
  void FillRect(float x, float y, float w, float h, std::uint32_t colour, std::int32_t layer) override {
    draws.push_back({'f', x, y, w, h, colour, layer});
  }
  void PlaySound(std::string_view name) override { sounds.emplace_back(name); }

  // Empty when nothing has sounded, so it can be compared without a check.
  std::string LastSound() const { return sounds.empty() ? std::string() : sounds.back(); }
  /// A text drawn this way: 10 pixels a byte wide, at (x, y).
  bool DrewTextAt(std::size_t bytes, float x, float y) const {
    // Compares floats exactly, which suits whole pixel positions. Two texts of equal byte length
    // at one place cannot be told apart.
    return std::any_of(draws.begin(), draws.end(), [&](const Draw& d) {
      return d.kind == 'r' && d.width == 10.0f * static_cast<float>(bytes) && d.x == x && d.y == y;
    });
  }
};

// Sets the bits as both newly pressed and held, like the first frame of a key press.
inline UiInputState Keys(std::uint32_t bits) {
  UiInputState input;
  input.triggers = bits;
  input.held = bits;
  return input;
}

// A pointer press at a point, with no key bits set.
inline UiInputState Press(float x, float y) {
  UiInputState input;
  input.pointerActive = 1;
  input.pointerPressed = 1;
  input.pointerX = x;
  input.pointerY = y;
  return input;
}

}  // namespace torvex::rpg::testing_screen
