/*
 * Draws soft segments into coverage buffers, fits extents to whole pixels and keeps finished
 * shapes as bytes in a least-recently-used cache. FxShapeBuild::Run joins these steps: it looks
 * the key up, rasterises and stores on a miss, then adds the whole part of the anchor to the
 * rectangle. Hits and misses round to the same 255 steps, so both return equal values. A buffer
 * must be sized to its rectangle before stamping, or StampSoftSegment draws nothing.
 */
#include "runtime/effects/fx/fx_shape_core.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace torvex {

bool FitFxShapeBounds(float min_x, float min_y, float max_x, float max_y, FxShapeRect* rect) {
  const float x = std::floor(min_x), y = std::floor(min_y);
  rect->x = x;
  rect->y = y;
  // Measured from the floored corner so the last partly covered pixel is included: 1.2 to 4.5
  // gives x 1 and width 4.
  const double w = std::ceil(static_cast<double>(max_x) - x), h = std::ceil(static_cast<double>(max_y) - y);
  // A non-finite or absurd extent would not survive the conversion to int.
  if (!(w >= 1 && h >= 1) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) {
    return false;
  }
  const auto width = static_cast<std::int32_t>(std::min(w, static_cast<double>(kFxShapeMaxSide)));
  const auto height = static_cast<std::int32_t>(std::min(h, static_cast<double>(kFxShapeMaxSide)));
  // Checked after the sides are cut: 4096x2048 just passes, 4096x2049 fails. Width and height are
  // written only on success.
  if (static_cast<std::int64_t>(width) * height > kFxShapeMaxPixels) return false;
  rect->width = width;
  rect->height = height;
  return true;
}

float DistanceToSegment(float px, float py, float x0, float y0, float x1, float y1) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float l2 = dx * dx + dy * dy;
  // Clamping t measures points beyond an end from that end: for (0,0)-(10,0), the point (13,4) has
  // t 1.3, cut to 1, and distance 5. Lengths up to 0.01 count as the first point, which avoids
  // dividing by almost nothing.
  const float t = l2 > 0.0001f ? std::clamp(((px - x0) * dx + (py - y0) * dy) / l2, 0.0f, 1.0f) : 0.0f;
  return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

float FxSoftEdge(float d, float soft) {
  // A hard step, which also avoids dividing by zero. With soft 2 the ramp below gives 0 at d -2,
  // 0.5 on the outline and 1 at d 2.
  if (soft <= 0) return d >= 0 ? 1.0f : 0.0f;
  return std::clamp((d + soft) / (2 * soft), 0.0f, 1.0f);
}

namespace {

void StampFxPixel(std::vector<float>& buffer, std::int32_t width, std::int32_t height, float bx, float by,
                  std::int64_t col, std::int64_t row, float x0, float y0, float x1, float y1, float half,
                  float soft) {
  // Needed by the dot loop, whose range runs one pixel past the buffer on each side.
  if (col < 0 || row < 0 || col >= width || row >= height) return;
  float& v = buffer[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(col)];
  if (v >= 1.0f) return;
  const float d = DistanceToSegment(bx + static_cast<float>(col) + 0.5f, by + static_cast<float>(row) + 0.5f, x0, y0,
                                    x1, y1);
  // With half 3 and soft 1, coverage is 1 up to distance 2, 0.5 at 3 and 0 from 4 on.
  const float c = soft <= 0 ? (d <= half ? 1.0f : 0.0f) : std::clamp((half + soft - d) / (2 * soft), 0.0f, 1.0f);
  // The maximum, not a sum, lets samples and overlapping segments hit a pixel repeatedly without
  // brightening it.
  v = std::max(v, c);
}

}  // namespace

void StampSoftSegment(std::vector<float>& buffer, std::int32_t width, std::int32_t height, float bx, float by,
                      float x0, float y0, float x1, float y1, float half, float soft) {
  if (width <= 0 || height <= 0 || buffer.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return;
  const float dx = x1 - x0, dy = y1 - y0;
  const float len = std::hypot(dx, dy);
  const float reach = half + std::max(soft, 0.0f) + 1.0f;
  if (!std::isfinite(len) || !std::isfinite(reach)) return;
  // Without a length there is no direction to divide out, so a dot scans its bounding box instead.
  if (len < 0.0001f) {
    const auto c0 = static_cast<std::int64_t>(std::floor(std::max(x0 - reach - bx, -1.0f)));
    const auto c1 = static_cast<std::int64_t>(std::ceil(std::min(x0 + reach - bx, static_cast<float>(width))));
    const auto r0 = static_cast<std::int64_t>(std::floor(std::max(y0 - reach - by, -1.0f)));
    const auto r1 = static_cast<std::int64_t>(std::ceil(std::min(y0 + reach - by, static_cast<float>(height))));
    for (std::int64_t row = r0; row <= r1; ++row) {
      for (std::int64_t col = c0; col <= c1; ++col) {
        const float cx = bx + static_cast<float>(col) + 0.5f, cy = by + static_cast<float>(row) + 0.5f;
        if (std::fabs(cx - x0) > reach || std::fabs(cy - y0) > reach) continue;
        StampFxPixel(buffer, width, height, bx, by, col, row, x0, y0, x1, y1, half, soft);
      }
    }
    return;
  }
  const float ux = dx / len, uy = dy / len;
  // Samples lie half a pixel apart so no pixel in the band is skipped: length 10 gives steps 0 to
  // 21. They start at the first point and end at most half a pixel past the second, so ends come
  // out nearly flat, unlike the round dot.
  const auto along = 1 + static_cast<std::int64_t>(std::floor(2 * len));
  const auto across = 1 + static_cast<std::int64_t>(std::floor(2 * reach));
  for (std::int64_t i = 0; i <= along; ++i) {
    for (std::int64_t j = -across; j <= across; ++j) {
      const float fi = static_cast<float>(i), fj = static_cast<float>(j);
      const float sx = x0 + 0.5f * fi * ux - 0.5f * fj * uy;
      const float sy = y0 + 0.5f * fi * uy + 0.5f * fj * ux;
      const float col = std::floor(sx - bx), row = std::floor(sy - by);
      // Tested as floats before the casts; the negated form also rejects NaN.
      if (!(col >= 0 && row >= 0 && col < static_cast<float>(width) && row < static_cast<float>(height))) continue;
      StampFxPixel(buffer, width, height, bx, by, static_cast<std::int64_t>(col), static_cast<std::int64_t>(row), x0,
                   y0, x1, y1, half, soft);
    }
  }
}

// Values equal to three decimals share a key: 1.2341 and 1.2344 both give "1.234". The text goes
// last, so a '|' inside it cannot shift the numbers.
std::string MakeFxShapeKey(std::string_view name, const std::vector<double>& values,
                           std::optional<std::string_view> text) {
  std::string key(name);
  // Room for the longest double in fixed form: 309 digits, sign, point and three decimals.
  char number[400];
  for (double v : values) {
    key += '|';
    const auto r = std::to_chars(number, number + sizeof number, v, std::chars_format::fixed, 3);
    key.append(number, r.ptr);
  }
  if (text) {
    key += "|t:";
    key += *text;
  }
  return key;
}

bool FxShapeCache::Lookup(const std::string& key, std::vector<float>* buffer, FxShapeRect* rect) {
  const auto it = m_entries.find(key);
  if (it == m_entries.end()) {
    ++m_misses;
    return false;
  }
  // Splicing moves the node without invalidating iterators, so the entry's recency stays valid.
  m_recency.splice(m_recency.begin(), m_recency, it->second.recency);
  buffer->resize(it->second.bytes.size());
  for (std::size_t i = 0; i < it->second.bytes.size(); ++i) {
    (*buffer)[i] = static_cast<float>(it->second.bytes[i]) * kFxCoverageStep;
  }
  *rect = it->second.rect;
  ++m_hits;
  return true;
}

void FxShapeCache::Store(const std::string& key, const std::vector<float>& buffer, const FxShapeRect& rect) {
  const std::size_t n = buffer.size();
  // A key already present keeps its old entry and its place in the recency order.
  if (n == 0 || n > kMaxEntryValues || m_entries.contains(key)) return;
  // The list and the map hold the same keys, so the find below succeeds. One entry is far smaller
  // than the budget, so evicting makes enough room.
  while (m_total + n > kBudgetBytes && !m_recency.empty()) {
    const auto last = m_entries.find(m_recency.back());
    m_total -= last->second.bytes.size();
    m_entries.erase(last);
    m_recency.pop_back();
  }
  m_recency.push_front(key);
  Entry& e = m_entries[key];
  e.bytes.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    e.bytes[i] = static_cast<std::uint8_t>(std::clamp(buffer[i], 0.0f, 1.0f) * 255.0f + 0.5f);
  }
  e.rect = rect;
  // Valid only because the key was pushed to the front above.
  e.recency = m_recency.begin();
  m_total += n;
}

void FxShapeCache::Clear() {
  m_entries.clear();
  m_recency.clear();
  m_total = m_hits = m_misses = 0;
}

FxShapeCache& GetFxShapeCache() {
  static FxShapeCache cache;
  return cache;
}

FxShapeBuild::FxShapeBuild(float anchor_x, float anchor_y) {
  m_finite = std::isfinite(anchor_x) && std::isfinite(anchor_y);
  if (!m_finite) return;
  // Floor, not truncation, keeps the fraction in 0..1: -0.25 splits into -1 and 0.75.
  m_ix = std::floor(anchor_x);
  m_iy = std::floor(anchor_y);
  m_fx = anchor_x - m_ix;
  m_fy = anchor_y - m_iy;
}

// Rounds exactly as Store and Lookup do together: 0.5 becomes 128 steps.
void FxShapeBuild::QuantizeFxCoverage(std::vector<float>* buffer) {
  for (float& v : *buffer) {
    v = static_cast<float>(static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f)) * kFxCoverageStep;
  }
}

// Earlier contents are dropped. The sides must not be negative, since the cast would turn them
// into huge sizes.
void ResetFxCoverage(std::vector<float>* buffer, const FxShapeRect& rect) {
  buffer->assign(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height), 0.0f);
}

}  // namespace torvex
