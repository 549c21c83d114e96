// The title's labels: one text texture per distinct text, font and style,
// shared through a cache of at most 256 entries.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>

#include "platform/text.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/render/render_core.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/text/text_textures.h"

namespace torvex {
namespace {

// A soft limit: it is checked only when a new texture goes in, and if labels show all the cached
// ones the insert still goes ahead.
constexpr std::size_t kCacheLimit = 256;

std::unordered_map<std::string, std::int32_t>& Cache() { return HostState().titleLabelCache; }

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
int LabelRound(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

bool UsedByALabel(std::int32_t texture) {
  for (const TitleLabel& label : GetTitleState().labels) {
    if (label.texture == texture) return true;
  }
  return false;
}

// Frees the first cached texture no label shows; nothing when all are shown.
void EvictOne() {
  auto& cache = Cache();
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (UsedByALabel(it->second)) continue;
    std::int32_t id = it->second;
    ReleaseHostTexture(&id);
    cache.erase(it);
    // The erase has invalidated the iterator, so the loop must end here.
    return;
  }
}

// Draws the text into a buffer of w by h pixels, four bytes each, and uploads it; 0 means there is
// no texture. The text colour has its first and third bytes swapped on the way: 0xFF112233 becomes
// 0x332211.
std::int32_t RenderLabel(const TitleLabel& label) {
  TextTextureSpec spec;
  spec.text = Utf8ToWide(label.text);
  // The renderer takes red in the low byte, without alpha.
  spec.colour = ((label.color & 0xFFu) << 16) | (label.color & 0xFF00u) | ((label.color >> 16) & 0xFFu);
  spec.width = label.w;
  spec.height = label.h;
  spec.emSize = label.size;
  spec.style = label.bold ? 1 : 0;
  spec.align = label.align;
  spec.family = label.fontFamily;
  spec.outlineColour = label.outlineColor;
  spec.outlineWidth = label.outlineWidth;
  std::vector<std::uint8_t> pixels;
  if (!RenderTextPixels(spec, &pixels)) return 0;
  return CreateHostTexture(pixels.data(), label.w, label.h, label.w * 4);
}

// A label that has a texture is left alone, so code that changes a label's look must set its
// texture to 0 or the old picture stays. Otherwise an equal label's cached texture is shared, and
// only failing that is the text drawn.
void EnsureLabelTexture(TitleLabel& label) {
  if (label.texture != 0) return;
  const std::string key = TitleLabelCacheKey(label);
  auto& cache = Cache();
  if (auto it = cache.find(key); it != cache.end()) {
    label.texture = it->second;
    return;
  }
  label.texture = RenderLabel(label);
  // A failed draw is not cached; the label keeps 0 and is tried again on the next pass that shows
  // it.
  label.renderFailed = label.texture == 0;
  if (label.texture == 0) return;
  // Room is made before the insert: at 256 entries one goes and the new one brings the count back
  // to 256.
  if (cache.size() >= kCacheLimit) EvictOne();
  cache[key] = label.texture;
}

}  // namespace

// Holds each label value that RenderLabel draws from, so labels with equal keys can share a
// texture; a new drawing option must be added here too. Position and id stay out because they do
// not alter the pixels.
std::string TitleLabelCacheKey(const TitleLabel& label) {
  char values[160];
  std::snprintf(values, sizeof(values), "|%d|%d|%u|%d|%.1f|%d|%u|%d", label.w, label.h, label.color, label.align,
                static_cast<double>(label.size), label.bold ? 1 : 0, label.outlineColor, label.outlineWidth);
  return label.text + "|" + label.fontFamily + values;
}

bool TitleAddLabel(const TitleLabel& given) {
  if (given.id.empty()) return false;
  TitleLabel label = given;
  // An outline needs a width of at least 1 and a non-zero top byte in its colour, otherwise both
  // become 0: 0x00FF0000 means no outline, while 0x80FF0000 with width 9 is kept with width 4.
  // This comes before the comparison below, so adding the same label again counts as unchanged.
  if (label.outlineWidth < 1 || label.outlineColor < 0x01000000u) {
    label.outlineColor = 0;
    label.outlineWidth = 0;
  } else {
    label.outlineWidth = std::min(label.outlineWidth, 4);
  }
  RefreshTitleHoldOff();
  TitleState& t = GetTitleState();
  for (TitleLabel& existing : t.labels) {
    if (existing.id != label.id) continue;
    const bool changed = existing.x != label.x || existing.y != label.y || existing.w != label.w ||
                         existing.h != label.h || existing.text != label.text || existing.size != label.size ||
                         existing.color != label.color || existing.bold != label.bold ||
                         existing.align != label.align || existing.outlineColor != label.outlineColor ||
                         existing.outlineWidth != label.outlineWidth;
    // Font family and layer stay those of the existing label, whatever the caller passed, which is
    // why the comparison leaves them out.
    label.fontFamily = existing.fontFamily;
    label.front = existing.front;
    // A label that only moved also gets 0, but its key is the same, so the cache normally gives
    // the texture back without a new draw.
    label.texture = changed ? 0 : existing.texture;
    label.renderFailed = changed ? false : existing.renderFailed;
    existing = label;
    if (changed && t.showing) RebuildSystemUiSprites();
    return true;
  }
  label.fontFamily.clear();
  label.front = false;
  label.texture = 0;
  label.renderFailed = false;
  t.labels.push_back(label);
  if (t.showing) RebuildSystemUiSprites();
  return true;
}

namespace {

// Applies `change` to every label with the id; those it reports changed
// render again.
template <typename Change>
void ChangeLabels(const std::string& id, Change&& change) {
  bool any = false;
  for (TitleLabel& label : GetTitleState().labels) {
    // The id is tested first because calling `change` already writes to the label.
    if (label.id != id || !change(label)) continue;
    label.texture = 0;
    label.renderFailed = false;
    any = true;
  }
  if (any && GetTitleState().showing) RebuildSystemUiSprites();
}

}  // namespace

void SetTitleLabelText(const std::string& id, const std::string& text) {
  // The exchange stores the new text and returns the old one, so one expression both sets and
  // compares.
  ChangeLabels(id, [&](TitleLabel& label) { return std::exchange(label.text, text) != text; });
}

void SetTitleLabelFont(const std::string& id, const std::string& family) {
  ChangeLabels(id, [&](TitleLabel& label) { return std::exchange(label.fontFamily, family) != family; });
}

void SetTitleLabelOutline(const std::string& id, std::uint32_t color, int width) {
  if (width < 1 || color < 0x01000000u) {
    color = 0;
    width = 0;
  }
  width = std::min(width, 4);
  ChangeLabels(id, [&](TitleLabel& label) {
    const bool changed = label.outlineColor != color || label.outlineWidth != width;
    label.outlineColor = color;
    label.outlineWidth = width;
    return changed;
  });
}

void ReleaseTitleLabelTextures() {
  if (GetImageTextureSink() == nullptr) return;
  for (TitleLabel& label : GetTitleState().labels) {
    if (label.texture == 0) continue;
    // The cache frees what it holds; a texture it no longer holds is the label's own.
    if (!IsLabelTextureCached(label.texture)) ReleaseHostTexture(&label.texture);
    label.texture = 0;
  }
}

void ClearTitleLabels() {
  // Must come before the clear, while the labels still hold their ids. Cached textures stay in the
  // cache for later labels.
  ReleaseTitleLabelTextures();
  GetTitleState().labels.clear();
  GetTitleState().images.clear();
  if (GetTitleState().showing) RebuildSystemUiSprites();
}

void AppendTitleLabelPass(bool front, float origin_x, float origin_y, float scale,
                          std::vector<SystemUiSprite>* out) {
  for (TitleLabel& label : GetTitleState().labels) {
    if (label.front != front || label.text.empty() || label.w <= 0 || label.h <= 0) continue;
    if (IsTitleElementHiddenByGlide(label.id)) continue;
    // Textures are made only here, after the checks above, so a hidden, empty or zero-sized label
    // costs no drawing.
    EnsureLabelTexture(label);
    if (label.texture == 0) continue;
    SystemUiSprite s;
    s.textureId = label.texture;
    // Origin and offset are rounded apart, so a label's offset does not depend on the origin's
    // fraction: origin 10.4 and offset 4.4 give 10 + 4 = 14, not 15.
    s.x = LabelRound(origin_x) + LabelRound(scale * static_cast<float>(label.x));
    s.y = LabelRound(origin_y) + LabelRound(scale * static_cast<float>(label.y));
    s.width = LabelRound(scale * static_cast<float>(label.w));
    s.height = LabelRound(scale * static_cast<float>(label.h));
    s.opacity = 1.0f;
    out->push_back(s);
  }
}

void ClearLabelTextureCache() {
  for (auto& [key, id] : Cache()) {
    std::int32_t texture = id;
    ReleaseHostTexture(&texture);
  }
  Cache().clear();
  // Labels hold bare ids, so they must go back to 0 once the textures are released; the next pass
  // draws them again.
  for (TitleLabel& label : GetTitleState().labels) label.texture = 0;
}

std::size_t LabelTextureCacheSize() { return Cache().size(); }

// Searches the values, as the map is keyed by look and not by id; 0 means no texture and does not
// count as cached.
bool IsLabelTextureCached(std::int32_t texture) {
  return texture != 0 && std::any_of(Cache().begin(), Cache().end(),
                                     [&](const auto& entry) { return entry.second == texture; });
}

// Drops the ids without releasing the textures, unlike ClearLabelTextureCache.
void ForgetLabelTextures() {
  Cache().clear();
  for (TitleLabel& label : GetTitleState().labels) label.texture = 0;
}

}  // namespace torvex
