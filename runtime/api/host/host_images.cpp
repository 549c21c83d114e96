#include "runtime/api/host/host_images.h"

#include <algorithm>
#include <map>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "runtime/api/host/api_text_helpers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/effects/layers/rule_image_cache.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/screens/part_image_loader.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

std::map<std::string, HostTexture, std::less<>>& UiCache() {
  static std::map<std::string, HostTexture, std::less<>> cache;
  return cache;
}

void ReleaseAll(std::map<std::string, HostTexture, std::less<>>& cache) {
  for (auto& [name, texture] : cache) ReleaseHostTexture(&texture.id);
  cache.clear();
}

}  // namespace

std::vector<std::string> ImageExtensionOrder() {
  std::vector<std::string> order;
  const std::string& configured = GetExtensionOfKind("image");
  if (!configured.empty()) order.push_back("." + configured);
  for (const char* ext : {".vkc", ".png", ".jpg", ".jpeg", ".bmp"}) {
    if (configured.empty() || AsciiToLower(ext) != "." + AsciiToLower(configured)) order.push_back(ext);
  }
  return order;
}

bool FindImageFile(std::string_view name, std::string* resolved) {
  resolved->clear();
  StorageResolver& resolver = StorageResolver::Instance();
  if (!name.empty() && resolver.ResolvePath(name, resolved)) return true;
  if (!name.empty() && name.find('.') == std::string_view::npos) {
    for (const std::string& ext : ImageExtensionOrder()) {
      if (resolver.ResolvePath(std::string(name) + ext, resolved)) return true;
    }
  }
  resolved->clear();
  ShowMissingResourceNotice(name);
  return false;
}

bool LoadResolvedImage(const std::string& resolved, HostImage* out) {
  *out = HostImage{};
  if (!LoadBitmapBgra32(resolved, &out->pixels, &out->width, &out->height, &out->stride)) return false;
  return out->width > 0 && out->height > 0 && !out->pixels.empty();
}

bool LoadImageTexture(std::string_view name, HostTexture* out) {
  *out = HostTexture{};
  std::string resolved;
  if (!FindImageFile(name, &resolved)) return false;
  HostImage image;
  if (!LoadResolvedImage(resolved, &image)) {
    DebugOut("[Scenario] image load failed: " + resolved + "\n");
    return false;
  }
  out->id = CreateHostTexture(image.pixels.data(), image.width, image.height, image.stride);
  if (out->id == 0) return false;
  out->width = image.width;
  out->height = image.height;
  return true;
}

HostTexture GetUiTexture(std::string_view name, bool load_if_missing) {
  if (name.empty()) return {};
  auto& cache = UiCache();
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  if (!load_if_missing) return {};
  HostTexture texture;
  const std::size_t plus = name.find('+');
  if (plus == std::string_view::npos) {
    if (!LoadImageTexture(name, &texture)) return {};
  } else if (!ComposePartsTexture(std::string(name), &texture.id, &texture.width, &texture.height)) {
    return {};
  }
  cache.emplace(std::string(name), texture);
  return texture;
}

bool HasUiTexture(std::string_view name) { return UiCache().find(name) != UiCache().end(); }

void StoreUiTexture(std::string_view name, const HostTexture& texture) {
  auto& cache = UiCache();
  auto it = cache.find(name);
  if (it != cache.end()) {
    if (it->second.id == texture.id) return;
    ReleaseHostTexture(&it->second.id);
    it->second = texture;
    return;
  }
  cache.emplace(std::string(name), texture);
}

void ClearUiTextureCache() {
  ReleaseAll(UiCache());
  ClearLabelTextureCache();
}
void ForgetUiTextureCache() { UiCache().clear(); }
void ForgetHostImageTextures() {
  UiCache().clear();
  RuleImageCache::Instance().Forget();
}

bool LoadCharacterImage(std::string_view spec, std::string_view context, HostImage* out, std::string* key,
                        std::string* folder) {
  *out = HostImage{};
  key->clear();
  std::string loaded_folder;
  if (!GetCharacterImageLoader().LoadPixels(std::string(spec), std::string(context), &out->pixels, &out->width,
                                            &out->height, &out->stride, &loaded_folder)) {
    return false;
  }
  const std::vector<std::string> pieces = SplitOnPlus(spec);
  if (!pieces.empty()) {
    *key = AsciiToLower(pieces.front());
    std::replace(key->begin(), key->end(), ',', '_');
  }
  if (folder != nullptr) *folder = std::move(loaded_folder);
  return true;
}

}  // namespace torvex
