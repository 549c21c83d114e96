// Helpers of the system-UI builders: 1x1 solid-colour textures and the
// open/close animation values of a popup panel. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace torvex {

class ComposedFrameTarget;

/// 1x1 textures of solid colours by their 0xAARRGGBB value (the pixel is the
/// value's bytes, blue lowest).
class ColourTextureCache final {
 public:
  /// With `remember_failures` a colour that could not be made answers 0
  /// until the cache is emptied, else it is tried again.
  explicit ColourTextureCache(bool remember_failures) : m_remember_failures(remember_failures) {}
  int Get(ComposedFrameTarget& target, std::uint32_t argb);
  /// Empties the cache without releasing (the ids died with the device).
  void Forget() { m_ids.clear(); }
  /// Releases every texture and empties the cache.
  void Release(ComposedFrameTarget& target);
  std::size_t Size() const { return m_ids.size(); }

 private:
  // 64-bit FNV-1a over the colour's bytes from the lowest up.
  struct Hash {
    std::size_t operator()(std::uint32_t c) const;
  };
  bool m_remember_failures;
  std::unordered_map<std::uint32_t, int, Hash> m_ids;
};

/// A 1x1 texture of the colour 0xAARRGGBB, made once (0 on failure, also cached).
int GetSolidColourTexture(std::uint32_t argb);
/// Forgets every cached colour (the owner does this when all ids died).
void ClearSolidColourCache();

struct PopupPanelAnimation {
  bool enabled = false;
  float x = 0, y = 0, width = 0, height = 0;
  int state = 0;  ///< 0 closed, 1 opening, 2 open, 3 closing
  double startMs = 0;
  int effect = 0;  ///< 1 slide, 2 zoom, 3 both
};
struct PopupLook {
  bool active = false;
  float alpha = 1, offset = 0, scale = 1, centreX = 0, centreY = 0;
};
/// The panel's opening (300 ms) and closing (200 ms) look: opacity, the
/// slide down by 0.3 of its height and the scale about its centre; nothing
/// is drawn while it is closed.
PopupLook ComputePopupAnimation(const PopupPanelAnimation& panel, double now_ms);

}  // namespace torvex
