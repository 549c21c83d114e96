// What every FX shape shares: single-channel float coverage buffers placed
// in client pixels, the soft thick segment most shapes are made of, the
// fitting of an extent to a pixel rectangle, and the process-wide cache of
// finished shapes keyed by their exact parameters. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace torvex {

/// Where a coverage buffer lies, in client pixels; x and y are whole.
struct FxShapeRect {
  float x = 0, y = 0;
  std::int32_t width = 0, height = 0;
};

/// Side and area limits of one shape.
inline constexpr std::int32_t kFxShapeMaxSide = 4096;
inline constexpr std::int64_t kFxShapeMaxPixels = 8388608;
/// 1/255 as the float every quantised value is a multiple of.
inline constexpr float kFxCoverageStep = 0.003921569f;

/// Fits a box to whole pixels: x and y are written even when it fails; a
/// side above the limit is cut at the right or bottom; false for an empty
/// box or one above the pixel limit.
bool FitFxShapeBounds(float min_x, float min_y, float max_x, float max_y, FxShapeRect* rect);
float DistanceToSegment(float px, float py, float x0, float y0, float x1, float y1);
/// Draws a segment of half width `half` and edge softness `soft` into the
/// buffer (placed at bx, by) by maximum; a dot when the segment has no
/// length.
void StampSoftSegment(std::vector<float>& buffer, std::int32_t width, std::int32_t height, float bx, float by,
                      float x0, float y0, float x1, float y1, float half, float soft);
/// The soft-edge rule: coverage from a signed inside distance.
float FxSoftEdge(float d, float soft);
/// "name|%.3f|%.3f..." with "|t:" and the text when one is given.
std::string MakeFxShapeKey(std::string_view name, const std::vector<double>& values,
                           std::optional<std::string_view> text = std::nullopt);

/// Finished shapes as bytes, the least recently used leaving first when the
/// byte budget is reached.
class FxShapeCache final {
 public:
  static constexpr std::uint64_t kBudgetBytes = 100663296;
  static constexpr std::size_t kMaxEntryValues = 16777216;

  bool Lookup(const std::string& key, std::vector<float>* buffer, FxShapeRect* rect);
  void Store(const std::string& key, const std::vector<float>& buffer, const FxShapeRect& rect);
  void Clear();

  std::uint64_t EntryCount() const { return m_entries.size(); }
  std::uint64_t TotalBytes() const { return m_total; }
  std::uint64_t Hits() const { return m_hits; }
  std::uint64_t Misses() const { return m_misses; }

 private:
  struct Entry {
    std::vector<std::uint8_t> bytes;
    FxShapeRect rect;
    std::list<std::string>::iterator recency;
  };
  std::unordered_map<std::string, Entry> m_entries;
  std::list<std::string> m_recency;  ///< most recently used first
  std::uint64_t m_total = 0, m_hits = 0, m_misses = 0;
};

FxShapeCache& GetFxShapeCache();

/// The common steps of every shape builder around its rasteriser: the anchor
/// split into a whole and a fractional part, the cache, quantising and the
/// whole-pixel placement. `rasterize` draws with the anchor at (fx, fy).
class FxShapeBuild final {
 public:
  FxShapeBuild(float anchor_x, float anchor_y);
  float fx() const { return m_fx; }
  float fy() const { return m_fy; }
  /// A point made relative to the whole part of the anchor.
  float RelX(float x) const { return x - m_ix; }
  float RelY(float y) const { return y - m_iy; }
  /// False when the anchor is not finite or the rasteriser fails.
  template <typename Rasterize>
  bool Run(const std::string& key, std::vector<float>* buffer, FxShapeRect* rect, Rasterize&& rasterize) {
    if (!m_finite) return false;
    FxShapeCache& cache = GetFxShapeCache();
    if (!cache.Lookup(key, buffer, rect)) {
      if (!rasterize(buffer, rect)) return false;
      cache.Store(key, *buffer, *rect);
      QuantizeFxCoverage(buffer);
    }
    rect->x += m_ix;
    rect->y += m_iy;
    return true;
  }
  static void QuantizeFxCoverage(std::vector<float>* buffer);

 private:
  float m_ix = 0, m_iy = 0, m_fx = 0, m_fy = 0;
  bool m_finite = true;
};

/// Zeroes the buffer to the rect's size.
void ResetFxCoverage(std::vector<float>* buffer, const FxShapeRect& rect);

}  // namespace torvex
