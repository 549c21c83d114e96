/*
 * Finds image files, decodes them and turns them into textures, and keeps the UI pictures in a
 * cache by name. UI loads meet in MakeUiTexture, which composes names with '+' from parts and
 * resolves, decodes and uploads the others; GetUiTexture and LoadUiTextureBudgeted store its
 * result. Pictures can be decoded ahead through the preload store, which LoadResolvedImage draws
 * on. The cache and the list of queued pictures live in the host state, and cached textures belong
 * to the cache until it is cleared or forgotten.
 */
#include "runtime/api/host/host_images.h"

#include <algorithm>
#include <map>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "runtime/api/host/api_text_helpers.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/effects/layers/rule_image_cache.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/image_preload.h"
#include "runtime/render/image/named_images.h"
#include "runtime/screens/part_image_loader.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

std::map<std::string, HostTexture, std::less<>>& UiCache() { return HostState().uiTextures; }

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
    // Leaves out the fallback that equals the configured extension, ignoring case: a configured
    // "PNG" gives .PNG, .vkc, .jpg, .jpeg, .bmp.
    if (configured.empty() || AsciiToLower(ext) != "." + AsciiToLower(configured)) order.push_back(ext);
  }
  return order;
}

bool FindImageFile(std::string_view name, std::string* resolved) {
  resolved->clear();
  StorageResolver& resolver = StorageResolver::Instance();
  if (!name.empty() && resolver.ResolvePath(name, resolved)) return true;
  // Any '.' in the name, even one in a folder, rules out the extension search.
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
  // Pictures named ahead (Preload.images, the look-ahead) come decoded from
  // the preload store.
  if (!LoadImageCachedBgra32(resolved, &out->pixels, &out->width, &out->height, &out->stride)) return false;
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

namespace {

// ResolveUiImagePath without the notice.
bool FindUiImagePath(std::string_view name, std::string* path) {
  path->clear();
  if (name.empty()) return false;
  StorageResolver& resolver = StorageResolver::Instance();
  // The reverse of FindImageFile: the configured extension comes before the bare name, and the
  // fallback extensions are not tried.
  if (name.find('.') == std::string_view::npos) {
    const std::string& ext = GetExtensionOfKind("image");
    if (!ext.empty() && resolver.ResolvePath(std::string(name) + "." + ext, path)) return true;
    if (resolver.ResolvePath(name, path)) return true;
  } else if (resolver.ResolvePath(name, path)) {
    return true;
  }
  path->clear();
  return false;
}

// As many as the look-ahead's store queues.
constexpr std::size_t kMaxUiPicturesAhead = preload::ImagePreloadStore::kMaxPending;

}  // namespace

bool ResolveUiImagePath(std::string_view name, std::string* path) {
  if (FindUiImagePath(name, path)) return true;
  if (!name.empty()) ShowMissingResourceNotice(name);
  return false;
}

bool QueueUiPictureAhead(std::string_view name) {
  if (name.empty() || name.find('+') != std::string_view::npos || PeekUiTexture(name) != 0) return false;
  auto& ahead = HostState().uiPicturesAhead;
  // Already queued counts as success, so asking again does not queue a second decode.
  if (ahead.count(name) != 0) return true;
  if (ahead.size() >= kMaxUiPicturesAhead) return false;
  std::string path;
  if (!FindUiImagePath(name, &path) || Preload::Images({std::string(name)}) == 0) return false;
  // The store is keyed by the resolved path, so the key is kept here and IsUiPictureAheadPending
  // need not resolve the name again.
  ahead.emplace(std::string(name), PreloadCacheKey(path));
  return true;
}

bool IsUiPictureAheadPending(std::string_view name) {
  auto& ahead = HostState().uiPicturesAhead;
  const auto it = ahead.find(name);
  if (it == ahead.end()) return false;
  using State = preload::ImagePreloadStore::EntryState;
  const State state = WinImagePreload::Store().StateOf(it->second);
  if (state == State::kQueued || state == State::kDecoding) return true;
  // Decoded (the next load takes it) or dropped: nothing to wait for.
  ahead.erase(it);
  return false;
}

namespace {

// Converting a negative double to an unsigned type is undefined, so the clock is held at 0 or
// above.
std::uint64_t WholeHostMs() { return static_cast<std::uint64_t>(std::max(HostClockMs(), 0.0)); }

// Composes or loads a picture for the cache; the timings are added to the
// pass when one is given.
bool MakeUiTexture(std::string_view name, HostTexture* texture, UiTextureLoadStats* stats) {
  *texture = HostTexture{};
  if (name.find('+') != std::string_view::npos) {
    return ComposePartsTexture(std::string(name), &texture->id, &texture->width, &texture->height) &&
           texture->id != 0;
  }
  if (stats != nullptr) stats->attempted = true;
  std::uint64_t mark = WholeHostMs();
  // Adds the time since the last mark to one sum and moves the mark. The min keeps a clock that
  // stepped back from wrapping: mark 100 and now 98 add 0.
  auto lap = [&](std::uint64_t* sum) {
    const std::uint64_t now = WholeHostMs();
    if (stats != nullptr) *sum += now - std::min(mark, now);
    mark = now;
  };
  std::uint64_t unused = 0;
  std::string path;
  const bool resolved = ResolveUiImagePath(name, &path);
  // Timed before the failure return, so a lookup that finds nothing still counts in the pass.
  lap(stats != nullptr ? &stats->resolve_ms : &unused);
  if (!resolved) return false;
  HostImage image;
  const bool decoded = LoadResolvedImage(path, &image);
  lap(stats != nullptr ? &stats->decode_ms : &unused);
  if (!decoded) {
    DebugOut("[Scenario] image load failed: " + path + "\n");
    return false;
  }
  texture->id = CreateHostTexture(image.pixels.data(), image.width, image.height, image.stride);
  lap(stats != nullptr ? &stats->upload_ms : &unused);
  if (texture->id == 0) return false;
  texture->width = image.width;
  texture->height = image.height;
  return true;
}

}  // namespace

bool LoadUiImageTexture(std::string_view name, HostTexture* out) { return MakeUiTexture(name, out, nullptr); }

HostTexture GetUiTexture(std::string_view name, bool load_if_missing) {
  if (name.empty()) return {};
  auto& cache = UiCache();
  auto it = cache.find(name);
  // An entry with id 0 counts as a miss; a successful load then overwrites it.
  if (it != cache.end() && it->second.id != 0) return it->second;
  if (!load_if_missing) return {};
  HostTexture texture;
  if (!MakeUiTexture(name, &texture, nullptr)) return {};
  cache[std::string(name)] = texture;
  return texture;
}

std::int32_t PeekUiTexture(std::string_view name) {
  if (name.empty()) return 0;
  const auto it = UiCache().find(name);
  return it != UiCache().end() ? it->second.id : 0;
}

UiTextureLoadStats BeginUiTextureLoadPass(std::uint32_t budget) {
  UiTextureLoadStats stats;
  stats.budget = budget;
  stats.start_ms = WholeHostMs();
  return stats;
}

bool UiTextureLoadPassOver(const UiTextureLoadStats& stats) {
  const std::uint64_t now = WholeHostMs();
  // Both conditions must hold. With a budget of 2, a third load still goes ahead at 5 ms but is
  // deferred at 12 ms, and a slow pass always gets its first two. Testing now against start_ms
  // first avoids unsigned wrap.
  return stats.loaded >= stats.budget && now > stats.start_ms && now - stats.start_ms > 11;
}

bool LoadUiTextureBudgeted(UiTextureLoadStats* stats, std::string_view name, HostTexture* out) {
  *out = HostTexture{};
  if (name.empty()) return false;
  auto& cache = UiCache();
  // Hits are served before the budget is looked at, so cached pictures appear even when the pass
  // is over.
  if (const auto it = cache.find(name); it != cache.end() && it->second.id != 0) {
    *out = it->second;
    ++stats->cache_hits;
    return true;
  }
  if (UiTextureLoadPassOver(*stats)) return false;
  HostTexture texture;
  if (!MakeUiTexture(name, &texture, stats)) return false;
  // MakeUiTexture returns for composed names before it sets this flag.
  if (name.find('+') != std::string_view::npos) stats->attempted = true;
  cache[std::string(name)] = texture;
  ++stats->loaded;
  ++stats->images_loaded;
  *out = texture;
  return true;
}

// The cache takes over the texture, so the caller must not release it afterwards.
void StoreUiTexture(std::string_view name, const HostTexture& texture) {
  auto& cache = UiCache();
  auto it = cache.find(name);
  if (it != cache.end()) {
    // Storing the same id again must not reach the release below, which would destroy the texture
    // being stored.
    if (it->second.id == texture.id) return;
    ReleaseHostTexture(&it->second.id);
    it->second = texture;
    return;
  }
  cache.emplace(std::string(name), texture);
}

// Releases the textures, so their ids must still be valid; once the device is gone,
// ForgetUiTextureCache is the one to call.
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
  // The key comes from the first piece alone: "Hero,Smile+Hat" gives "hero_smile". On a failed
  // load the key is empty and `folder` is left as it was.
  const std::vector<std::string> pieces = SplitOnPlus(spec);
  if (!pieces.empty()) {
    *key = AsciiToLower(pieces.front());
    std::replace(key->begin(), key->end(), ',', '_');
  }
  if (folder != nullptr) *folder = std::move(loaded_folder);
  return true;
}

}  // namespace torvex
