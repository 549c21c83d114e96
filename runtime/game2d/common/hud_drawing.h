// The HUD of the 2D modes as drawn: one row per value key from the top
// left (a label picture, then icons or the value in the digit font) on
// batch layer 13, and the free texts with their fade on layer 14. The host
// prepares the pictures each frame; a value source answers the numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/render/sprite_batch_2d.h"

namespace torvex {

class ActionWorld2D;
class Game2DHud;
class HudLayout2D;

inline constexpr int kLayerHudRows = 13, kLayerHudTexts = 14;

/// The numbers a HUD shows, by key.
class IHudValueSource2D {
 public:
  virtual ~IHudValueSource2D() = default;
  virtual std::int64_t Value(const std::string& key) = 0;
  /// The most the key can reach (rows of icons show the missing part).
  virtual bool MaxValue(const std::string& key, std::int64_t& max) = 0;
};

/// Integer game-state values by name (0 when absent).
using HudStateReader2D = std::function<std::int64_t(const std::string& name)>;

/// The shoot-'em-up world's values: "score", "lives", "bomb"/"bombs",
/// "graze", "power", "time" (whole seconds); any other key is read from
/// the game state. No key has a maximum.
class ShmupHudSource2D final : public IHudValueSource2D {
 public:
  ShmupHudSource2D(const ActionWorld2D& world, HudStateReader2D state) : m_world(world), m_state(std::move(state)) {}
  std::int64_t Value(const std::string& key) override;
  bool MaxValue(const std::string& /*key*/, std::int64_t& /*max*/) override { return false; }

 private:
  const ActionWorld2D& m_world;
  HudStateReader2D m_state;
};

/// "SCORE", "PLAYER" (lives), "BOMB" (bomb, bombs), "GRAZE", "TIME"; any
/// other key with its ASCII letters upper-cased.
std::string DefaultHudLabel(std::string_view key);

/// The code points of the text; a sequence broken by a byte that does not
/// continue it skips only its lead byte, one cut by the end stops the
/// decoding, stray bytes are skipped.
void DecodeUtf8(const std::string& text, std::vector<std::uint32_t>& out);

/// Texts with a life lose dt and go when it runs out; the others stay.
void TickHudTexts(Game2DHud& hud, float dt);

/// How the pictures are scaled: the HUD's own scale and the host's whole
/// output scale (at least 1).
struct HudDrawScale2D {
  float scale = 1;
  std::int32_t pixelScale = 1;
  std::uint32_t fontTexture = 0;  ///< the digit font's texture, 0 none
};

/// The rows of `rows.items` with the pictures of `pictures`, then the texts.
void DrawHudLayout(const Game2DHud& rows, const HudLayout2D& pictures, const HudDrawScale2D& scale,
                   IHudValueSource2D& source, vk2d::ISpriteBatch2D& batch);

}  // namespace torvex
