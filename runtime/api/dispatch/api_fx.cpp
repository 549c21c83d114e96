// The FX object: shape, text and image items, their timing, blend and
// transforms, batches and the design size their coordinates are given in.
// Every shape and item method runs the same operation as its scenario
// command (FxShape).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/effects/fx/fx_shape_commands.h"
#include "runtime/effects/fx_items.h"
#include "runtime/effects/screen_effects.h"

namespace torvex {
namespace {

enum class FxArgKind : char { kReal, kInt, kColor };
struct FxArg {
  FxArgKind kind;
  double value;  ///< the default
};
constexpr FxArg Re(double v) { return {FxArgKind::kReal, v}; }
constexpr FxArg In(int v) { return {FxArgKind::kInt, static_cast<double>(v)}; }
constexpr FxArg Co(std::uint32_t v = 0xFFFFFFFFu) { return {FxArgKind::kColor, static_cast<double>(v)}; }

// One method that passes its id and numbers on: the operation, the least
// number of arguments (id included) and the text answered with fewer.
struct FxMethodSpec {
  std::string_view method, op;
  std::size_t minimum;
  std::string_view usage;
  std::vector<FxArg> args;  ///< after the id
};

const std::vector<FxMethodSpec>& FxMethodSpecs() {
  static const std::vector<FxMethodSpec> specs = {
      {"line", "FxLine", 5, "FX.line requires (id, x1, y1, x2, y2[, thickness, color, softness])",
       {Re(0), Re(0), Re(0), Re(0), Re(4), Co(), Re(0.5)}},
      {"rect", "FxRect", 5, "FX.rect requires (id, x, y, w, h[, color, softness])",
       {Re(0), Re(0), Re(0), Re(0), Co(), Re(0)}},
      {"circle", "FxCircle", 4, "FX.circle requires (id, cx, cy, radius[, thickness, color, softness])",
       {Re(0), Re(0), Re(0), Re(4), Co(), Re(0.5)}},
      {"radial", "FxRadial", 5, "FX.radial requires (id, cx, cy, innerR, outerR[, count, thickness, color, softness])",
       {Re(0), Re(0), Re(0), Re(0), In(24), Re(3), Co(), Re(0.6)}},
      {"arc", "FxArc", 6,
       "FX.arc requires (id, cx, cy, radius, startDeg, endDeg[, thickness, color, softness, taper])",
       {Re(0), Re(0), Re(0), Re(0), Re(0), Re(8), Co(), Re(0.6), Re(1)}},
      {"bolt", "FxBolt", 5,
       "FX.bolt requires (id, x1, y1, x2, y2[, amp, segs, seed, thickness, color, softness])",
       {Re(0), Re(0), Re(0), Re(0), Re(40), In(12), In(0), Re(4), Co(), Re(0.6)}},
      {"zigzag", "FxZigzag", 4,
       "FX.zigzag requires (id, cx, cy, radius[, amp, teeth, rotDeg, thickness, color, softness])",
       {Re(0), Re(0), Re(0), Re(12), In(24), Re(0), Re(3), Co(), Re(0.5)}},
      {"polygon", "FxPolygon", 4,
       "FX.polygon requires (id, cx, cy, radius[, sides, skip, rotDeg, thickness, color, softness])",
       {Re(0), Re(0), Re(0), In(5), In(2), Re(-90), Re(3), Co(), Re(0.5)}},
      {"heart", "FxHeart", 3, "FX.heart requires (id, cx, cy[, radius, thickness, color, softness])",
       {Re(0), Re(0), Re(40), Re(0), Co(0xFFFF6090u), Re(0.5)}},
      {"tri", "FxTri", 7, "FX.tri requires (id, x1, y1, x2, y2, x3, y3[, thickness, color, softness])",
       {Re(0), Re(0), Re(0), Re(0), Re(0), Re(0), Re(0), Co(), Re(0.3)}},
      {"anim", "FxSetAnim", 1, "FX.anim requires (id[, fadeInMs, holdMs, fadeOutMs, easing])",
       {In(0), In(0), In(0), In(1), In(0)}},
      {"transform", "FxTransform", 1, "FX.transform requires (id[, scaleFrom, scaleTo, dx, dy, durationMs, easing])",
       {Re(1), Re(1), Re(0), Re(0), In(0), In(1), In(0)}},
      {"spin", "FxSpin", 1, "FX.spin requires (id[, degPerSec, startDeg])", {Re(0), Re(0)}},
      {"blend", "FxSetBlend", 1, "FX.blend requires (id, mode)", {In(0)}},
      {"setSmooth", "FxSetSmooth", 1, "FX.setSmooth requires (id[, 0/1])", {In(1)}},
      {"clear", "FxClear", 1, "FX.clear requires (id)", {}},
  };
  return specs;
}

bool RunFxMethodSpec(const FxMethodSpec& spec, ApiCall& c) {
  if (c.Count() < spec.minimum) return c.Fail(spec.usage);
  std::vector<double> values;
  for (std::size_t k = 0; k < spec.args.size(); ++k) {
    const FxArg& a = spec.args[k];
    const std::size_t i = k + 1;
    switch (a.kind) {
      case FxArgKind::kReal: values.push_back(c.Real(i, a.value)); break;
      case FxArgKind::kInt: values.push_back(c.Int(i, static_cast<int>(a.value))); break;
      case FxArgKind::kColor:
        values.push_back(c.Has(i) ? ParseFxColorText(c.Text(i), static_cast<std::uint32_t>(a.value)) : a.value);
        break;
    }
  }
  FxShape(std::string(spec.op), c.Text(0), values, std::string(), std::string());
  return c.Ok("FX." + std::string(spec.method) + " ok");
}

bool Text(ApiCall& c) {
  if (c.Count() < 4) return c.Fail("FX.text requires (id, text, cx, cy[, height, thickness, color, softness, slant])");
  const std::vector<double> values{c.Real(2, 640),
                                   c.Real(3, 360),
                                   c.Real(4, 48),
                                   c.Real(5, 0),
                                   c.Has(6) ? ParseFxColorText(c.Text(6), 0xFFFFFFFFu) : 4294967295.0,
                                   c.Real(7, 0.3),
                                   c.Real(8, 0)};
  FxShape("FxText", c.Text(0), values, c.Text(1), c.Text(9));
  return c.Ok("FX.text ok");
}

bool Image(ApiCall& c) {
  if (c.Count() < 4) return c.Fail("FX.image requires (id, path, x, y[, w, h])");
  FxShape("FxImage", c.Text(0), {c.Real(2, 0), c.Real(3, 0), c.Real(4, 0), c.Real(5, 0)}, c.Text(1), std::string());
  return c.Ok("FX.image ok");
}

bool SetDesignSize(ApiCall& c) {
  SetFxDesignSize(c.Int(0, 1280), c.Int(1, 720));
  return c.Ok("FX.setDesignSize ok");
}

bool ClearAll(ApiCall& c) {
  FxClearAll();
  return c.Ok("FX.clearAll ok");
}

bool BeginBatch(ApiCall& c) {
  FxBeginBatch();
  return c.Ok("FX.beginBatch ok");
}

bool EndBatch(ApiCall& c) {
  FxEndBatch();
  RebuildSystemUiSprites();
  return c.Ok("FX.endBatch ok");
}

constexpr ApiMethod kFxMethods[] = {
    {"text", &Text},
    {"image", &Image},
    {"setDesignSize", &SetDesignSize},
    {"clearAll", &ClearAll},
    {"beginBatch", &BeginBatch},
    {"endBatch", &EndBatch},
};

}  // namespace

bool FxApiObject(ApiCall& c) {
  for (const FxMethodSpec& spec : FxMethodSpecs()) {
    if (spec.method == c.call.method) return RunFxMethodSpec(spec, c);
  }
  for (const ApiMethod& row : kFxMethods) {
    if (row.name == c.call.method) return row.fn(c);
  }
  return c.Fail("FX: unknown method " + c.call.method);
}

}  // namespace torvex
