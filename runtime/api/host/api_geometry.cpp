#include "runtime/api/host/api_geometry.h"

#include <algorithm>
#include <cmath>

namespace torvex {

bool ClientToDesignIn(int cw, int ch, int content_aspect_mode, int x, int y, float* dx, float* dy) {
  if (cw <= 0) cw = 1280;
  if (ch <= 0) ch = 720;
  float scale = std::min(static_cast<float>(cw) / 1280.0f, static_cast<float>(ch) / 720.0f);
  if (scale <= 0) scale = 1;
  const int offset_x = (cw - static_cast<int>(scale * 1280.0f + 0.5f)) / 2;
  const int spare = ch - static_cast<int>(scale * 720.0f + 0.5f);
  const int offset_y = spare > 0 && content_aspect_mode == 0 ? spare / 2 : 0;
  *dx = static_cast<float>(x - offset_x) / scale;
  *dy = static_cast<float>(y - offset_y) / scale;
  return *dx >= 0 && *dx < 1280 && *dy >= 0 && *dy < 720;
}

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
