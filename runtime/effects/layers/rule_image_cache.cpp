/*
 * Hands out texture ids for rule pictures, from two lists that age differently: generated pictures
 * leave in order of registration, loaded ones by last use. A lookup tries the registered list,
 * then the loaded list, then the files through LoadRuleImage. A removed texture goes through Drop,
 * which releases it or parks it while the pin probe says it is in use; later lookups and removals
 * sweep the parked ids again. Forget abandons ids without releasing them, while Clear releases
 * them all.
 */
#include "runtime/effects/layers/rule_image_cache.h"

#include <algorithm>

#include "runtime/core/debug_log.h"
#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/media/media_folders.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/named_images.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/render/texture_registry.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

// A soft limit: pinned entries are passed over, so the loaded list can grow beyond it.
constexpr std::size_t kMaxLoadedRules = 4;
constexpr std::size_t kMaxGeneratedRules = 16;
// Bounds the stride too: 4096 * 4 is 16384, far from overflowing 32 bits.
constexpr std::int32_t kMaxGeneratedSide = 4096;

// Without an installed sink the result is 0, which the callers treat as a failed upload.
std::int32_t MakeRuleTexture(const std::uint8_t* pixels, int width, int height, int stride) {
  ImageTextureSink* sink = GetImageTextureSink();
  return sink == nullptr ? 0 : sink->CreateSystemUiTextureFromBgra32(pixels, width, height, stride);
}

void ReleaseRuleTexture(std::int32_t id) {
  if (id <= 0) return;
  UntrackTextureResource(id);
  if (ImageTextureSink* sink = GetImageTextureSink()) sink->ReleaseTexture(id);
}

void GiveSize(const RuleImageCache::Entry& e, std::int32_t* width, std::int32_t* height) {
  if (width != nullptr) *width = e.width;
  if (height != nullptr) *height = e.height;
}

}  // namespace

RuleImageCache& RuleImageCache::Instance() {
  static RuleImageCache cache;
  return cache;
}

void RuleImageCache::SetPinProbe(std::function<bool(std::int32_t)> probe) { m_pin_probe = std::move(probe); }

bool RuleImageCache::Pinned(std::int32_t texture) const {
  return texture != 0 && m_pin_probe && m_pin_probe(texture);
}

// Callers give up their entry for this texture, so a parked id lives on in m_parked alone until
// ReleaseUnpinned finds it free.
void RuleImageCache::Drop(std::int32_t texture) {
  if (texture == 0) return;
  if (Pinned(texture)) {
    m_parked.push_back(texture);
  } else {
    ReleaseRuleTexture(texture);
  }
}

void RuleImageCache::ReleaseUnpinned() {
  if (m_parked.empty()) return;
  // Only ids that are still pinned are carried over, so a released id cannot be released a second
  // time by the next sweep.
  std::vector<std::int32_t> still;
  for (std::int32_t id : m_parked) {
    if (Pinned(id)) {
      still.push_back(id);
    } else {
      ReleaseRuleTexture(id);
    }
  }
  m_parked = std::move(still);
}

// On a result of 0 the width and height are left untouched, so a caller that reads them regardless
// must set them first.
std::int32_t RuleImageCache::GetTexture(std::string_view name, std::int32_t* width, std::int32_t* height) {
  if (name.empty()) return 0;
  ReleaseUnpinned();
  for (const Entry& e : m_registered) {
    if (e.name == name && e.texture != 0) {
      GiveSize(e, width, height);
      return e.texture;
    }
  }
  // Generated names exist only in the registered list; a miss ends here and never reaches the file
  // search or its missing-file notice.
  if (name.front() == '@') return 0;
  // Raised before the search, so a hit or a new entry gets a higher stamp than any entry already
  // in the list.
  ++m_use_counter;
  for (Entry& e : m_loaded) {
    if (e.name == name && e.texture != 0) {
      e.lastUse = m_use_counter;
      GiveSize(e, width, height);
      return e.texture;
    }
  }
  Entry added;
  added.name = std::string(name);
  // Loading comes before eviction: a picture that fails to load costs no cached one its place.
  if (!LoadRuleImage(name, &added.texture, &added.width, &added.height)) return 0;
  if (m_loaded.size() >= kMaxLoadedRules) {
    // The one used longest ago goes, unless something still draws through
    // it; with every entry pinned the list grows until one is free again.
    auto oldest = m_loaded.end();
    // With stamps 7, 3, 5 and 9 and the entry stamped 3 pinned, the one stamped 5 goes. One load
    // evicts at most one entry.
    for (auto it = m_loaded.begin(); it != m_loaded.end(); ++it) {
      if (Pinned(it->texture)) continue;
      if (oldest == m_loaded.end() || it->lastUse < oldest->lastUse) oldest = it;
    }
    if (oldest != m_loaded.end()) {
      ReleaseRuleTexture(oldest->texture);
      m_loaded.erase(oldest);
    }
  }
  added.lastUse = m_use_counter;
  m_loaded.push_back(added);
  GiveSize(added, width, height);
  return added.texture;
}

void RuleImageCache::Register(std::string_view name, std::int32_t texture, std::int32_t width,
                              std::int32_t height) {
  // Removing the old entry first keeps a replacement from counting against the limit: renewing one
  // of 16 names evicts no other. The renewed name moves to the end and so becomes the youngest.
  // The texture must be a new id, since the one held under this name is dropped here.
  Remove(name);
  if (m_registered.size() >= kMaxGeneratedRules) {
    Drop(m_registered.front().texture);
    m_registered.erase(m_registered.begin());
  }
  m_registered.push_back({std::string(name), texture, width, height, 0});
}

void RuleImageCache::Remove(std::string_view name) {
  const auto it = std::find_if(m_registered.begin(), m_registered.end(), [&](const Entry& e) { return e.name == name; });
  if (it != m_registered.end()) {
    // Copied out because the erase invalidates the iterator.
    const std::int32_t texture = it->texture;
    m_registered.erase(it);
    Drop(texture);
  }
  ReleaseUnpinned();
}

// The use counter and the pin probe survive; only the lists are emptied.
void RuleImageCache::Forget() {
  m_registered.clear();
  m_loaded.clear();
  m_parked.clear();
}

// The pin probe is not asked, so nothing may still draw through these ids when this runs.
void RuleImageCache::Clear() {
  for (const Entry& e : m_registered) ReleaseRuleTexture(e.texture);
  for (const Entry& e : m_loaded) ReleaseRuleTexture(e.texture);
  for (std::int32_t id : m_parked) ReleaseRuleTexture(id);
  Forget();
  m_use_counter = 0;
}

bool RegisterGeneratedRuleImage(std::string_view name, const std::uint8_t* bgra, std::int32_t width,
                                std::int32_t height) {
  // All checks come before the upload, so a refused call leaves an existing picture of that name
  // in place. After a successful one the cache owns the texture.
  if (name.empty() || name.front() != '@' || bgra == nullptr || width < 1 || width > kMaxGeneratedSide ||
      height < 1 || height > kMaxGeneratedSide) {
    return false;
  }
  const std::int32_t texture = MakeRuleTexture(bgra, width, height, width * 4);
  if (texture == 0) return false;
  RuleImageCache::Instance().Register(name, texture, width, height);
  return true;
}

void ReleaseRuleImage(std::string_view name) { RuleImageCache::Instance().Remove(name); }

std::string RuleFolder() {
  std::string folder = GetFolder("rule");
  return folder.empty() ? std::string("data7/rule") : folder;
}

// With png configured, "wipe" gives "<rule folder>/wipe.png" and then "wipe.png"; "a/wipe.jpg"
// gives only itself.
std::vector<std::string> RuleImageCandidates(std::string_view name) {
  const bool has_extension = name.find('.') != std::string_view::npos;
  const bool has_path = name.find_first_of("/\\") != std::string_view::npos;
  std::string file(name);
  if (!has_extension) {
    // The image loader's setting: System.setExtension changes it, and it
    // starts as png.
    const std::string& extension = GetExtensionOfKind("image");
    if (extension.empty()) return {};
    file += "." + extension;
  }
  std::vector<std::string> candidates;
  if (!has_path) candidates.push_back(RuleFolder() + "/" + file);
  candidates.push_back(file);
  return candidates;
}

bool LoadRuleImage(std::string_view name, std::int32_t* texture, std::int32_t* width, std::int32_t* height) {
  *texture = *width = *height = 0;
  std::string path;
  for (const std::string& candidate : RuleImageCandidates(name)) {
    if (StorageResolver::Instance().ResolvePath(candidate, &path) && !path.empty()) break;
    // A path left by a failed try must not pass for a found file after the last candidate.
    path.clear();
  }
  if (path.empty()) {
    const std::string folder = RuleFolder();
    DebugLog("[ルール画像] 見つからない: " + std::string(name) + " (" + folder + ")\n");
    ShowMissingResourceNotice(folder + "/" + std::string(name));
    return false;
  }
  std::vector<std::uint8_t> pixels;
  int w = 0, h = 0, stride = 0;
  const bool vkc = ExtensionOfPath(path) == ".vkc";
  // A .vkc file is loaded without asking for the image decoders; for other files they must be
  // ready before the load is tried.
  if ((!vkc && !EnsureImageDecoders()) || !LoadImageCachedBgra32(path, &pixels, &w, &h, &stride) || w <= 0 ||
      h <= 0) {
    DebugLog("[ルール画像] 読めない: " + std::string(name) + "\n");
    return false;
  }
  const std::int32_t id = MakeRuleTexture(pixels.data(), w, h, stride);
  if (id == 0) return false;
  TrackTextureResource(id, "rule:" + std::string(name), w, h);
  DebugLog("[ルール画像] 読んだ: " + std::string(name) + " " + std::to_string(w) + "x" + std::to_string(h) + "\n");
  *texture = id;
  *width = w;
  *height = h;
  return true;
}

// "Slide" and "s-l_i de" both give 1; an empty text gives 3. Only ASCII letters are folded.
int ParsePopupTransitionKind(std::string_view text) {
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '-' || c == '_') continue;
    word += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (word == "fade") return 0;
  if (word == "slide") return 1;
  if (word == "scale") return 2;
  return 3;
}

}  // namespace torvex
