// The mesh-motion models' drawn output: four layer groups of draw items that
// the motion library's draw callback fills (group 0 in the scene's depth
// pass, groups 1 to 3 in the motion layer passes), the textures the library
// made through the host and still holds, and the placement of the items
// into the client area. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace torvex {

struct SystemUiSprite;

/// One textured rectangle of a group, in 1280x720 design pixels.
struct MotionDrawItem {
  std::int32_t texture = 0;
  float x = 0, y = 0, width = 0, height = 0;
  float alpha = 1.0f;
};

class MotionLayers final {
 public:
  static constexpr std::uint32_t kGroupCount = 4;
  static MotionLayers& Instance();

  /// Appends one sprite for each drawable item of the group (0..3), scaled
  /// by min(w / 1280, h / 720) and centred across (and down while the content
  /// aspect is 0); items whose texture is no longer live, or that end up
  /// without area, are skipped.
  void CollectSprites(std::vector<SystemUiSprite>* sprites, std::int32_t client_width,
                      std::int32_t client_height, std::int32_t filter, std::int32_t group) const;

  std::array<std::vector<MotionDrawItem>, kGroupCount> groups;
  /// Textures the library created through the host and has not released.
  std::set<std::int32_t> liveTextures;
};

}  // namespace torvex
