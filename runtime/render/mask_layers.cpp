#include "runtime/render/mask_layers.h"

#include <cmath>

namespace torvex {

MaskLayers& GetMaskLayers() {
  static MaskLayers masks;
  return masks;
}

const MaskLayer* MaskLayers::Get(int mask) const {
  if (mask < 1 || mask > static_cast<int>(layers.size())) return nullptr;
  return &layers[static_cast<std::size_t>(mask - 1)];
}

int MaskLayers::FindBinding(int kind, int index) const {
  if (!bindingsEnabled || index < 0) return 0;
  static constexpr int kLimits[] = {20, 16, 32, 1};
  if (kind < 0 || kind > 3 || index >= kLimits[kind]) return 0;
  for (int i = 0; i < bindingCount && i < static_cast<int>(bindings.size()); ++i) {
    const MaskBinding& b = bindings[static_cast<std::size_t>(i)];
    if (b.kind == kind && b.index == index && b.mask >= 1 && b.mask <= 8) return b.mask;
  }
  return 0;
}

int MaskLayers::GetMaskMode(int mask) const {
  const MaskLayer* m = Get(mask);
  if (m == nullptr || !m->inUse) return 0;
  const int mode = (m->type == 2 || m->alphaChannel == 1) ? 2 : 1;
  return m->invert ? mode + 2 : mode;
}

bool MaskLayers::GetMaskPlacement(int mask, int flip_x, int flip_y, float out[6]) const {
  const MaskLayer* m = Get(mask);
  if (m == nullptr || !m->inUse || m->width < 0.5f || m->height < 0.5f) return false;
  // Design point p -> rotate by -angle about the centre -> u = (q.x - left) / width.
  const double a = -static_cast<double>(m->angleDegrees) * 3.14159265358979323846 / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  const double cx = m->x + m->width / 2.0, cy = m->y + m->height / 2.0;
  // q = R (p - centre) + centre; u = (q.x - x) / w; v = (q.y - y) / h.
  double ua = c / m->width, ub = -s / m->width;
  double uc = (-c * cx + s * cy + cx - m->x) / m->width;
  double va = s / m->height, vb = c / m->height;
  double vc = (-s * cx - c * cy + cy - m->y) / m->height;
  if (flip_x) {
    ua = -ua;
    ub = -ub;
    uc = 1.0 - uc;
  }
  if (flip_y) {
    va = -va;
    vb = -vb;
    vc = 1.0 - vc;
  }
  out[0] = static_cast<float>(ua);
  out[1] = static_cast<float>(ub);
  out[2] = static_cast<float>(uc);
  out[3] = static_cast<float>(va);
  out[4] = static_cast<float>(vb);
  out[5] = static_cast<float>(vc);
  return true;
}

}  // namespace torvex
