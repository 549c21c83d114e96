// The emote texture cache: one texture per image file and per rasterised
// shape (by shape, colours, outline and side), trimmed when it grows large
// and refilled after the graphics device was lost.
#include <cstdio>
#include <vector>

#include "runtime/effects/emotes/emote_host.h"
#include "runtime/effects/emotes/emote_model.h"
#include "runtime/effects/emotes/emote_shapes.h"

namespace torvex::emote {

namespace {

constexpr std::size_t kTrimFromEntries = 96;
// Trimming aims well below the point where it starts, so the cache is not swept at each new
// texture: from 47 entries it takes 49 more to reach 96.
constexpr std::size_t kTrimDownToEntries = 47;

bool InstanceUses(const EmoteInstance& instance, std::uint32_t id) {
  if (instance.texture == id) return true;
  for (const std::uint32_t frame : instance.frameTextures) {
    if (frame == id) return true;
  }
  return false;
}

}  // namespace

bool EmoteRegistry::UsesTexture(std::uint32_t id) const {
  // ShowEmote loads an emote's pictures before adding it to shown, so the one being loaded has to
  // be asked separately or its textures could be released.
  if (m_loading != nullptr && InstanceUses(*m_loading, id)) return true;
  for (const EmoteInstance& instance : shown) {
    if (InstanceUses(instance, id)) return true;
  }
  return false;
}

void EmoteRegistry::StoreTexture(const std::string& key, const EmoteTexture& entry) {
  // Trimmed before the entry goes in, because a new texture may have no user yet and could be
  // released at once.
  TrimTextureCache();
  textureCache[key] = entry;
}

std::uint32_t EmoteRegistry::GetImageTexture(const std::string& name, std::int32_t* width, std::int32_t* height) {
  // The i and s prefixes keep image names and shape keys apart in the one cache.
  const std::string key = "i|" + name;
  if (auto it = textureCache.find(key); it != textureCache.end() && it->second.id != 0) {
    *width = it->second.width;
    *height = it->second.height;
    return it->second.id;
  }
  if (host == nullptr || !IsSafeEmoteAssetPath(name)) return 0;
  int w = 0, h = 0;
  const std::uint32_t id = host->LoadImageTexture(name, &w, &h);
  if (id == 0 || w <= 0 || h <= 0) return 0;
  StoreTexture(key, EmoteTexture{id, w, h});
  *width = w;
  *height = h;
  return id;
}

std::uint32_t EmoteRegistry::GetShapeTexture(const std::string& shape, std::uint32_t color, std::uint32_t edge,
                                             bool noEdge, int side, std::int32_t* width, std::int32_t* height) {
  // Large enough for the longest key: 100 bytes of shape name, two 8-digit colours, the outline
  // digit, up to 11 characters of side, the s and five bars make 134, plus the final zero.
  char key[160];
  std::snprintf(key, sizeof key, "s|%.100s|%08X|%08X|%d|%d", shape.c_str(), static_cast<unsigned>(color),
                static_cast<unsigned>(edge), noEdge ? 1 : 0, side);
  if (auto it = textureCache.find(key); it != textureCache.end() && it->second.id != 0) {
    *width = it->second.width;
    *height = it->second.height;
    return it->second.id;
  }
  if (host == nullptr) return 0;
  std::vector<std::uint8_t> pixels;
  if (!RasterizePresetShape(shape, color, edge, noEdge, side, &pixels)) return 0;
  const std::uint32_t id = host->CreateTextureFromBgra32(pixels.data(), side, side);
  if (id == 0) return 0;
  StoreTexture(key, EmoteTexture{id, side, side});
  *width = side;
  *height = side;
  return id;
}

void EmoteRegistry::TrimTextureCache() {
  if (textureCache.size() < kTrimFromEntries) return;
  // Goes in the cache's own order and not by age. Textures in use are passed over, so with 60 of
  // 96 in use 36 go and 60 stay, above the target of 47.
  for (auto it = textureCache.begin(); it != textureCache.end() && textureCache.size() > kTrimDownToEntries;) {
    if (UsesTexture(it->second.id)) {
      ++it;
      continue;
    }
    if (host != nullptr && it->second.id != 0) host->ReleaseTexture(it->second.id);
    it = textureCache.erase(it);
  }
}

void EmoteRegistry::ReloadAfterDeviceLoss() {
  // The ids are forgotten without ReleaseTexture, as the textures went with the device.
  textureCache.clear();
  for (EmoteInstance& instance : shown) {
    // Only shapes and images take their pictures from this cache, so only they are marked for
    // reloading.
    if (instance.sourceKind != EmoteSourceKind::Shape && instance.sourceKind != EmoteSourceKind::Image) continue;
    instance.texture = 0;
    instance.frameTextures.clear();
    instance.textureLost = true;
  }
}

}  // namespace torvex::emote
