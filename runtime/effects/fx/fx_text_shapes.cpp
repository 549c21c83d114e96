#include "runtime/effects/fx/fx_text_shapes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace torvex {
namespace {

constexpr std::size_t kMaxStrokeTextChars = 64;
constexpr std::size_t kMaxStrokePoints = 32;

struct StrokeGlyphRow {
  char c;
  std::string_view strokes;
};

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
  const char* begin = s.data() + *pos;
  const char* end = s.data() + s.size();
  const auto rx = std::from_chars(begin, end, point->x);
  if (rx.ec != std::errc{} || rx.ptr == end || *rx.ptr != ',') return false;
  const auto ry = std::from_chars(rx.ptr + 1, end, point->y);
  if (ry.ec != std::errc{}) return false;
  *pos = static_cast<std::size_t>(ry.ptr - s.data());
  return true;
}

// Calls draw(points, count) for every stroke of a glyph.
template <typename Draw>
void ForEachGlyphStroke(std::string_view glyph, Draw&& draw) {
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
        ++pos;
        continue;
      }
      if (count < points.size()) points[count++] = p;
    }
    if (pos < glyph.size()) ++pos;  // the ";"
    if (count > 0) draw(points.data(), count);
  }
}

}  // namespace

std::optional<std::string_view> GetStrokeGlyph(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const StrokeGlyphRow& row : kStrokeGlyphs) {
    if (row.c == c) return row.strokes;
  }
  return std::nullopt;
}

bool StrokeTextPaths(std::string_view text, float x, float y, float height, float slant, FxStrokePaths* paths) {
  paths->clear();
  if (text.empty() || !(height > 0)) return false;
  const float H = std::min(height, 1024.0f);
  const float g = std::isnan(slant) ? 0.0f : std::clamp(slant, -1.0f, 1.0f);
  const std::size_t n = std::min(text.size(), kMaxStrokeTextChars);
  // Each character advances 5.6 units; the last is 4 wide.
  const float u = H / 6;
  const float T = (static_cast<float>(n - 1) * 5.6f + 4) * u;
  const float l = x - T / 2, t = y - H / 2, b = t + H;
  for (std::size_t j = 0; j < n; ++j) {
    const std::optional<std::string_view> glyph = GetStrokeGlyph(text[j]);
    if (!glyph) continue;
    const float cell = l + 5.6f * static_cast<float>(j) * u;
    ForEachGlyphStroke(*glyph, [&](const GlyphPoint* points, std::size_t count) {
      auto& path = paths->emplace_back();
      for (std::size_t i = 0; i < count; ++i) {
        // Positive slant leans the letters right, pivoting on the baseline.
        const float Y = t + u * points[i].y;
        path.push_back(cell + u * points[i].x + (b - Y) * g);
        path.push_back(Y);
      }
    });
  }
  return true;
}

}  // namespace torvex
