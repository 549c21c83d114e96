// What the HUD of the action modes shows: the value items drawn one a line,
// the free texts scripts place by id, and where the items begin.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace torvex {

/// A free text of the HUD.
struct HudTextEntry {
  std::string id, text;
  float x = 0, y = 0;
  std::int32_t size = 24;          ///< 6..200
  std::int32_t colour = 0xFFFFFF;  ///< 0xRRGGBB
  float seconds = 0;               ///< left to show; 0 stays until removed
  std::uint32_t texture = 0;       ///< its prepared rendering (0: none yet)
};

class Game2DHud final {
 public:
  std::vector<std::string> items;  ///< value keys, in drawing order
  std::vector<HudTextEntry> texts;
  float x = 16, y = 12, gap = 6;

  void SetItems(std::vector<std::string> keys) { items = std::move(keys); }
  /// Replaces the entry of the same id (its prepared rendering kept), else
  /// appends it.
  void SetText(const HudTextEntry& entry) {
    for (HudTextEntry& known : texts) {
      if (known.id != entry.id) continue;
      const std::uint32_t texture = known.texture;
      known = entry;
      known.texture = texture;
      return;
    }
    texts.push_back(entry);
  }
  void RemoveText(const std::string& id) {
    texts.erase(std::remove_if(texts.begin(), texts.end(), [&](const HudTextEntry& e) { return e.id == id; }),
                texts.end());
  }
  const HudTextEntry* FindText(const std::string& id) const {
    for (const HudTextEntry& entry : texts) {
      if (entry.id == id) return &entry;
    }
    return nullptr;
  }
  void Clear() { *this = Game2DHud{}; }
};

}  // namespace torvex
