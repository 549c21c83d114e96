#include "runtime/api/host/host_images.h"

#include <algorithm>
#include <map>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/effects/layers/rule_image_cache.h"
#include "runtime/render/image/image_loader.h"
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

// Straight-alpha "over" of src onto dst at the top-left corner.
void ComposeOver(HostImage* dst, const HostImage& src) {
  const int w = std::min(dst->width, src.width);
  const int h = std::min(dst->height, src.height);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* d = dst->pixels.data() + static_cast<std::size_t>(y) * dst->stride;
    const std::uint8_t* s = src.pixels.data() + static_cast<std::size_t>(y) * src.stride;
    for (int x = 0; x < w; ++x, d += 4, s += 4) {
      const int sa = s[3];
      if (sa == 0) continue;
      const int da = d[3];
      const int oa = sa + da * (255 - sa) / 255;
      for (int c = 0; c < 3; ++c) {
        const int v = oa == 0 ? 0 : (s[c] * sa + d[c] * da * (255 - sa) / 255) / oa;
        d[c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      }
      d[3] = static_cast<std::uint8_t>(oa);
    }
  }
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
  } else {
    HostImage image;
    std::string key;
    if (!LoadCharacterImage(name, &image, &key)) return {};
    texture.id = CreateHostTexture(image.pixels.data(), image.width, image.height, image.stride);
    texture.width = image.width;
    texture.height = image.height;
    if (texture.id == 0) return {};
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

bool LoadCharacterImage(std::string_view spec, HostImage* out, std::string* key) {
  *out = HostImage{};
  key->clear();
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= spec.size()) {
    const std::size_t plus = spec.find('+', start);
    std::string part(spec.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    std::replace(part.begin(), part.end(), ',', '_');
    if (!part.empty()) names.push_back(part);
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (names.empty()) return false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string resolved;
    HostImage image;
    if (!FindImageFile(names[i], &resolved) || !LoadResolvedImage(resolved, &image)) {
      DebugOut("[Character] image not loaded: " + names[i] + "\n");
      return false;
    }
    if (i == 0) {
      *out = std::move(image);
    } else {
      ComposeOver(out, image);
    }
  }
  *key = AsciiToLower(names[0]);
  return true;
}

}  // namespace torvex
