/*
 * Draws a line of text as coverage, either from a built-in table of pen strokes or through an
 * installed font rasterizer hook. BuildTextShape chooses: text with bytes from 0x80 up goes to the
 * hook when there is one, everything else is drawn with strokes. On the stroke way the text is
 * laid out once, its glyph strings are parsed into paths, and the paths are stamped as segments
 * and dots. On the font way the hook returns a block of coverage, which is slanted row by row and
 * added into the buffer. The hook is state shared by all callers.
 */
#include "runtime/effects/fx/fx_text_shapes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace torvex {
namespace {

// Stroke text beyond this many characters is not drawn, and the line is centred on the part that
// is.
constexpr std::size_t kMaxStrokeTextChars = 64;
// Size of the fixed buffer for one stroke; further points are read but dropped.
constexpr std::size_t kMaxStrokePoints = 32;

// Strokes are separated by ";" and the x,y points of a stroke by spaces, in units where a letter
// is 4 wide and 6 high with y growing downwards. A stroke of a single point is a dot.
struct StrokeGlyphRow {
  char c;
  std::string_view strokes;
};

// The size has to match the rows: one row too many does not compile, while one too few leaves an
// entry whose character is NUL. Letters are stored in upper case only.
constexpr std::array<StrokeGlyphRow, 46> kStrokeGlyphs{{
    {'!', "2,0 2,4.2;2,5.9"},
    {'%', "0.6,0.6 0.6,1.6;3.5,0 0.5,6;3.4,4.4 3.4,5.4"},
    {'*', "0.8,1.8 3.2,4.2;3.2,1.8 0.8,4.2"},
    {'+', "2,1.5 2,4.5;0.5,3 3.5,3"},
    {',', "2.2,5.4 1.6,7"},
    {'-', "0.6,3 3.4,3"},
    {'.', "2,5.9"},
    {'/', "3.5,0 0.5,6"},
    {'0', "1.2,0 2.8,0 3.6,1 3.6,5 2.8,6 1.2,6 0.4,5 0.4,1 1.2,0"},
    {'1', "1,1.2 2.2,0 2.2,6;1,6 3.4,6"},
    {'2', "0,1 1,0 3,0 4,1 4,2.2 0,6 4,6"},
    {'3', "0,0 4,0 2,2.5 3,2.5 4,3.5 4,5 3,6 1,6 0,5"},
    {'4', "3,6 3,0 0,4.2 4,4.2"},
    {'5', "4,0 0.3,0 0,2.6 3,2.6 4,3.6 4,5 3,6 0,6"},
    {'6', "3.5,0 1.5,0 0,1.8 0,5 1,6 3,6 4,5 4,3.6 3,2.6 0,2.6"},
    {'7', "0,0 4,0 1.4,6"},
    {'8', "1,3 0,2 0,1 1,0 3,0 4,1 4,2 3,3 1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3"},
    {'9', "4,3.4 1,3.4 0,2.4 0,1 1,0 3,0 4,1 4,4.2 2.4,6 0.5,6"},
    {':', "2,1.9;2,4.9"},
    {'?', "0,1 1,0 3,0 4,1 4,2 2,3.5 2,4.2;2,5.9"},
    {'A', "0,6 2,0 4,6;0.7,4 3.3,4"},
    {'B', "0,3 3,3 4,4 4,5 3,6 0,6 0,0 3,0 4,1 4,2 3,3"},
    {'C', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5"},
    {'D', "0,0 0,6 2.5,6 4,4.5 4,1.5 2.5,0 0,0"},
    {'E', "4,0 0,0 0,6 4,6;0,3 3,3"},
    {'F', "4,0 0,0 0,6;0,3 3,3"},
    {'G', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.2 2.4,3.2"},
    {'H', "0,0 0,6;4,0 4,6;0,3 4,3"},
    {'I', "1,0 3,0;2,0 2,6;1,6 3,6"},
    {'J', "1.5,0 4,0;3,0 3,5 2,6 1,6 0,5"},
    {'K', "0,0 0,6;4,0 0,3.6;1.4,2.7 4,6"},
    {'L', "0,0 0,6 4,6"},
    {'M', "0,6 0,0 2,3.6 4,0 4,6"},
    {'N', "0,6 0,0 4,6 4,0"},
    {'O', "1,0 3,0 4,1.2 4,4.8 3,6 1,6 0,4.8 0,1.2 1,0"},
    {'P', "0,6 0,0 3,0 4,1 4,2 3,3 0,3"},
    {'Q', "1,0 3,0 4,1.2 4,4.8 3,6 1,6 0,4.8 0,1.2 1,0;2.5,4.5 4,6.2"},
    {'R', "0,6 0,0 3,0 4,1 4,2 3,3 0,3;2,3 4,6"},
    {'S', "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5"},
    {'T', "0,0 4,0;2,0 2,6"},
    {'U', "0,0 0,5 1,6 3,6 4,5 4,0"},
    {'V', "0,0 2,6 4,0"},
    {'W', "0,0 1,6 2,2.5 3,6 4,0"},
    {'X', "0,0 4,6;4,0 0,6"},
    {'Y', "0,0 2,3 4,0;2,3 2,6"},
    {'Z', "0,0 4,0 0,6 4,6"},
}};

struct GlyphPoint {
  float x, y;
};

// Reads "x,y" at `pos`; false when the text there is not a number, a comma
// and a number.
bool ReadGlyphPoint(std::string_view s, std::size_t* pos, GlyphPoint* point) {
  // std::from_chars ignores the locale and does not skip leading spaces, so the caller has to. On
  // failure *pos stays where it was.
  const char* begin = s.data() + *pos;
  const char* end = s.data() + s.size();
  const auto rx = std::from_chars(begin, end, point->x);
  // The end test must come before the read of *rx.ptr.
  if (rx.ec != std::errc{} || rx.ptr == end || *rx.ptr != ',') return false;
  const auto ry = std::from_chars(rx.ptr + 1, end, point->y);
  if (ry.ec != std::errc{}) return false;
  *pos = static_cast<std::size_t>(ry.ptr - s.data());
  return true;
}

// Calls draw(points, count) for every stroke of a glyph.
template <typename Draw>
void ForEachGlyphStroke(std::string_view glyph, Draw&& draw) {
  // For "2,0 2,4.2;2,5.9" draw is called twice, with 2 points and then with 1. The points live in
  // a local array, so draw must copy what it wants to keep.
  std::size_t pos = 0;
  while (pos < glyph.size()) {
    std::array<GlyphPoint, kMaxStrokePoints> points{};
    std::size_t count = 0;
    bool broken = false;
    while (pos < glyph.size() && glyph[pos] != ';') {
      if (glyph[pos] == ' ') {
        ++pos;
        continue;
      }
      GlyphPoint p{};
      if (broken || !ReadGlyphPoint(glyph, &pos, &p)) {
        // The rest of a stroke that no longer reads is skipped.
        broken = true;
        // Stepping one character on guarantees that the loop ends. The points read before the
        // break are still drawn, and the next stroke starts afresh.
        ++pos;
        continue;
      }
      if (count < points.size()) points[count++] = p;
    }
    if (pos < glyph.size()) ++pos;  // the ";"
    if (count > 0) draw(points.data(), count);
  }
}

// Where a stroke-text line lies: H the drawn height, g the slant, n the
// characters drawn, u one glyph unit, T the line width, l its left edge, t
// its top and b its baseline.
struct StrokeTextLayout {
  float H = 0, g = 0, u = 0, T = 0, l = 0, t = 0, b = 0;
  std::size_t n = 0;
};

bool LayOutStrokeText(std::string_view text, float x, float y, float height, float slant, StrokeTextLayout* out) {
  // With empty text refused here, n is at least 1 and the n - 1 below cannot wrap.
  if (text.empty() || !(height > 0)) return false;
  StrokeTextLayout& L = *out;
  L.H = std::min(height, 1024.0f);
  // NaN is handled apart because std::clamp would pass it through.
  L.g = std::isnan(slant) ? 0.0f : std::clamp(slant, -1.0f, 1.0f);
  L.n = std::min(text.size(), kMaxStrokeTextChars);
  // Each character advances 5.6 units; the last is 4 wide.
  L.u = L.H / 6;
  // At height 60 a unit is 10, so two characters take (5.6 + 4) x 10 = 96, and the line starts 48
  // left of x and 30 above y.
  L.T = (static_cast<float>(L.n - 1) * 5.6f + 4) * L.u;
  L.l = x - L.T / 2;
  L.t = y - L.H / 2;
  L.b = L.t + L.H;
  return true;
}

void StrokeTextPathsOf(std::string_view text, const StrokeTextLayout& L, FxStrokePaths* paths) {
  paths->clear();
  for (std::size_t j = 0; j < L.n; ++j) {
    const std::optional<std::string_view> glyph = GetStrokeGlyph(text[j]);
    // A character without a glyph, such as a space, draws nothing but still takes its cell,
    // because the cell follows from j.
    if (!glyph) continue;
    const float cell = L.l + 5.6f * static_cast<float>(j) * L.u;
    ForEachGlyphStroke(*glyph, [&](const GlyphPoint* points, std::size_t count) {
      auto& path = paths->emplace_back();
      for (std::size_t i = 0; i < count; ++i) {
        // Positive slant leans the letters right, pivoting on the baseline.
        const float Y = L.t + L.u * points[i].y;
        // The shift grows with the height above the baseline. With a unit of 10 and slant 0.5, the
        // top of a letter moves 30 right and the tail of a comma, at y = 7, moves 5 left.
        path.push_back(cell + L.u * points[i].x + (L.b - Y) * L.g);
        path.push_back(Y);
      }
    });
  }
}

constexpr std::size_t kMaxKeyTextBytes = 256;
constexpr std::size_t kMaxKeyFamilyBytes = 128;

FxTextRasterizer& TextHook() {
  // Built on first use, so the hook can be set during start-up whatever the order of static
  // initialisation.
  static FxTextRasterizer hook;
  return hook;
}

bool HasHighByte(std::string_view text) {
  // The cast matters where char is signed: there a byte such as 0xC3 is negative and would not
  // compare as 0x80 or more.
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

std::optional<std::string_view> GetStrokeGlyph(char c) {
  // Lower-case letters share the upper-case glyphs. The returned view points into the constant
  // table and stays valid.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const StrokeGlyphRow& row : kStrokeGlyphs) {
    if (row.c == c) return row.strokes;
  }
  return std::nullopt;
}

bool StrokeTextPaths(std::string_view text, float x, float y, float height, float slant, FxStrokePaths* paths) {
  // Cleared up front, so the list is empty on false. True can also come with an empty list, for
  // example for text made only of spaces.
  paths->clear();
  StrokeTextLayout layout;
  if (!LayOutStrokeText(text, x, y, height, slant, &layout)) return false;
  StrokeTextPathsOf(text, layout, paths);
  return true;
}

void SetFxTextRasterizer(FxTextRasterizer hook) { TextHook() = std::move(hook); }

bool RasterizeStrokeText(std::string_view text, float x, float y, float height, float thickness, float softness,
                         float slant, FxCoverage* buffer, FxShapeRect* rect) {
  StrokeTextLayout L;
  if (!LayOutStrokeText(text, x, y, height, slant, &L)) return false;
  // Without a thickness the pen is 12 percent of the height: H = 100 gives W = 12. The upper limit
  // is applied last, so for very small text half the height wins over the 0.5 minimum.
  const float W = std::min(L.H / 2, std::max(0.5f, thickness > 0 ? thickness : 0.12f * L.H));
  // Dots get a slightly larger radius than the half width of the lines: 6.9 against 6 for H = 100.
  const float hw = W / 2, dot = 1.15f * hw;
  const float s = softness > 0 ? W * softness : 0.0f;
  // The lean is added on both sides, so one formula serves either direction of slant.
  const float M = s + hw + 2, lean = std::fabs(L.g) * L.H;
  // One unit below the baseline for the descenders.
  if (!FitFxShapeBounds(L.l - M - lean, L.t - M, L.l + L.T + M + lean, L.t + L.H + L.u + M, rect)) return false;
  ResetFxCoverage(buffer, *rect);
  FxStrokePaths paths;
  StrokeTextPathsOf(text, L, &paths);
  for (const std::vector<float>& path : paths) {
    // Two floats are one point, drawn as a segment whose ends coincide.
    if (path.size() == 2) {
      StampSoftSegment(*buffer, rect->width, rect->height, rect->x, rect->y, path[0], path[1], path[0], path[1], dot,
                       s);
      continue;
    }
    // Each step moves on by one point, so neighbouring segments share an end.
    for (std::size_t i = 0; i + 3 < path.size(); i += 2) {
      StampSoftSegment(*buffer, rect->width, rect->height, rect->x, rect->y, path[i], path[i + 1], path[i + 2],
                       path[i + 3], hw, s);
    }
  }
  return true;
}

bool RasterizeFontText(std::string_view text, float x, float y, float height, float thickness, float slant,
                       std::string_view family, FxCoverage* buffer, FxShapeRect* rect) {
  if (!TextHook() || text.empty() || !(height > 0)) return false;
  const float g = std::isnan(slant) ? 0.0f : std::clamp(slant, -1.0f, 1.0f);
  const float em = std::min(height, 512.0f);
  // Only the part of the thickness above 12 percent of the em becomes outline: em 100 with
  // thickness 20 gives 8, with 12 or less 0.
  const float outline = thickness > 0 ? std::min(em / 2, std::max(0.0f, thickness - 0.12f * em)) : 0.0f;
  std::vector<float> glyphs;
  std::int32_t gw = 0, gh = 0;
  // The hook's answer is checked before use. A buffer shorter than gw x gh is refused because the
  // loops below read every row in full.
  if (!TextHook()(text, em, outline, family, &glyphs, &gw, &gh) || gw <= 0 || gh <= 0 ||
      glyphs.size() < static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh)) {
    return false;
  }
  // The slant widens the block by |g| x gh; each row is shifted by (rows
  // below it + 1) x g, split linearly between two pixels.
  const float m = std::fabs(g) * static_cast<float>(gh), half = (static_cast<float>(gw) + m) / 2;
  const float fh = static_cast<float>(gh);
  // The extra 1 on the right leaves room for the second pixel of the split.
  if (!FitFxShapeBounds(x - half, y - fh / 2, x + half + 1, y + fh / 2 + 1, rect)) return false;
  ResetFxCoverage(buffer, *rect);
  // A negative slant shifts rows left, so the start moves right by m first. With gw 80, gh 40 and
  // g -0.5, m is 20 and the top row begins exactly at x - 50.
  const float a0 = x - half + (g < 0 ? m : 0.0f);
  const auto row0 = static_cast<std::int64_t>(std::floor(y - fh / 2 - rect->y));
  for (std::int32_t i = 0; i < gh; ++i) {
    const std::int64_t row = i + row0;
    // Rows and columns outside the rect are skipped, so the block may be larger than the rect.
    if (row < 0 || row >= rect->height) continue;
    const float shift = static_cast<float>(gh - i) * g + a0 - rect->x;
    std::int64_t c = 0;
    float f = 0;
    if (g == 0) {
      // Upright text is moved to a whole pixel, so that it stays sharp; f remains 0 and the second
      // write adds nothing.
      c = static_cast<std::int64_t>(std::floor(shift + 0.5f));
    } else {
      c = static_cast<std::int64_t>(std::floor(shift));
      f = shift - static_cast<float>(c);
    }
    float* out = buffer->data() + row * rect->width;
    const float* in = glyphs.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(gw);
    for (std::int32_t k = 0; k < gw; ++k) {
      const float v = in[k];
      if (!(v > 0)) continue;
      const std::int64_t col = c + k;
      // With f = 0.25, three quarters of v go to this pixel and one quarter to the next.
      // Neighbouring source pixels both add to the same target, hence the cap at 1.
      if (col >= 0 && col < rect->width) out[col] = std::min(1.0f, out[col] + (1 - f) * v);
      if (col + 1 >= 0 && col + 1 < rect->width) out[col + 1] = std::min(1.0f, out[col + 1] + f * v);
    }
  }
  return true;
}

bool BuildFontTextShape(std::string_view text, float x, float y, float height, float thickness, float /*softness*/,
                        float slant, std::string_view family, FxCoverage* buffer, FxShapeRect* rect) {
  if (text.empty() || !TextHook()) return false;
  // Cut before the key is made, so the key and the rasterizer see the same text.
  text = text.substr(0, kMaxKeyTextBytes);
  family = family.substr(0, kMaxKeyFamilyBytes);
  FxShapeBuild b(x, y);
  std::string keyed(family);
  // The separator keeps family "ab" with text "c" apart from family "a" with text "bc". Softness
  // has no effect on this way, so it is not part of the key.
  keyed.push_back('\x1F');
  keyed.append(text);
  const std::string key = MakeFxShapeKey("ftext", {b.fx(), b.fy(), height, thickness, slant}, keyed);
  return b.Run(key, buffer, rect, [&](FxCoverage* out, FxShapeRect* r) {
    return RasterizeFontText(text, b.fx(), b.fy(), height, thickness, slant, family, out, r);
  });
}

bool BuildTextShape(std::string_view text, float x, float y, float height, float thickness, float softness,
                    float slant, FxCoverage* buffer, FxShapeRect* rect) {
  if (text.empty()) return false;
  text = text.substr(0, kMaxKeyTextBytes);
  // The stroke table has ASCII characters only. Without a hook such text still goes through the
  // strokes, and its unknown bytes leave gaps.
  if (HasHighByte(text) && TextHook()) {
    return BuildFontTextShape(text, x, y, height, thickness, softness, slant, std::string_view(), buffer, rect);
  }
  FxShapeBuild b(x, y);
  // Softness belongs in this key, unlike the font one, because the stamped strokes use it.
  const std::string key = MakeFxShapeKey("text", {b.fx(), b.fy(), height, thickness, softness, slant}, text);
  return b.Run(key, buffer, rect, [&](FxCoverage* out, FxShapeRect* r) {
    return RasterizeStrokeText(text, b.fx(), b.fy(), height, thickness, softness, slant, out, r);
  });
}

}  // namespace torvex
