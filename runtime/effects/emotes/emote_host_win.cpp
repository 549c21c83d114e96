/*
 * Turns pixels and image names into render-core textures for the emote code, with 0 as the one
 * failure value. An image name is checked, expanded into candidate names, resolved, decoded and
 * uploaded, in that order. The registry reaches these methods through its host pointer once
 * AttachEngineEmoteHost has set it.
 */
#include "runtime/effects/emotes/emote_host_win.h"

#include <vector>

#include "runtime/core/debug_log.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/named_images.h"
#include "runtime/render/render_core.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex::ScriptSystemAPI {

EmoteHostWin& EmoteHostWin::Instance() {
  static EmoteHostWin host;
  return host;
}

std::uint32_t EmoteHostWin::CreateTextureFromBgra32(const std::uint8_t* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return 0;
  // Rows are taken as tightly packed, so the stride passed on is four bytes per pixel, 256 for a
  // width of 64.
  const int id = GetRenderCore().CreateSystemUiTextureFromBgra32(pixels, width, height, width * 4);
  return id > 0 ? static_cast<std::uint32_t>(id) : 0;
}

std::uint32_t EmoteHostWin::LoadImageTexture(const std::string& path, int* width, int* height) {
  *width = 0;
  *height = 0;
  if (!emote::IsSafeEmoteAssetPath(path)) {
    Log("[漫符] 絵が見つからない: " + path);
    return 0;
  }
  // The name as given comes first. With "webp" configured, "face/a" is tried as face/a,
  // face/a.webp, face/a.png and face/a.vkc.
  std::vector<std::string> candidates{path};
  if (!HasFileExtension(path)) {
    const std::string& configured = GetExtensionOfKind("image");
    if (!configured.empty()) candidates.push_back(path + "." + configured);
    candidates.push_back(path + ".png");
    candidates.push_back(path + ".vkc");
  }
  for (const std::string& candidate : candidates) {
    std::string resolved;
    if (!StorageResolver::Instance().ResolvePath(candidate, &resolved) || resolved.empty()) continue;
    std::vector<std::uint8_t> pixels;
    int w = 0, h = 0, stride = 0;
    if (!LoadImageCachedBgra32(resolved, &pixels, &w, &h, &stride) || w <= 0 || h <= 0) continue;
    const int id = GetRenderCore().CreateSystemUiTextureFromBgra32(pixels.data(), w, h, stride);
    // A candidate that cannot be resolved or decoded gives way to the next one, but a failed
    // upload ends the search.
    if (id <= 0) return 0;
    *width = w;
    *height = h;
    return static_cast<std::uint32_t>(id);
  }
  Log("[漫符] 絵が見つからない: " + path);
  return 0;
}

void EmoteHostWin::ReleaseTexture(std::uint32_t id) {
  if (id > 0) GetRenderCore().ReleaseTexture(static_cast<int>(id));
}

void EmoteHostWin::Log(const std::string& line) { DebugLog(line); }

}  // namespace torvex::ScriptSystemAPI

namespace torvex::emote {

void AttachEngineEmoteHost() {
  EmoteRegistry& registry = EmoteRegistry::Instance();
  // A host set earlier is kept, so calling this again changes nothing.
  if (registry.host == nullptr) registry.host = &ScriptSystemAPI::EmoteHostWin::Instance();
}

}  // namespace torvex::emote
