/*
 * Keeps the mask slots and the tables that tie pictures to them, and works out the numbers needed
 * to draw them. The setters check their input before touching a slot, so a refused call leaves the
 * mask as it was. Items, bindings and moves then need a mask that one of those setters has made
 * present. Each accepted change ends in NotifyChanged, which refreshes the summary flags the fast
 * paths rely on and calls the listener. Tick is the exception: it changes geometry silently and
 * reports through its result. No lock is taken, so callers must not overlap.
 */
#include "runtime/render/mask_layers.h"

#include <algorithm>
#include <cmath>

#include "runtime/storage/path_forms.h"

namespace torvex {
namespace {

std::function<void(int)>& MaskClearedHook() {
  static std::function<void(int)> hook;
  return hook;
}

// The longest timed move, the ceiling the other timed screen effects keep
// too. An infinite or huge time would start a move that never ends: the
// elapsed time, summed in f32 frame by frame, stops growing long before it.
constexpr float kMaskMoveMaxMs = 60000.0f;

// Infinity and NaN become 0 as well, so a stored radius or soft edge is finite.
float NonNegative(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

// The two halves of ease-in-out meet at t = 0.5, where both give 0.5; t = 0.25 gives 0.125 and t =
// 0.75 gives 0.875. Move stores the ease number unchecked, and an unknown one runs linearly here.
float MaskEaseValue(int ease, float t) {
  switch (ease) {
    case kMaskEaseIn:
      return t * t;
    case kMaskEaseOut:
      return (2.0f - t) * t;
    case kMaskEaseInOut:
      return t < 0.5f ? 2.0f * t * t : (4.0f - 2.0f * t) * t - 1.0f;
    default:
      return t;
  }
}

float Lerp(float from, float to, float e) { return from + (to - from) * e; }

}  // namespace

bool IsFiniteMaskGeometry(const MaskGeometry& g) {
  return std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.w) && std::isfinite(g.h) &&
         std::isfinite(g.rot) && std::isfinite(g.opacity);
}

MaskLayers& GetMaskLayers() {
  static MaskLayers masks;
  return masks;
}

void SetMaskClearedHook(std::function<void(int)> hook) { MaskClearedHook() = std::move(hook); }

// Entry 0 is the scratch record. It is reset on each out-of-range request, so nothing written to
// it lasts until the next one, and callers can use the reference without a check.
MaskTexture& GetMaskTexture(int n) {
  static std::array<MaskTexture, kMaskCount + 1> textures{};
  MaskTexture& t = textures[(n >= 1 && n <= kMaskCount) ? static_cast<std::size_t>(n) : 0];
  if (n < 1 || n > kMaskCount) t = MaskTexture{};
  return t;
}

std::array<MovieLayerDraw, kMovieLayerCount>& GetMovieLayerDrawCache() {
  static std::array<MovieLayerDraw, kMovieLayerCount> cache{};
  return cache;
}

// A slot whose kind is None counts as absent. Methods that pass IsActive first can therefore index
// slots[n - 1] without a range check of their own.
const MaskSlot* MaskLayers::GetSlot(int n) const {
  if (n < 1 || n > kMaskCount) return nullptr;
  const MaskSlot& s = slots[static_cast<std::size_t>(n - 1)];
  return s.kind == MaskKind::None ? nullptr : &s;
}

bool MaskLayers::IsActive(int n) const { return GetSlot(n) != nullptr; }

// Rebuilds the flags from scratch, then calls the listener, which thus sees them up to date. Code
// that writes slots or binding tables directly must call this afterwards, because Tick, GetBinding
// and ClearAll return early on these flags.
void MaskLayers::NotifyChanged() {
  anyActive = 0;
  anyMoving = 0;
  for (const MaskSlot& s : slots) {
    if (s.kind == MaskKind::None) continue;
    anyActive = 1;
    if (s.moving) anyMoving = 1;
  }
  const auto any = [](const auto& table) {
    return std::any_of(table.begin(), table.end(), [](std::int32_t v) { return v != 0; });
  };
  anyBinding = (any(bindBg) || any(bindChara) || any(bindSprite) || any(bindCg)) ? 1 : 0;
  if (onChanged) onChanged();
}

void MaskLayers::SetImage(int n, const std::string& path, int channel, bool invert, const MaskGeometry& geometry,
                          MaskLevel level) {
  if (n < 1 || n > kMaskCount || path.empty() || !IsFiniteMaskGeometry(geometry)) return;
  MaskSlot& s = slots[static_cast<std::size_t>(n - 1)];
  s.kind = MaskKind::Image;
  s.source = path;
  s.channel = channel == 1 ? 1 : 0;
  s.invert = invert ? 1 : 0;
  s.geometry = geometry;
  s.level = level;
  // A move still running would overwrite the new geometry on the next Tick.
  s.moving = 0;
  s.points.clear();
  // Source and items have separate revisions, so a new picture can be told apart from a change in
  // the group drawn through it.
  ++s.sourceRevision;
  NotifyChanged();
}

void MaskLayers::SetShape(int n, MaskShape shape, const MaskGeometry& geometry, float radius, float soft,
                          bool invert, MaskLevel level) {
  if (n < 1 || n > kMaskCount || !IsFiniteMaskGeometry(geometry)) return;
  MaskSlot& s = slots[static_cast<std::size_t>(n - 1)];
  s.kind = MaskKind::Shape;
  s.source.clear();
  s.channel = 1;
  s.radius = NonNegative(radius);
  s.soft = NonNegative(soft);
  s.shape = shape;
  s.geometry = geometry;
  s.invert = invert ? 1 : 0;
  s.level = level;
  s.moving = 0;
  // An outline comes only from SetPolygon: with the points gone, RasterizeMaskShape answers false
  // for MaskShape::Polygon.
  s.points.clear();
  ++s.sourceRevision;
  NotifyChanged();
}

void MaskLayers::SetPolygon(int n, const std::vector<std::pair<float, float>>& points, float soft, bool invert,
                            MaskLevel level) {
  if (n < 1 || n > kMaskCount || points.size() < 3) return;
  // Only the points that will be kept are checked, so a non-finite 65th point does not refuse the
  // call.
  const std::size_t count = std::min(points.size(), kMaskPolygonLimit);
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(points[i].first) || !std::isfinite(points[i].second)) return;
  }
  MaskSlot& s = slots[static_cast<std::size_t>(n - 1)];
  s.kind = MaskKind::Shape;
  s.shape = MaskShape::Polygon;
  s.source.clear();
  s.channel = 1;
  s.radius = 0;
  s.soft = NonNegative(soft);
  s.invert = invert ? 1 : 0;
  s.level = level;
  s.moving = 0;
  s.points.assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(count));
  float min_x = s.points[0].first, max_x = min_x, min_y = s.points[0].second, max_y = min_y;
  for (const auto& [x, y] : s.points) {
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  // The box follows from the points, with no rotation and full opacity. Sides are at least 1:
  // points (100,50), (300,50), (200,50) give a 200x1 box, which GetUvTransform still accepts, as
  // it needs sides above 0.5.
  s.geometry = MaskGeometry{min_x, min_y, std::max(max_x - min_x, 1.0f), std::max(max_y - min_y, 1.0f), 0, 1};
  ++s.sourceRevision;
  NotifyChanged();
}

void MaskLayers::SetVideo(int n, const std::string& source, bool invert, bool loop, const MaskGeometry& geometry,
                          MaskLevel level) {
  if (n < 1 || n > kMaskCount || source.empty() || !IsRelativePathList(source) || !IsFiniteMaskGeometry(geometry)) {
    return;
  }
  MaskSlot& s = slots[static_cast<std::size_t>(n - 1)];
  s.kind = MaskKind::Video;
  s.source = source;
  s.loop = loop ? 1 : 0;
  // A movie frame masks by brightness, so GetMaskMode answers 1, or 3 when inverted.
  s.channel = 0;
  s.shape = MaskShape::Rect;
  s.radius = 0;
  s.soft = 0;
  s.invert = invert ? 1 : 0;
  s.geometry = geometry;
  s.level = level;
  s.moving = 0;
  s.points.clear();
  ++s.sourceRevision;
  NotifyChanged();
}

void MaskLayers::AddItem(int n, const MaskItem& item) {
  if (!IsActive(n) || item.name.empty()) return;
  // Zero or negative sizes pass; PlaceMaskItem replaces them with the texture's size in rect mode.
  if (!std::isfinite(item.x) || !std::isfinite(item.y) || !std::isfinite(item.w) || !std::isfinite(item.h) ||
      !std::isfinite(item.alpha)) {
    return;
  }
  MaskSlot& s = slots[static_cast<std::size_t>(n - 1)];
  if (s.items.size() >= static_cast<std::size_t>(kMaskItemLimit)) return;
  s.items.push_back(item);
  ++s.itemRevision;
  NotifyChanged();
}

void MaskLayers::ClearItems(int n) {
  if (!IsActive(n)) return;
  MaskSlot& s = slots[static_cast<std::size_t>(n - 1)];
  if (s.items.empty()) return;
  s.items.clear();
  ++s.itemRevision;
  NotifyChanged();
}

void MaskLayers::Clear(int n) {
  if (!IsActive(n)) return;
  MaskSlot& s = slots[static_cast<std::size_t>(n - 1)];
  // The revisions outlive the reset and move on. Falling back to the default 1 could repeat a
  // number already used for other content.
  const std::int32_t source_revision = s.sourceRevision + 1;
  const std::int32_t item_revision = s.itemRevision + 1;
  s = MaskSlot{};
  s.sourceRevision = source_revision;
  s.itemRevision = item_revision;
  const auto unbind = [n](auto& table) { std::replace(table.begin(), table.end(), n, 0); };
  unbind(bindBg);
  unbind(bindChara);
  unbind(bindSprite);
  unbind(bindCg);
  // By now the slot is absent and its bindings are gone, but the summary flags still hold their
  // old values until NotifyChanged below.
  if (MaskClearedHook()) MaskClearedHook()(n);
  NotifyChanged();
}

void MaskLayers::ClearAll() {
  if (!anyActive && !anyBinding) return;
  for (int n = 1; n <= kMaskCount; ++n) Clear(n);
  // Clear skips absent masks, so a number written straight into a table for such a mask is removed
  // only here.
  bindBg.fill(0);
  bindChara.fill(0);
  bindSprite.fill(0);
  bindCg.fill(0);
  NotifyChanged();
}

std::pair<std::int32_t*, int> MaskLayers::GetBindingTable(MaskBindKind kind) {
  switch (kind) {
    case MaskBindKind::Bg:
      return {bindBg.data(), static_cast<int>(bindBg.size())};
    case MaskBindKind::Chara:
      return {bindChara.data(), static_cast<int>(bindChara.size())};
    case MaskBindKind::Sprite:
      return {bindSprite.data(), static_cast<int>(bindSprite.size())};
    case MaskBindKind::Cg:
      return {bindCg.data(), static_cast<int>(bindCg.size())};
  }
  return {nullptr, 0};
}

// The table stores the mask number itself, not the slot index, which leaves 0 to mean unbound. A
// target holds one mask, the latest bound, while one mask may serve many targets. The CG table has
// a single entry, so its index is ignored.
void MaskLayers::Bind(int n, MaskBindKind kind, int index) {
  if (!IsActive(n)) return;
  auto [table, count] = GetBindingTable(kind);
  if (kind == MaskBindKind::Cg) index = 0;
  if (table != nullptr && index >= 0 && index < count) table[index] = n;
  NotifyChanged();
}

void MaskLayers::Unbind(MaskBindKind kind, int index) {
  auto [table, count] = GetBindingTable(kind);
  if (kind == MaskBindKind::Cg) index = 0;
  if (table != nullptr && index >= 0 && index < count) table[index] = 0;
  NotifyChanged();
}

int MaskLayers::GetBinding(MaskBindKind kind, int index) const {
  if (!anyBinding) return 0;
  // The cast only lets this const method share the table lookup; nothing is written through the
  // pointer.
  auto [table, count] = const_cast<MaskLayers*>(this)->GetBindingTable(kind);
  if (kind == MaskBindKind::Cg) index = 0;
  if (table == nullptr || index < 0 || index >= count) return 0;
  return table[index];
}

void MaskLayers::Move(int n, const MaskGeometry& target, float durationMs, int ease) {
  if (!IsActive(n) || !IsFiniteMaskGeometry(target)) return;
  MaskSlot& s = slots[static_cast<std::size_t>(n - 1)];
  // Written as a negation so that NaN, which fails every comparison, also takes the jump.
  if (!(durationMs > 0)) {
    s.geometry = target;
    s.moving = 0;
  } else {
    // Starts from the geometry of this moment, so a move issued in the middle of another continues
    // without a jump.
    s.moveFrom = s.geometry;
    s.moveTo = target;
    s.moveElapsedMs = 0;
    s.moveDurationMs = std::min(durationMs, kMaskMoveMaxMs);
    s.moveEase = ease;
    s.moving = 1;
  }
  NotifyChanged();
}

bool MaskLayers::Tick(float dtMs) {
  if (!anyMoving) return false;
  bool still = false;
  for (MaskSlot& s : slots) {
    if (s.kind == MaskKind::None || !s.moving) continue;
    s.moveElapsedMs += dtMs;
    // The end assigns the target itself, so no rounding from the interpolation remains in the
    // resting geometry.
    if (s.moveDurationMs <= 0 || s.moveElapsedMs / s.moveDurationMs >= 1.0f) {
      s.geometry = s.moveTo;
      s.moving = 0;
      continue;
    }
    const float t = std::clamp(s.moveElapsedMs / s.moveDurationMs, 0.0f, 1.0f);
    const float e = MaskEaseValue(s.moveEase, t);
    const MaskGeometry& a = s.moveFrom;
    const MaskGeometry& b = s.moveTo;
    // With ease-in, 400 ms into a 1000 ms move, t = 0.4 and e = 0.16, so x from 100 to 200 stands
    // at 116. Rotation is blended as a plain number: 350 to 10 degrees turns back through 180, not
    // across 0.
    s.geometry = MaskGeometry{Lerp(a.x, b.x, e),     Lerp(a.y, b.y, e),   Lerp(a.w, b.w, e),
                              Lerp(a.h, b.h, e),     Lerp(a.rot, b.rot, e), Lerp(a.opacity, b.opacity, e)};
    still = true;
  }
  anyMoving = still ? 1 : 0;
  // Also true on the frame that ends the last move, since the geometry changed once more.
  return true;
}

int MaskLayers::GetMaskMode(int n) const {
  const MaskSlot* s = GetSlot(n);
  if (s == nullptr) return 0;
  // Generated shapes carry their coverage in alpha, whatever the channel field says.
  if (s->kind == MaskKind::Shape || s->channel == 1) return s->invert ? 4 : 2;
  return s->invert ? 3 : 1;
}

bool MaskLayers::GetUvTransform(int n, float insetU, float insetV, float out[6]) const {
  const MaskSlot* slot = GetSlot(n);
  if (slot == nullptr) return false;
  const MaskGeometry& g = slot->geometry;
  if (!(g.w > 0.5f) || !(g.h > 0.5f)) return false;
  const double theta = -static_cast<double>(g.rot) * 3.1415927 / 180.0;
  const double c = std::cos(theta), s = std::sin(theta);
  const double cx = g.x + g.w / 2.0, cy = g.y + g.h / 2.0;
  // The map undoes the rotation about the centre, then scales so that the mask's edges land on the
  // insets and its centre on 0.5. Unrotated with x = 100, w = 200 and insetU = 0.1, su is 0.004
  // and out[2] is -0.3, so design x 100 gives u 0.1 and 300 gives 0.9.
  const double su = (1.0 - 2.0 * insetU) / g.w, sv = (1.0 - 2.0 * insetV) / g.h;
  out[0] = static_cast<float>(c * su);
  out[1] = static_cast<float>(-s * su);
  out[2] = static_cast<float>(0.5 - (c * cx - s * cy) * su);
  out[3] = static_cast<float>(s * sv);
  out[4] = static_cast<float>(c * sv);
  out[5] = static_cast<float>(0.5 - (c * cy + s * cx) * sv);
  return true;
}

MaskRect PlaceMaskItem(const MaskItem& item, int textureWidth, int textureHeight) {
  // An unknown texture size counts as 1, which keeps the divisions below off zero.
  const float tw = textureWidth <= 0 ? 1.0f : static_cast<float>(textureWidth);
  const float th = textureHeight <= 0 ? 1.0f : static_cast<float>(textureHeight);
  // Here x is the centre, y is ignored and the picture stands on the bottom edge. It is shrunk to
  // 720 high but never enlarged: 600x1440 at x = 640 becomes 300x720 at (490, 0).
  if (item.mode == kMaskItemStand) {
    const float s = th > 720.0f ? 720.0f / th : 1.0f;
    const float w = s * tw, h = s * th;
    return {item.x - w / 2.0f, 720.0f - h, w, h};
  }
  if (item.mode == kMaskItemRect) {
    const float w = item.w > 0 ? item.w : tw;
    const float h = item.h > 0 ? item.h : th;
    return {item.x, item.y, w, h};
  }
  // Any other mode fits the whole picture on the screen, enlarging if needed, and centres it:
  // 640x480 scales by 1.5 to 960x720 at x = 160.
  const float s = std::min(720.0f / th, 1280.0f / tw);
  const float w = s * tw, h = s * th;
  return {(1280.0f - w) / 2.0f, (720.0f - h) / 2.0f, w, h};
}

}  // namespace torvex
