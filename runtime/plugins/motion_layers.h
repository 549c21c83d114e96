// The mesh-motion models' drawn output placed into the client area: the
// motion library's draw callback fills four groups (group 0 the main list,
// drawn at the stage the script chose; groups 1 to 3 the render layers,
// drawn with the chara, cg and front stages), and the frame composition turns
// the shown lists into sprites here. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace torvex {

struct SystemUiSprite;

class MotionLayers final {
 public:
  static constexpr std::uint32_t kGroupCount = 4;

  /// Appends one sprite for each drawable item shown in the group (0..3),
  /// scaled by min(w / 1280, h / 720) and centred across (and down while the
  /// content aspect is 0); items whose texture the library released, or that
  /// end up without area, are skipped.
  static void CollectSprites(std::vector<SystemUiSprite>* sprites, std::int32_t client_width,
                             std::int32_t client_height, std::int32_t filter, std::int32_t group);
};

}  // namespace torvex
