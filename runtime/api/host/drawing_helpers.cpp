#include "runtime/api/host/drawing_helpers.h"

#include <cmath>
#include <utility>

#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

int g_texture_filter = 1;
float g_last_uv[4] = {0, 0, 0, 0};

}  // namespace

bool DrawSpriteSheetCell(const std::string& path, const SheetCell& cell) {
  if (cell.srcW < 1 || cell.srcH < 1 || cell.dstW < 1 || cell.dstH < 1) return false;
  std::string resolved;
  if (!StorageResolver::Instance().ResolvePath(path, &resolved)) {
    ShowMissingResourceNotice(path);
    return false;
  }
  HostImage image;
  if (!LoadResolvedImage(resolved, &image) || image.width < 1 || image.height < 1) return false;
  std::int32_t texture = CreateHostTexture(image.pixels.data(), image.width, image.height, image.stride);
  if (texture == 0) return false;
  const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
  g_last_uv[0] = static_cast<float>(cell.srcX) / w;
  g_last_uv[1] = static_cast<float>(cell.srcY) / h;
  g_last_uv[2] = static_cast<float>(cell.srcW) / w;
  g_last_uv[3] = static_cast<float>(cell.srcH) / h;
  // The immediate sprite draw of the graphics manager draws nothing.
  ReleaseHostTexture(&texture);
  return true;
}

void GetLastSheetCellUv(float uv[4]) {
  for (int i = 0; i < 4; ++i) uv[i] = g_last_uv[i];
}

void SetTextureFilterMode(int mode) { g_texture_filter = mode == 0 || mode == 2 ? mode : 1; }
int GetTextureFilterMode() { return g_texture_filter; }

}  // namespace torvex
