/*
 * Draws one cell of a picture as a single sprite, going from path to storage lookup, texture load,
 * size query and draw. No texture is kept between calls: each call that loads one releases it
 * again before returning.
 */
#include "runtime/api/host/drawing_helpers.h"

#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/render/image/graphics_manager.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {

bool DrawSpriteSheetCell(const std::string& path, const SheetCell& cell) {
  // Empty cells are refused before any lookup, so they raise no missing-resource notice.
  if (cell.srcW < 1 || cell.srcH < 1 || cell.dstW < 1 || cell.dstH < 1) return false;
  std::string resolved;
  if (!StorageResolver::Instance().ResolvePath(path, &resolved)) {
    ShowMissingResourceNotice(path);
    return false;
  }
  const int texture = GraphicsManager_LoadTexture(resolved);
  if (texture == 0) return false;
  int width = 0, height = 0;
  GraphicsManager_GetTextureSize(texture, &width, &height);
  // The source coordinates below are divided by this size, so a zero must not get through. The
  // texture is already loaded here and has to be released on this way out too.
  if (width < 1 || height < 1) {
    GraphicsManager_ReleaseTexture(texture);
    return false;
  }
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  GraphicsManagerDrawRecord sprite;
  sprite.texture_id = texture;
  sprite.dst_x = static_cast<float>(cell.dstX);
  sprite.dst_y = static_cast<float>(cell.dstY);
  sprite.dst_width = static_cast<float>(cell.dstW);
  sprite.dst_height = static_cast<float>(cell.dstH);
  sprite.src_u0 = static_cast<float>(cell.srcX) / w;
  sprite.src_v0 = static_cast<float>(cell.srcY) / h;
  sprite.src_u1 = static_cast<float>(cell.srcW) / w;
  sprite.src_v1 = static_cast<float>(cell.srcH) / h;
  GraphicsManager_DrawSprite(&sprite);
  GraphicsManager_ReleaseTexture(texture);
  return true;
}

}  // namespace torvex
