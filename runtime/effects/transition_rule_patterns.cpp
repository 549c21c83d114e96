// The built-in rule pictures ("@iris", "@blinds_12", ...) and the speed-line
// picture of transition layers, computed pixel by pixel.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/effects/transition_pictures_service.h"

namespace torvex {
namespace {

// Fixed output size; the rule formulas below also use 640 and 360, its centre, as plain numbers,
// so changing the size means changing them too.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// 32-bit xorshift; each draw is one step giving a value in [0, 1).
struct XorShift32 {
  // Must not be 0: the three shifts map 0 to 0, and each draw would then be 0. Both users below
  // swap a zero state for another constant before drawing.
  std::uint32_t s;
  double Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // Keeps the upper 24 bits and divides by 2^24, so the largest result is 16777215/16777216,
    // just below 1.
    return static_cast<double>(s >> 8) * (1.0 / 16777216.0);
  }
};

// One scattered point in picture pixels, with v in [0, 1) as the base grey of the shard around it.
struct ShatterPoint {
  double x, y, v;
};

// Splits the picture into shards, each pixel belonging to its nearest point. The points sit one
// per grid cell, which lets At look at neighbouring cells instead of the whole list.
struct Shatter {
  int columns = 0, rows = 0;
  std::vector<ShatterPoint> points;

  Shatter(int n, std::uint32_t seed) {
    const int cells = n > 0 ? n : 40;
    // Picks a grid of roughly square cells for a 16:9 picture: 40 cells give sqrt(71.1) = 8.4, so
    // 8 columns and then 5 rows. The minimum of 2 each way means At meets at least four points, so
    // its second distance gets a real value.
    columns = std::max(2, static_cast<int>(std::lround(std::sqrt(cells * 16.0 / 9.0))));
    rows = std::max(2, (cells + columns - 1) / columns);
    std::uint32_t s = seed * 747796405u + 1u;
    XorShift32 random{s != 0 ? s : 2654435769u};
    points.reserve(static_cast<std::size_t>(columns) * rows);
    for (int j = 0; j < rows; ++j) {
      for (int i = 0; i < columns; ++i) {
        // Keeps the point between 15% and 85% of its cell, away from the borders. The draws run x,
        // y, v for each point, row by row; another order would change the picture made from a
        // given seed.
        const double x = (random.Next() * 0.7 + 0.15 + i) * kWidth / columns;
        const double y = (random.Next() * 0.7 + 0.15 + j) * kHeight / rows;
        points.push_back({x, y, random.Next()});
      }
    }
  }

  // Grey of one pixel: 82% from the shard's own value and 18% from how near the pixel is to the
  // shard's edge.
  double At(double px, double py) const {
    const int r0 = std::min(static_cast<int>(rows * py / kHeight), rows - 1);
    const int c0 = std::min(static_cast<int>(columns * px / kWidth), columns - 1);
    double d1 = 1e18, d2 = 1e18, v = 0;
    // Searches the pixel's cell and its direct neighbours, cut off at the grid's border, keeping
    // the two smallest squared distances.
    for (int r = std::max(r0 - 1, 0); r <= std::min(r0 + 1, rows - 1); ++r) {
      for (int c = std::max(c0 - 1, 0); c <= std::min(c0 + 1, columns - 1); ++c) {
        const ShatterPoint& p = points[static_cast<std::size_t>(r) * columns + c];
        const double d = (p.x - px) * (p.x - px) + (p.y - py) * (p.y - py);
        if (d < d1) {
          d2 = d1;
          d1 = d;
          v = p.v;
        } else if (d < d2) {
          d2 = d;
        }
      }
    }
    // The root of the ratio of squares is the ratio of the distances: 0 on the point itself, 1
    // where two points are equally near. With v = 0.5 the shard runs from 0.41 to 0.59.
    return d2 > 0 ? v * 0.82 + std::sqrt(d1 / d2) * 0.18 : v * 0.82;
  }
};

enum class Rule { kWipeLeft, kWipeRight, kWipeUp, kWipeDown, kSpeedLeft, kSpeedRight, kIris, kShutter,
                  kHShutter, kCross, kDiamond, kClock, kBlinds, kVBlinds, kShatter };

// Exact, case-sensitive match of the bare name, without '@', count or reverse mark; an unknown
// name leaves rule unchanged.
bool RuleOf(const std::string& name, Rule& rule) {
  static const std::pair<const char*, Rule> kRules[] = {
      {"wipe_left", Rule::kWipeLeft}, {"wipe_right", Rule::kWipeRight}, {"wipe_up", Rule::kWipeUp},
      {"wipe_down", Rule::kWipeDown}, {"speed_left", Rule::kSpeedLeft}, {"speed_right", Rule::kSpeedRight},
      {"iris", Rule::kIris},          {"shutter", Rule::kShutter},      {"hshutter", Rule::kHShutter},
      {"cross", Rule::kCross},        {"diamond", Rule::kDiamond},      {"clock", Rule::kClock},
      {"blinds", Rule::kBlinds},      {"vblinds", Rule::kVBlinds},      {"shatter", Rule::kShatter}};
  for (const auto& [word, value] : kRules) {
    if (name == word) {
      rule = value;
      return true;
    }
  }
  return false;
}

// Value of one pixel, about 0 to 1, before reversal. n counts only for the two blinds, where 0
// picks their default; shatter must be non-null for kShatter.
double RuleValue(Rule rule, double px, double py, int n, const Shatter* shatter) {
  const double fx = px / kWidth, fy = py / kHeight;
  const double ax = std::abs(px - 640) / 640, ay = std::abs(py - 360) / 360;
  switch (rule) {
    case Rule::kWipeLeft: return 1 - fx;
    case Rule::kWipeRight: return fx;
    case Rule::kWipeUp: return 1 - fy;
    case Rule::kWipeDown: return fy;
    case Rule::kSpeedRight: return (1 - fy) * 0.25 + fx * 0.75;
    case Rule::kSpeedLeft: return 1 - ((1 - fy) * 0.25 + fx * 0.75);
    // Distance from the centre over the distance to a corner: about 1 in the middle, falling to
    // about 0 in the corners.
    case Rule::kIris: return 1 - std::hypot(py - 360, px - 640) / std::hypot(640.0, 360.0);
    case Rule::kShutter: return 1 - ay;
    case Rule::kHShutter: return 1 - ax;
    case Rule::kCross: return std::min(ay, ax);
    case Rule::kDiamond: return 1 - (ay + ax) * 0.5;
    case Rule::kClock: {
      // The arguments are swapped and y is flipped so that the angle starts at twelve o'clock and
      // grows clockwise: straight right gives 0.25, straight left gives -pi/2, lifted by a full
      // turn to 0.75.
      double a = std::atan2(px - 640, 360 - py);
      if (a < 0) a += 2 * std::numbers::pi;
      return a / (2 * std::numbers::pi);
    }
    case Rule::kBlinds: {
      // Height of one slat: 10 slats are 72 pixels each, so py = 100.5 lies 28.5 into the second
      // and gives about 0.40.
      const double q = 720.0 / (n > 0 ? n : 10);
      return std::fmod(py, q) / q;
    }
    case Rule::kVBlinds: {
      const double q = 1280.0 / (n > 0 ? n : 16);
      return std::fmod(px, q) / q;
    }
    case Rule::kShatter: return shatter->At(px, py);
  }
  return 0;
}

}  // namespace

bool GenerateBuiltinRuleImage(const std::string& rule, std::uint32_t seed, BgraPicture& out) {
  if (rule.empty() || rule[0] != '@') return false;
  std::string name = rule.substr(1);
  int count = 0;
  const std::size_t bar = name.rfind('_');
  // Only a digit after the last underscore starts a count; "wipe_left" keeps its whole name. As
  // the count is cut off first, the reverse mark stands before it: "blinds_r_12".
  if (bar != std::string::npos && bar + 1 < name.size() && name[bar + 1] >= '0' && name[bar + 1] <= '9') {
    for (std::size_t i = bar + 1; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return false;
      count = count * 10 + (name[i] - '0');
      // Also keeps the sum from overflowing on a long row of digits. Up to here a refusal leaves
      // out untouched.
      if (count > 999) return false;
    }
    name.resize(bar);
  }
  bool reverse = false;
  if (name.size() > 2 && name.compare(name.size() - 2, 2, "_r") == 0) {
    name.resize(name.size() - 2);
    reverse = true;
  }
  // Counts of 0 and 1 become 0, meaning the pattern's default, and those above 64 are held at 64.
  const int n = count >= 2 ? std::min(count, 64) : 0;
  out = BgraPicture::Blank();
  Rule kind;
  if (!RuleOf(name, kind)) return false;
  std::optional<Shatter> shatter;
  // Built once before the pixel loop, since each pixel reads the same points.
  if (kind == Rule::kShatter) shatter.emplace(n, seed);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Samples the pixel's centre, hence the half.
      double t = RuleValue(kind, x + 0.5, y + 0.5, n, shatter ? &*shatter : nullptr);
      if (reverse) t = 1 - t;
      const auto grey = static_cast<std::uint8_t>(std::clamp(t, 0.0, 1.0) * 255 + 0.5);
      std::uint8_t* p = &out.pixels[static_cast<std::size_t>(y) * kWidth * 4 + static_cast<std::size_t>(x) * 4];
      p[0] = p[1] = p[2] = grey;
      p[3] = 255;
    }
  }
  return true;
}

BgraPicture GenerateSpeedLinesImage(std::int32_t colour, std::int32_t seed, std::int32_t frame) {
  BgraPicture out = BgraPicture::Blank();
  // Tilts the streaks by 24 degrees; as y points down, they rise toward the right. The two lambdas
  // turn a pixel into its position across and along the streaks.
  const double theta = -2 * std::numbers::pi / 15;
  const double sn = std::sin(theta), cs = std::cos(theta);
  auto across = [&](double x, double y) { return y * cs - x * sn; };
  auto along = [&](double x, double y) { return y * sn + x * cs; };
  double u_min = 1e18, u_max = -1e18, v_min = 1e18, v_max = -1e18;
  // The extremes of a rotated rectangle lie at its corners, so these four give the full range for
  // placing streaks.
  for (const auto& [cx, cy] : {std::pair{0.0, 0.0}, {1280.0, 0.0}, {0.0, 720.0}, {1280.0, 720.0}}) {
    u_min = std::min(u_min, across(cx, cy));
    u_max = std::max(u_max, across(cx, cy));
    v_min = std::min(v_min, along(cx, cy));
    v_max = std::max(v_max, along(cx, cy));
  }
  // Unsigned arithmetic, so negative seeds and large products wrap in a defined way and each frame
  // number shifts the state.
  const std::uint32_t s = 29u - static_cast<std::uint32_t>(seed) * 2048144777u -
                          static_cast<std::uint32_t>(frame) * 1028477379u;
  XorShift32 random{s != 0 ? s : 0x9E3779B9u};
  struct Streak {
    double u, half_width, v_start, length, intensity;
  };
  std::vector<Streak> streaks(150);
  // One bucket per unit across the streaks, with a few spare, so a pixel tests only the streaks
  // listed in its own bucket.
  const int buckets = static_cast<int>(std::ceil(u_max - u_min)) + 8;
  std::vector<std::vector<int>> bucket(static_cast<std::size_t>(buckets));
  for (int i = 0; i < 150; ++i) {
    Streak& k = streaks[static_cast<std::size_t>(i)];
    k.u = random.Next() * (u_max - u_min) + u_min;
    k.half_width = random.Next() * 2.1 + 0.5;
    k.length = random.Next() * 500 + 120;
    // Needs the length drawn just before; a streak may begin up to half its length ahead of the
    // picture.
    const double low = v_min - k.length / 2;
    k.v_start = random.Next() * (v_max - low) + low;
    k.intensity = random.Next() * 0.65 + 0.35;
    // The margin of 1 exceeds the 0.5 that the pixel test adds to the half width, so no bucket
    // misses a streak that reaches it.
    const int first = static_cast<int>(std::floor(k.u - k.half_width - 1 - u_min));
    const int last = static_cast<int>(std::floor(k.u + k.half_width + 1 - u_min));
    for (int j = std::max(first, 0); j <= std::min(last, buckets - 1); ++j) bucket[static_cast<std::size_t>(j)].push_back(i);
  }
  for (int row = 0; row < kHeight; ++row) {
    for (int col = 0; col < kWidth; ++col) {
      const double x = col + 0.5, y = row + 0.5;
      const double u = across(x, y), v = along(x, y);
      const int b = static_cast<int>(std::floor(u - u_min));
      if (b < 0 || b >= buckets) continue;
      double a = 0;
      for (int i : bucket[static_cast<std::size_t>(b)]) {
        const Streak& k = streaks[static_cast<std::size_t>(i)];
        const double d = std::abs(u - k.u);
        if (d >= k.half_width + 0.5) continue;
        const double along_streak = (v - k.v_start) / k.length;
        if (along_streak > 0 && along_streak < 1) {
          // Coverage is full inside and fades over one pixel at the side: half width 1 at distance
          // 1.2 gives 0.3. The sine fades both ends, and taking the maximum keeps crossing streaks
          // from adding up.
          a = std::max(a, std::min(k.half_width + 0.5 - d, 1.0) * k.intensity * std::sin(along_streak * std::numbers::pi));
        }
      }
      if (a <= 0) continue;
      std::uint8_t* p = &out.pixels[(static_cast<std::size_t>(row) * kWidth + col) * 4];
      p[0] = static_cast<std::uint8_t>(colour & 0xFF);
      p[1] = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
      p[2] = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
      // The strength goes into alpha alone; the colour bytes are not multiplied by it.
      p[3] = static_cast<std::uint8_t>(std::min(255.0, std::floor(a * 255 + 0.5)));
    }
  }
  return out;
}

}  // namespace torvex
