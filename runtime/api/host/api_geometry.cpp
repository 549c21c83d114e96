#include "runtime/api/host/api_geometry.h"

#include <algorithm>
#include <cmath>

namespace torvex {

bool DragItemAllowedInArea(const DropArea& area, const DragItem& item) {
  if (!item.boundToArea || !(area.width > 0) || !(area.height > 0)) return true;
  const float ix = static_cast<float>(item.x) - area.offsetX;
  const float iy = static_cast<float>(item.y) - area.offsetY;
  const float iw = static_cast<float>(item.width);
  const float ih = static_cast<float>(item.height);
  if (area.mode <= 0) {
    return ix >= area.x && iy >= area.y && area.x + area.width >= ix + iw && area.y + area.height >= iy + ih;
  }
  return area.x + area.width > ix && ix + iw > area.x && area.y + area.height > iy && iy + ih > area.y;
}

float ClampPresetScale(float value) { return std::isfinite(value) ? std::clamp(value, 0.01f, 20.0f) : 1.0f; }
float ClampPresetOffset(float value) { return std::isfinite(value) ? std::clamp(value, -2000.0f, 2000.0f) : 0.0f; }
int ClampPresetInt(float value) {
  return std::isfinite(value) ? static_cast<int>(std::clamp(value, -100000.0f, 100000.0f)) : 0;
}

}  // namespace torvex
