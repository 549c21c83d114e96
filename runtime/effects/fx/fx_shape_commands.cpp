/*
 * Turns positional design-space numbers into coloured pictures on the client area. The two Run
 * functions wrap their values in FxValues, take one scale from GetFxShapeScale and let a builder
 * fill a coverage buffer with its rectangle. InstallFxShape then colours that coverage, makes a
 * texture of it and hands it on under the item's id. No state is kept here between calls, and a
 * build that fails ends the command without installing anything.
 */
#include "runtime/effects/fx/fx_shape_commands.h"

#include <algorithm>
#include <cmath>

#include "runtime/api/host/view_and_settings.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/effects/fx/fx_text_shapes.h"
#include "runtime/effects/fx_items.h"
#include "runtime/effects/screen_effects.h"

namespace torvex {
namespace {

// On false the outputs are left unwritten. True does not promise a usable size, so GetFxShapeScale
// still tests both sides.
bool FxClientSize(int* width, int* height) {
  MainWindow* window = GetMainWindow();
  if (window == nullptr || window->platform() == nullptr) return false;
  window->platform()->GetClientSize(width, height);
  return true;
}

// Reads value i as the shape's parameters want it; absent values count as 0.
struct FxValues {
  // A reference, not a copy: the vector must outlive this reader, as it does in both Run
  // functions.
  const std::vector<double>& v;
  float R(std::size_t i) const { return i < v.size() ? static_cast<float>(v[i]) : 0.0f; }
  std::int32_t I(std::size_t i) const {
    if (i >= v.size() || !std::isfinite(v[i])) return 0;
    // The clamp keeps the cast defined: 3e9 becomes 2147483647 and 5.9 becomes 5. NaN would pass
    // through the clamp, hence the finite test before it.
    return static_cast<std::int32_t>(std::clamp(v[i], -2147483648.0, 2147483647.0));
  }
  /// A seed: any 32-bit pattern, given signed or unsigned.
  std::int32_t Seed(std::size_t i) const {
    // The bound lies just below 2^63, so the 64-bit cast is defined. Narrowing then wraps instead
    // of clamping: 4294967295 and -1 give the same seed.
    if (i >= v.size() || !std::isfinite(v[i]) || std::fabs(v[i]) >= 9.2e18) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(v[i])));
  }
  // The exception to the zero rule: an absent, negative or too large colour gives opaque white.
  std::uint32_t C(std::size_t i) const {
    if (i >= v.size() || !std::isfinite(v[i]) || v[i] < 0 || v[i] > 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(v[i]);
  }
};

}  // namespace

FxDesignScale GetFxShapeScale() {
  FxDesignScale s;
  int dw = 0, dh = 0, cw = 0, ch = 0;
  GetFxDesignSize(&dw, &dh);
  // Both sizes must be at least 1 before the division; otherwise the scales keep their default of
  // 1.
  if (dw >= 1 && dh >= 1 && FxClientSize(&cw, &ch) && cw >= 1 && ch >= 1) {
    s.sx = static_cast<float>(cw) / static_cast<float>(dw);
    s.sy = static_cast<float>(ch) / static_cast<float>(dh);
  }
  // A 1280x720 design on a 1920x720 client gives sx 1.5, sy 1 and sa 1.25.
  s.sa = (s.sx + s.sy) / 2;
  return s;
}

// No alpha is added: "#ff8000" gives 0x00FF8000. The digits end at the first foreign character, so
// "12ab" is decimal 12 and "-5" has no digits at all.
std::uint32_t ParseFxColorText(std::string_view text, std::uint32_t def) {
  int base = 10;
  if (text.starts_with("#")) {
    text.remove_prefix(1);
    base = 16;
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (char c : text) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (v < 0) break;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(v);
    // Tested after each digit, so the value is below 2^32 before the next step and a long text
    // cannot wrap the 64-bit sum.
    if (value > 0xFFFFFFFFull) return def;
    ++digits;
  }
  // Zero counts as unset in decimal only: "0" gives the default, "#0" gives 0.
  if (digits == 0 || (base == 10 && value == 0)) return def;
  return static_cast<std::uint32_t>(value);
}

void InstallFxShape(const std::string& id, const FxShapeRect& rect, const FxCoverage& coverage, std::uint32_t colour) {
  // Preload mode stops here, after the caller has built the shape but before any texture is made.
  if (rect.width <= 0 || rect.height <= 0 || IsFxPreloadMode()) return;
  const std::size_t n = static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height);
  // A shorter buffer would be read past its end; surplus values are ignored.
  if (coverage.size() < n) return;
  std::vector<std::uint8_t> pixels(n * 4, 0);
  const std::uint32_t a = colour >> 24;
  for (std::size_t i = 0; i < n; ++i) {
    const float v = coverage[i];
    // The negated test skips NaN as well as zero and below; such pixels stay 0 in all four bytes.
    if (!(v > 0)) continue;
    // Coverage scales the alpha alone: 0.5 with alpha 255 gives 128, while the colour bytes below
    // are written in full.
    const auto alpha = static_cast<std::uint32_t>(std::min(v, 1.0f) * static_cast<float>(a) + 0.5f);
    if (alpha == 0) continue;
    pixels[i * 4 + 0] = static_cast<std::uint8_t>(colour & 0xFF);
    pixels[i * 4 + 1] = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
    pixels[i * 4 + 2] = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
    pixels[i * 4 + 3] = static_cast<std::uint8_t>(std::min<std::uint32_t>(alpha, 255));
  }
  EnsureFxTextureFactory();
  const FxTextureFactory& f = GetFxTextureFactory();
  // An unset from_pixels counts as texture 0, the same as a failed creation.
  const std::int32_t texture = f.from_pixels ? f.from_pixels(pixels.data(), rect.width, rect.height) : 0;
  DebugLog("[FX] create id=" + id + " tex=" + std::to_string(texture) + " size=" + std::to_string(rect.width) + "x" +
           std::to_string(rect.height) + " at=" + std::to_string(static_cast<std::int32_t>(rect.x)) + "," +
           std::to_string(static_cast<std::int32_t>(rect.y)) + " color=" + std::to_string(colour) + "\n");
  if (texture == 0) {
    DebugLog("[FX] CreateSystemUiTextureFromBgra32 failed\n");
    return;
  }
  FxInstallShapeItem(id, texture, rect.width, rect.height, rect.x, rect.y);
}

void RunFxTextCommand(const std::string& id, const std::vector<double>& values, const std::string& text,
                      const std::string& family) {
  const FxValues a{values};
  const FxDesignScale s = GetFxShapeScale();
  // Position follows each axis, but height and thickness share the mean scale, so a stretched
  // client area moves text without distorting its letters.
  const float x = a.R(0) * s.sx, y = a.R(1) * s.sy, height = a.R(2) * s.sa, thickness = a.R(3) * s.sa;
  FxCoverage coverage;
  FxShapeRect rect;
  // A named family is tried first; the stroke font (or the default family
  // for text beyond ASCII) takes over when it cannot draw.
  bool built = !family.empty() &&
               BuildFontTextShape(text, x, y, height, thickness, a.R(5), a.R(6), family, &coverage, &rect);
  if (!built) built = BuildTextShape(text, x, y, height, thickness, a.R(5), a.R(6), &coverage, &rect);
  if (built) InstallFxShape(id, rect, coverage, a.C(4));
}

// The result tells whether the name is known, not whether anything was drawn. Points are scaled
// per axis and undirected lengths by sa, while counts and the value right after the colour go in
// unscaled. The colour's position differs from shape to shape, so each branch reads its own.
bool RunFxShapeCommand(const std::string& op, const std::string& id, const std::vector<double>& values) {
  const FxValues a{values};
  const FxDesignScale s = GetFxShapeScale();
  FxCoverage coverage;
  FxShapeRect rect;
  bool built = false;
  std::uint32_t colour = 0xFFFFFFFFu;
  if (op == "FxLine") {
    built = BuildLineShape(a.R(0) * s.sx, a.R(1) * s.sy, a.R(2) * s.sx, a.R(3) * s.sy, a.R(4) * s.sa, a.R(6),
                           &coverage, &rect);
    colour = a.C(5);
  } else if (op == "FxRect") {
    built = BuildRectShape(a.R(0) * s.sx, a.R(1) * s.sy, a.R(2) * s.sx, a.R(3) * s.sy, a.R(5), &coverage, &rect);
    colour = a.C(4);
  } else if (op == "FxCircle") {
    // Using sa for the radius keeps circles round: with sx 1.5 and sy 1, a radius of 100 becomes
    // 125.
    built = BuildCircleShape(a.R(0) * s.sx, a.R(1) * s.sy, a.R(2) * s.sa, a.R(3) * s.sa, a.R(5), &coverage, &rect);
    colour = a.C(4);
  } else if (op == "FxRadial") {
    built = BuildRadialShape(a.R(0) * s.sx, a.R(1) * s.sy, a.R(2) * s.sa, a.R(3) * s.sa, a.I(4), a.R(5) * s.sa,
                             a.R(7), &coverage, &rect);
    colour = a.C(6);
  } else if (op == "FxArc") {
    built = BuildArcShape(a.R(0) * s.sx, a.R(1) * s.sy, a.R(2) * s.sa, a.R(3), a.R(4), a.R(5) * s.sa, a.R(7), a.R(8),
                          &coverage, &rect);
    colour = a.C(6);
  } else if (op == "FxBolt") {
    built = BuildBoltShape(a.R(0) * s.sx, a.R(1) * s.sy, a.R(2) * s.sx, a.R(3) * s.sy, a.R(4) * s.sa, a.I(5), a.Seed(6),
                           a.R(7) * s.sa, a.R(9), &coverage, &rect);
    colour = a.C(8);
  } else if (op == "FxZigzag") {
    built = BuildZigzagShape(a.R(0) * s.sx, a.R(1) * s.sy, a.R(2) * s.sa, a.R(3) * s.sa, a.I(4), a.R(5),
                             a.R(6) * s.sa, a.R(8), &coverage, &rect);
    colour = a.C(7);
  } else if (op == "FxPolygon") {
    built = BuildPolygonShape(a.R(0) * s.sx, a.R(1) * s.sy, a.R(2) * s.sa, a.I(3), a.I(4), a.R(5), a.R(6) * s.sa,
                              a.R(8), &coverage, &rect);
    colour = a.C(7);
  } else if (op == "FxHeart") {
    built = BuildHeartShape(a.R(0) * s.sx, a.R(1) * s.sy, a.R(2) * s.sa, a.R(3) * s.sa, a.R(5), &coverage, &rect);
    colour = a.C(4);
  } else if (op == "FxTri") {
    built = BuildTriShape(a.R(0) * s.sx, a.R(1) * s.sy, a.R(2) * s.sx, a.R(3) * s.sy, a.R(4) * s.sx, a.R(5) * s.sy,
                          a.R(6) * s.sa, a.R(8), &coverage, &rect);
    colour = a.C(7);
  } else {
    return false;
  }
  // A shape that could not be built is still a handled command; nothing is installed for the id.
  if (built) InstallFxShape(id, rect, coverage, colour);
  return true;
}

}  // namespace torvex
