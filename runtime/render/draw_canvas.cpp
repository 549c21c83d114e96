/*
 * Queues vector shapes per canvas, rasterises them on the processor into BGRA pixels and keeps a
 * texture in step with them. AddShape limits the input and raises the revision; SyncCanvasTexture
 * compares that revision with the one stored in the cache entry and renders and uploads only when
 * something differs. The screen canvas owns the off-screen targets, while their textures live in a
 * separate cache under the same ids, so DestroyTarget has to clean up both. ComposeDrawCanvasAt
 * records the composed revision, which DrawCanvasChangedSinceComposed later checks.
 */
#include "runtime/render/draw_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/render/frame_composition.h"

namespace torvex {
namespace {

constexpr float kBox = 1000000.0f;
constexpr std::size_t kFlattenQueue = 65536;
// Caps a single target and also the texture ComposeDrawCanvasAt makes for the screen canvas.
constexpr long long kTargetPixels = 8388608;
constexpr long long kAllTargetPixels = 16777216;

bool Finite(float v) { return std::isfinite(v); }

float CanvasClamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

std::uint8_t Byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Borrows the caller's BGRA buffer. Blend does no bounds check, so the callers limit x and y to
// the buffer first.
struct Raster {
  std::uint8_t* pixels;
  int width, height;
  void Blend(int x, int y, const CanvasShape& s, float coverage) {
    BlendPixelOver(pixels + (static_cast<std::size_t>(y) * width + x) * 4, s.r, s.g, s.b,
                   coverage * static_cast<float>(std::clamp(s.a, 0, 255)) / 255.0f);
  }
};

// Each pixel gets the fraction of its square that the rectangle covers.
void FillRectCoverage(Raster& r, float x, float y, float w, float h, const CanvasShape& s) {
  // Written as a negation so that NaN is rejected together with zero and negative sizes.
  if (!(w > 0) || !(h > 0)) return;
  const int x0 = std::max(0, static_cast<int>(std::floor(x))), x1 = std::min(r.width, static_cast<int>(std::ceil(x + w)));
  const int y0 = std::max(0, static_cast<int>(std::floor(y))), y1 = std::min(r.height, static_cast<int>(std::ceil(y + h)));
  for (int py = y0; py < y1; ++py) {
    const float cy = std::min(y + h, py + 1.0f) - std::max(y, static_cast<float>(py));
    if (cy <= 0) continue;
    for (int px = x0; px < x1; ++px) {
      // Overlap of the pixel's column with the rectangle: x 0.25 and width 1 give pixel 0 a share
      // of 0.75 and pixel 1 a share of 0.25.
      const float cx = std::min(x + w, px + 1.0f) - std::max(x, static_cast<float>(px));
      if (cx > 0) r.Blend(px, py, s, cx * cy);
    }
  }
}

// Falls linearly from 1 at inner - f to 0 at inner + f. With inner 2 and f 0.75, a distance of
// 1.25 gives 1, 2 gives 0.5 and 2.75 gives 0. Without a feather the edge is hard, which also
// avoids dividing by zero.
float Coverage(float inner, float d, float f) {
  if (f <= 0) return d <= inner ? 1.0f : 0.0f;
  return CanvasClamp01((inner + f - d) / (2 * f));
}

void RasteriseCircle(Raster& r, float cx, float cy, float radius, bool filled, float half, float feather,
                     const CanvasShape& s) {
  const float reach = radius + (filled ? 0 : half) + feather + 1;
  const int y0 = std::max(0, static_cast<int>(std::floor(cy - reach))), y1 = std::min(r.height, static_cast<int>(std::ceil(cy + reach)));
  const int x0 = std::max(0, static_cast<int>(std::floor(cx - reach))), x1 = std::min(r.width, static_cast<int>(std::ceil(cx + reach)));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      // A disc measures from the centre; a ring measures how far the pixel is from the outline, so
      // half is half the stroke width.
      const float c = filled ? Coverage(radius, d, feather) : Coverage(half, std::fabs(d - radius), feather);
      if (c > 0) r.Blend(x, y, s, c);
    }
  }
}

// w is half the stroke width and f the feather.
void RasteriseThickLine(Raster& r, float x0, float y0, float x1, float y1, float w, float f, const CanvasShape& s) {
  const float ext = w + f + 1;
  // The box is wider than the buffer by the stroke's reach, so the ends made by clipping, and
  // their round caps, stay outside the visible pixels.
  if (!ClipSegmentToBox(&x0, &y0, &x1, &y1, -ext, -ext, r.width + ext, r.height + ext)) return;
  const float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  const int row0 = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - (w + f))));
  const int row1 = std::min(r.height, static_cast<int>(std::ceil(std::max(y0, y1) + (w + f))) + 1);
  for (int y = row0; y < row1; ++y) {
    const float yc = y + 0.5f;
    // Narrows the row to the stretch of the segment within ext of it, so a long diagonal does not
    // test every pixel of its bounding box. A nearly horizontal line keeps the whole stretch, as
    // dividing by dy would blow up.
    float t0 = 0, t1 = 1;
    if (std::fabs(dy) > 1e-6f) {
      t0 = CanvasClamp01((yc - ext - y0) / dy);
      t1 = CanvasClamp01((yc + ext - y0) / dy);
      if (t0 > t1) std::swap(t0, t1);
    }
    const float xa = x0 + dx * t0, xb = x0 + dx * t1;
    const int c0 = std::max(0, static_cast<int>(std::floor(std::min(xa, xb) - ext)));
    const int c1 = std::min(r.width, static_cast<int>(std::ceil(std::max(xa, xb) + ext)));
    for (int x = c0; x < c1; ++x) {
      const float px = x + 0.5f;
      float t = len2 > 0 ? ((px - x0) * dx + (yc - y0) * dy) / len2 : 0.0f;
      // Clamping the projection makes pixels beyond an end measure to that end, which gives round
      // caps; a segment of zero length becomes a dot.
      t = CanvasClamp01(t);
      const float d = std::hypot(px - (x0 + dx * t), yc - (y0 + dy * t));
      const float c = Coverage(w, d, f);
      if (c > 0) r.Blend(x, y, s, c);
    }
  }
}

void RasteriseShape(Raster& r, const CanvasShape& s, float fx, float fy) {
  if (s.kind > 5) return;
  // A clear still runs with alpha 0, because it overwrites pixels instead of blending.
  if (s.a <= 0 && s.kind != 0) return;
  // Radii and the strokes of lines and circles have no axis of their own, so they use the mean of
  // both scales.
  const float m = (fx + fy) / 2;
  const float t = s.thickness > 0 ? s.thickness : 1.0f;
  switch (s.kind) {
    case 0: {
      const std::uint8_t px[4] = {Byte(s.b), Byte(s.g), Byte(s.r), Byte(s.a)};
      for (std::size_t i = 0; i < static_cast<std::size_t>(r.width) * r.height; ++i) std::memcpy(r.pixels + i * 4, px, 4);
      break;
    }
    case 1: FillRectCoverage(r, s.v[0] * fx, s.v[1] * fy, s.v[2] * fx, s.v[3] * fy, s); break;
    case 2: {
      const float tx = t * fx, ty = t * fy;
      // The stroke is centred on the edge: at scale 1, x 10, width 20 and thickness 2 give bars
      // from 9 to 31.
      const float x = s.v[0] * fx - tx / 2, w = s.v[2] * fx + tx;
      FillRectCoverage(r, x, s.v[1] * fy - ty / 2, w, ty, s);
      FillRectCoverage(r, x, (s.v[1] + s.v[3]) * fy - ty / 2, w, ty, s);
      // The sides fill only the gap between the two bars, so a translucent frame does not blend
      // its corners twice.
      const float side = s.v[3] * fy - ty;
      if (side > 0) {
        FillRectCoverage(r, x, s.v[1] * fy + ty / 2, tx, side, s);
        FillRectCoverage(r, (s.v[0] + s.v[2]) * fx - tx / 2, s.v[1] * fy + ty / 2, tx, side, s);
      }
      break;
    }
    case 3:
      // At least half a pixel of stroke is kept, so a canvas scaled far down does not lose its
      // thin lines.
      RasteriseThickLine(r, s.v[0] * fx, s.v[1] * fy, s.v[2] * fx, s.v[3] * fy, std::max(0.5f, t * m) / 2, 0.75f, s);
      break;
    case 4: {
      const float radius = s.v[2] * m;
      if (radius <= 0) break;
      // The feather stays 0.75 from radius 1 up and shrinks below that: radius 0.5 gives 0.375, so
      // tiny dots are not smeared out.
      RasteriseCircle(r, s.v[0] * fx, s.v[1] * fy, radius, true, 0, 0.75f * (radius / 2) / std::max(radius / 2, 0.5f), s);
      break;
    }
    case 5: {
      const float u = t * m;
      RasteriseCircle(r, s.v[0] * fx, s.v[1] * fy, s.v[2] * m, false, u / 2, 0.75f * u / std::max(u, 0.5f), s);
      break;
    }
    default: break;
  }
}

long long TargetPixels(const DrawCanvas& screen) {
  long long total = 0;
  for (const auto& [id, t] : screen.targets) total += static_cast<long long>(t->width) * t->height;
  return total;
}

}  // namespace

// Narrows the range t0..t1 of the segment edge by edge: a negative p enters the box there, a
// positive one leaves it. From x 0 to 10 with the right edge at 4, p is 10 and q is 4, so t1
// becomes 0.4 and the end moves to 4. On false the caller's points are unchanged.
bool ClipSegmentToBox(float* x0, float* y0, float* x1, float* y1, float left, float top, float right, float bottom) {
  const float dx = *x1 - *x0, dy = *y1 - *y0;
  float t0 = 0, t1 = 1;
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {*x0 - left, right - *x0, *y0 - top, bottom - *y0};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: the segment is wholly inside or outside it, and dividing by p is
    // impossible.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const float r = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, r);
    } else {
      t1 = std::min(t1, r);
    }
    if (t0 > t1) return false;
  }
  // The start is copied because the new end is also computed from it, after *x0 and *y0 have been
  // overwritten.
  const float sx = *x0, sy = *y0;
  *x0 = sx + dx * t0;
  *y0 = sy + dy * t0;
  *x1 = sx + dx * t1;
  *y1 = sy + dy * t1;
  return true;
}

void BlendPixelOver(std::uint8_t* p, int red, int green, int blue, float c) {
  if (!(c > 0)) return;
  const int colour[3] = {std::clamp(blue, 0, 255), std::clamp(green, 0, 255), std::clamp(red, 0, 255)};
  if (c >= 1) {
    for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(colour[i]);
    p[3] = 255;
    return;
  }
  // Colours are stored unmultiplied, so the mix is divided by the total alpha. An opaque pixel of
  // 100 under 200 at coverage 0.5 has a 0.5 and total 1, giving 150.
  const float a = p[3] / 255.0f * (1 - c), total = a + c;
  if (total <= 0) {
    std::memset(p, 0, 4);
    return;
  }
  for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>((p[i] * a + colour[i] * c) / total + 0.5f);
  p[3] = static_cast<std::uint8_t>(std::min(255.0f, total * 255 + 0.5f));
}

void RasteriseCanvasShapes(const DrawCanvas& canvas, std::uint8_t* pixels, int bw, int bh, std::size_t first) {
  Raster r{pixels, bw, bh};
  // Shapes are kept in canvas units and scaled here, so the same queue can be drawn at any buffer
  // size.
  const float fx = static_cast<float>(bw) / canvas.width, fy = static_cast<float>(bh) / canvas.height;
  for (std::size_t i = first; i < canvas.shapes.size(); ++i) RasteriseShape(r, canvas.shapes[i], fx, fy);
}

void DrawCanvas::AddShape(std::uint32_t kind, float a, float b, float c, float d, float thickness, int red,
                          int green, int blue, int alpha) {
  if (!Finite(a) || !Finite(b) || !Finite(c) || !Finite(d) || !Finite(thickness)) return;
  if (kind == 3) {
    // Lines are clipped, not clamped: clamping each end by itself would change the slope.
    if (!ClipSegmentToBox(&a, &b, &c, &d, -kBox, -kBox, kBox, kBox)) return;
  } else {
    a = std::clamp(a, -kBox, kBox);
    b = std::clamp(b, -kBox, kBox);
    c = std::min(c, kBox);
    d = std::min(d, kBox);
    if (kind == 1 || kind == 2) {
      c = std::max(c, -kBox);
      d = std::max(d, -kBox);
    } else if (kind == 4 || kind == 5) {
      // For circles c is the radius and d has no use.
      c = std::max(c, 0.0f);
      d = 0;
    }
  }
  thickness = std::clamp(thickness, 0.0f, 10000.0f);
  shapes.push_back(CanvasShape{kind, {a, b, c, d}, thickness, red, green, blue, alpha});
  ++revision;
  // Cost estimates the pixels a shape touches, with each shape capped at the canvas area. A line
  // of length 100 and thickness 1 counts as 100 * 3 = 300.
  const double area = static_cast<double>(width) * height, t = std::max(thickness, 1.0f) + 2.0;
  double touched = area;
  switch (kind) {
    case 1: touched = std::fabs(static_cast<double>(c) * d); break;
    case 2: touched = (std::fabs(c) + std::fabs(d)) * 2.0 * t; break;
    case 3: touched = std::hypot(c - a, d - b) * t; break;
    case 4: touched = (2.0 * c + 2) * (2.0 * c + 2); break;
    case 5: touched = c * 6.2832 * t; break;
    default: break;
  }
  cost += std::min(area, touched);
  if (shapes.size() > kFlattenQueue) Flatten();
}

// Draws the queue on top of the existing bitmap, or on a transparent one if the size differs. The
// revision stays the same because the visible content does; flattenedTotal keeps the emptied
// commands counted.
void DrawCanvas::Flatten() {
  if (flattened.empty() || flattenedWidth != width || flattenedHeight != height) {
    flattened.assign(static_cast<std::size_t>(width) * height * 4, 0);
    flattenedWidth = width;
    flattenedHeight = height;
  }
  RasteriseCanvasShapes(*this, flattened.data(), width, height, 0);
  flattenedTotal += shapes.size();
  shapes.clear();
  cost = 0;
}

void DrawCanvas::Clear(int red, int green, int blue, int alpha) {
  shapes.clear();
  flattened.clear();
  // Tells pixel buffers that hold earlier commands that drawing only the newer ones on top is no
  // longer enough.
  ++clearRevision;
  flattenedWidth = flattenedHeight = 0;
  flattenedTotal = 0;
  cost = 0;
  // With alpha 0 both the queue and the bitmap stay empty, and ComposeDrawCanvasAt then adds no
  // sprite.
  if (alpha > 0) {
    shapes.push_back(CanvasShape{0, {}, 0, red, green, blue, alpha});
    cost += static_cast<double>(width) * height;
  }
  ++revision;
}

void DrawCanvas::Resize(int w, int h) {
  width = std::clamp(w, 1, 4096);
  height = std::clamp(h, 1, 4096);
  shapes.clear();
  flattened.clear();
  ++revision;
  ++clearRevision;
  flattenedWidth = flattenedHeight = 0;
  flattenedTotal = 0;
  cost = 0;
}

int DrawCanvas::CreateTarget(int w, int h) {
  if (w <= 0 || h <= 0) return 0;
  const long long pixels = static_cast<long long>(w) * h;
  // The product is 64-bit, so large sides cannot overflow before the limits are checked.
  if (pixels > kTargetPixels || targets.size() >= 64 || TargetPixels(*this) + pixels > kAllTargetPixels) return 0;
  // At most 63 targets exist at this point, so 66 successive ids, even across the wrap to 1, must
  // include a free one.
  for (int attempt = 0; attempt < 66; ++attempt) {
    int id = nextTargetId;
    if (id < 1 || id > 2147483646) id = 1;
    nextTargetId = id + 1;
    if (targets.count(id) != 0) continue;
    auto canvas = std::make_unique<DrawCanvas>();
    canvas->Resize(w, h);
    targets.emplace(id, std::move(canvas));
    return id;
  }
  return 0;
}

void DrawCanvas::DestroyTarget(int id) {
  if (id < 1) return;
  CanvasTextureCache& cache = GetCanvasTextureCache();
  if (auto it = cache.targets.find(id); it != cache.targets.end()) {
    ComposedFrameTarget& target = GetComposedFrameTarget();
    // A texture id is released only if both generations still match; one from an earlier
    // generation is merely forgotten.
    if (it->second.texture > 0 && it->second.deviceGeneration == target.GetDeviceGeneration() &&
        it->second.textureGeneration == target.GetTextureGeneration()) {
      target.ReleaseTexture(it->second.texture);
    }
    cache.targets.erase(it);
    // Removing a target leaves the screen canvas's revision alone, so this flag is what makes
    // DrawCanvasChangedSinceComposed answer true.
    cache.dirty = true;
  }
  if (activeTarget == id) activeTarget = 0;
  targets.erase(id);
}

void DrawCanvas::SetActiveTarget(int id) { activeTarget = (id != 0 && targets.count(id) != 0) ? id : 0; }

// The reference may point into targets and dies with DestroyTarget, so fetch it again instead of
// keeping it.
DrawCanvas& DrawCanvas::Active() {
  if (activeTarget != 0) {
    if (auto it = targets.find(activeTarget); it != targets.end()) return *it->second;
  }
  return *this;
}

DrawCanvas& GetDrawCanvas() {
  static DrawCanvas canvas;
  return canvas;
}

CanvasTextureCache& GetCanvasTextureCache() {
  static CanvasTextureCache cache;
  return cache;
}

int SyncCanvasTexture(CanvasTextureEntry* e, DrawCanvas& canvas, int w, int h, bool* changed_id, bool* busy) {
  if (changed_id != nullptr) *changed_id = false;
  if (busy != nullptr) *busy = false;
  if (w <= 0 || h <= 0) return 0;
  ComposedFrameTarget& target = GetComposedFrameTarget();
  const std::uint32_t device = target.GetDeviceGeneration(), textures = target.GetTextureGeneration();
  const bool valid = e->texture != 0 && e->deviceGeneration == device && e->textureGeneration == textures;
  const int old = e->texture;
  bool released = false;
  if (valid && e->revision == canvas.revision && e->width == w && e->height == h) return e->texture;
  // The entry keeps its pixels and replay state between calls, so a buffer that is only behind
  // gets just the newer commands.
  RenderCanvasPixels(canvas, w, h, &e->pixels, &e->replay);
  if (valid) {
    if (e->width == w && e->height == h) {
      // Slot 1 is the canvases' own upload slot.
      const int result = target.UpdateTexturePixelsInSlot(1, e->texture, e->pixels.data(), w, h, w * 4);
      if (result == 0) {
        e->revision = canvas.revision;
        return e->texture;
      }
      if (result == 1) {
        // The stored revision stays old on purpose, so the next call sees a difference and uploads
        // again.
        if (busy != nullptr) *busy = true;
        return e->texture;
      }
    }
    target.ReleaseTexture(e->texture);
    released = true;
  }
  e->texture = target.CreateSystemUiTextureFromBgra32(e->pixels.data(), w, h, w * 4);
  e->width = w;
  e->height = h;
  e->revision = canvas.revision;
  e->deviceGeneration = device;
  e->textureGeneration = textures;
  // After a release the same number may be handed out again, and then the holder's id still fits.
  // An equal number without a release comes from an outdated generation and counts as changed.
  if (changed_id != nullptr) *changed_id = !(released && e->texture == old);
  return e->texture;
}

int GetRenderTargetTexture(int id) {
  if (id < 1) return 0;
  DrawCanvas& screen = GetDrawCanvas();
  auto it = screen.targets.find(id);
  if (it == screen.targets.end()) return 0;
  SyncCanvasTexture(&GetCanvasTextureCache().targets[id], *it->second, it->second->width, it->second->height);
  // The handle depends only on the target's existence; the texture id behind it may change while
  // the handle stays the same.
  return id + kRenderTargetHandleBase;
}

int ResolveTextureHandle(int handle) {
  if (handle < kRenderTargetHandleBase) return handle;
  const int id = handle - kRenderTargetHandleBase;
  if (id < 1) return 0;
  DrawCanvas& screen = GetDrawCanvas();
  auto it = screen.targets.find(id);
  if (it == screen.targets.end()) return 0;
  // Syncing on each lookup brings in shapes added to the target since the handle was taken.
  return SyncCanvasTexture(&GetCanvasTextureCache().targets[id], *it->second, it->second->width,
                           it->second->height);
}

void ComposeDrawCanvas(std::vector<SystemUiSprite>* list, int width, int height, int scale_mode) {
  const DrawCanvas& canvas = GetDrawCanvas();
  if (width <= 0 || height <= 0 || canvas.width <= 0 || canvas.height <= 0) {
    // An empty rectangle adds no sprite but still records the revision as composed.
    ComposeDrawCanvasAt(list, 0, 0, 0, 0);
    return;
  }
  // The smaller ratio keeps the proportions: 1280x720 in 1600x1200 scales by 1.25 to 1600x900.
  const double s = std::min(static_cast<double>(width) / canvas.width, static_cast<double>(height) / canvas.height);
  const int e = RoundHalfUp(canvas.width * s), f = RoundHalfUp(canvas.height * s);
  ComposeDrawCanvasAt(list, (width - e) / 2, GetLetterboxOffsetY(height, f, scale_mode), e, f);
}

void ComposeDrawCanvasAt(std::vector<SystemUiSprite>* list, int x, int y, int width, int height) {
  DrawCanvas& canvas = GetDrawCanvas();
  CanvasTextureCache& cache = GetCanvasTextureCache();
  // Recorded before the early returns, so an empty canvas does not keep reporting a change.
  cache.composedRevision = canvas.revision;
  cache.dirty = false;
  if ((canvas.shapes.empty() && canvas.flattened.empty()) || width <= 0 || height <= 0) return;
  int tw = width, th = height;
  // Both sides are halved together, rounding up: 4000x3000 has 12,000,000 pixels and becomes
  // 2000x1500. The sprite keeps the requested size and stretches the smaller texture.
  while (tw > 4096 || th > 4096 || static_cast<long long>(tw) * th > kTargetPixels) {
    tw = (tw + 1) / 2;
    th = (th + 1) / 2;
  }
  const int texture = SyncCanvasTexture(&cache.screen, canvas, tw, th);
  if (texture <= 0) return;
  SystemUiSprite sprite;
  sprite.textureId = texture;
  sprite.x = x;
  sprite.y = y;
  sprite.width = width;
  sprite.height = height;
  sprite.samplerMode = (tw != width || th != height) ? 2 : -1;
  list->push_back(sprite);
}

bool DrawCanvasChangedSinceComposed() {
  const CanvasTextureCache& cache = GetCanvasTextureCache();
  return GetDrawCanvas().revision != cache.composedRevision || cache.dirty;
}

}  // namespace torvex
