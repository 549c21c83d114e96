// What the HUD of the action modes shows: the value items drawn one a line,
// the free texts scripts place by id, and where the items begin.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/game2d/worlds/hud_layout.h"

namespace torvex {

/// A free text of the HUD.
struct HudTextEntry {
  std::string id, text;
  float x = 0, y = 0;
  std::int32_t size = 24;          ///< 6..200
  std::int32_t colour = 0xFFFFFF;  ///< 0xRRGGBB
  float seconds = 0;               ///< left to show; 0 or less stays until removed
  TextTexture picture;             ///< its prepared rendering (texture 0: none yet)
};

class Game2DHud final {
 public:
  std::vector<std::string> items;  ///< value keys, in drawing order
  std::vector<HudTextEntry> texts;
  float x = 16, y = 12, gap = 6;

  void SetItems(std::vector<std::string> keys) { items = std::move(keys); }
  /// Replaces the entry of the same id (its prepared rendering kept until
  /// the host renders the new text), else appends it.
  void SetText(const HudTextEntry& entry) {
    for (HudTextEntry& known : texts) {
      if (known.id != entry.id) continue;
      TextTexture picture = std::move(known.picture);
      known = entry;
      known.picture = std::move(picture);
      return;
    }
    texts.push_back(entry);
  }
  void RemoveText(const std::string& id) {
    texts.erase(std::remove_if(texts.begin(), texts.end(), [&](const HudTextEntry& e) { return e.id == id; }),
                texts.end());
  }
  void Clear() { *this = Game2DHud{}; }
  /// The texts' pictures died with their batch: only forgotten.
  void ForgetPictures() {
    for (HudTextEntry& entry : texts) entry.picture = TextTexture{};
  }
};

}  // namespace torvex
