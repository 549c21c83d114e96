/*
 * Makes solid-colour textures on first request and answers later requests from a map, and computes
 * a popup's look purely from its state and the time passed. The process-wide cache uses the
 * composed frame target and remembers failures, so clearing it is what allows a failed colour
 * another try.
 */
#include "runtime/render/ui_helpers.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "runtime/render/frame_composition.h"

namespace torvex {
namespace {

ColourTextureCache& SolidCache() {
  static ColourTextureCache cache(true);
  return cache;
}

}  // namespace

std::size_t ColourTextureCache::Hash::operator()(std::uint32_t c) const {
  std::uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < 4; ++i) {
    h ^= (c >> (8 * i)) & 0xFFu;
    h *= 1099511628211ull;
  }
  return static_cast<std::size_t>(h);
}

int ColourTextureCache::Get(ComposedFrameTarget& target, std::uint32_t argb) {
  if (auto it = m_ids.find(argb); it != m_ids.end()) return it->second;
  const int id = CreateColourTexture(target, argb);
  if (id != 0 || m_remember_failures) m_ids[argb] = id;
  return id;
}

void ColourTextureCache::Release(ComposedFrameTarget& target) {
  for (const auto& [colour, id] : m_ids) {
    // A remembered failure is stored as 0 and owns no texture, so it is skipped.
    if (id > 0) target.ReleaseTexture(id);
  }
  m_ids.clear();
}

int GetSolidColourTexture(std::uint32_t argb) { return SolidCache().Get(GetComposedFrameTarget(), argb); }

void ClearSolidColourCache() { SolidCache().Forget(); }

PopupLook ComputePopupAnimation(const PopupPanelAnimation& p, double now) {
  PopupLook look;
  look.centreX = p.x + p.width / 2;
  look.centreY = p.y + p.height / 2;
  if (!p.enabled) return look;
  look.active = true;
  const float d = 0.3f * p.height;
  const bool slide = p.effect == 1 || p.effect == 3, zoom = p.effect == 2 || p.effect == 3;
  // A start stamped after `now` (another clock's reading) counts as just begun.
  const double elapsed = std::max(0.0, now - p.startMs);
  switch (p.state) {
    case 1: {
      // Past 300 ms the defaults stand, which are the fully open look, even if state is still 1.
      if (elapsed >= 300) break;
      const float t = static_cast<float>(std::min(1.0, elapsed / 300.0));
      // Cubic ease-out: at 150 ms t is 0.5 and h 0.875, so a sliding panel 200 high sits 7.5 below
      // its place.
      const float h = 1 + (t - 1) * (t - 1) * (t - 1);
      look.alpha = h;
      look.offset = slide && p.height > 0 ? (1 - h) * d : 0.0f;
      look.scale = zoom ? 0.85f + 0.15f * h : 1.0f;
      break;
    }
    case 2: break;
    case 3: {
      // The clamp holds alpha at 0 after 200 ms until the state changes.
      const float t = static_cast<float>(std::min(1.0, elapsed / 200.0));
      look.alpha = 1 - t;
      look.offset = slide && p.height > 0 ? d * t * t * t : 0.0f;
      look.scale = zoom ? 1 - 0.15f * t * t * t : 1.0f;
      break;
    }
    // A closed panel stays active but has alpha 0.
    default: look.alpha = 0; break;
  }
  return look;
}

}  // namespace torvex
