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
      // args: id: text, x1: real, y1: real, x2: real, y2: real, thickness: real = 4, color: colour = white, softness:
      //   real = 0.5; answer: "FX.line ok"; does: as fx_line: draws a line item (an item of the same id is replaced)
      {"line", "FxLine", 5, "FX.line requires (id, x1, y1, x2, y2[, thickness, color, softness])",
       {Re(0), Re(0), Re(0), Re(0), Re(4), Co(), Re(0.5)}},
      // args: id: text, x: real, y: real, w: real, h: real, color: colour = white, softness: real = 0; answer: "FX.rect
      //   ok"; does: as fx_rect
      {"rect", "FxRect", 5, "FX.rect requires (id, x, y, w, h[, color, softness])",
       {Re(0), Re(0), Re(0), Re(0), Co(), Re(0)}},
      // args: id: text, cx: real, cy: real, radius: real, thickness: real = 4, color: colour = white, softness: real =
      //   0.5; answer: "FX.circle ok"; does: as fx_circle
      {"circle", "FxCircle", 4, "FX.circle requires (id, cx, cy, radius[, thickness, color, softness])",
       {Re(0), Re(0), Re(0), Re(4), Co(), Re(0.5)}},
      // args: id: text, cx: real, cy: real, innerR: real, outerR: real, count: int = 24, thickness: real = 3, color:
      //   colour = white, softness: real = 0.6; answer: "FX.radial ok"; does: as fx_radial
      {"radial", "FxRadial", 5, "FX.radial requires (id, cx, cy, innerR, outerR[, count, thickness, color, softness])",
       {Re(0), Re(0), Re(0), Re(0), In(24), Re(3), Co(), Re(0.6)}},
      // args: id: text, cx: real, cy: real, radius: real, startDeg: real, endDeg: real, thickness: real = 8, color:
      //   colour = white, softness: real = 0.6, taper: real = 1; answer: "FX.arc ok"; does: as fx_arc
      {"arc", "FxArc", 6,
       "FX.arc requires (id, cx, cy, radius, startDeg, endDeg[, thickness, color, softness, taper])",
       {Re(0), Re(0), Re(0), Re(0), Re(0), Re(8), Co(), Re(0.6), Re(1)}},
      // args: id: text, x1: real, y1: real, x2: real, y2: real, amp: real = 40, segs: int = 12, seed: int = 0,
      //   thickness: real = 4, color: colour = white, softness: real = 0.6; answer: "FX.bolt ok"; does: as fx_bolt
      {"bolt", "FxBolt", 5,
       "FX.bolt requires (id, x1, y1, x2, y2[, amp, segs, seed, thickness, color, softness])",
       {Re(0), Re(0), Re(0), Re(0), Re(40), In(12), In(0), Re(4), Co(), Re(0.6)}},
      // args: id: text, cx: real, cy: real, radius: real, amp: real = 12, teeth: int = 24, rotDeg: real = 0, thickness:
      //   real = 3, color: colour = white, softness: real = 0.5; answer: "FX.zigzag ok"; does: as fx_zigzag
      {"zigzag", "FxZigzag", 4,
       "FX.zigzag requires (id, cx, cy, radius[, amp, teeth, rotDeg, thickness, color, softness])",
       {Re(0), Re(0), Re(0), Re(12), In(24), Re(0), Re(3), Co(), Re(0.5)}},
      // args: id: text, cx: real, cy: real, radius: real, sides: int = 5, skip: int = 2, rotDeg: real = -90, thickness:
      //   real = 3, color: colour = white, softness: real = 0.5; answer: "FX.polygon ok"; does: as fx_polygon
      {"polygon", "FxPolygon", 4,
       "FX.polygon requires (id, cx, cy, radius[, sides, skip, rotDeg, thickness, color, softness])",
       {Re(0), Re(0), Re(0), In(5), In(2), Re(-90), Re(3), Co(), Re(0.5)}},
      // args: id: text, cx: real, cy: real, radius: real = 40, thickness: real = 0, color: colour = #FFFF6090,
      //   softness: real = 0.5; answer: "FX.heart ok"; does: as fx_heart
      {"heart", "FxHeart", 3, "FX.heart requires (id, cx, cy[, radius, thickness, color, softness])",
       {Re(0), Re(0), Re(40), Re(0), Co(0xFFFF6090u), Re(0.5)}},
      // args: id: text, x1, y1, x2, y2, x3, y3: real, thickness: real = 0, color: colour = white, softness: real = 0.3;
      //   answer: "FX.tri ok"; does: as fx_tri
      {"tri", "FxTri", 7, "FX.tri requires (id, x1, y1, x2, y2, x3, y3[, thickness, color, softness])",
       {Re(0), Re(0), Re(0), Re(0), Re(0), Re(0), Re(0), Co(), Re(0.3)}},
      // args: id: text, fadeInMs: int = 0, holdMs: int = 0, fadeOutMs: int = 0, easing: int = 1, delayMs: int = 0;
      //   answer: "FX.anim ok"; does: as fx_anim
      {"anim", "FxSetAnim", 1, "FX.anim requires (id[, fadeInMs, holdMs, fadeOutMs, easing])",
       {In(0), In(0), In(0), In(1), In(0)}},
      // args: id: text, scaleFrom: real = 1, scaleTo: real = 1, dx: real = 0, dy: real = 0, durationMs: int = 0,
      //   easing: int = 1, delayMs: int = 0; answer: "FX.transform ok"; does: as fx_transform
      {"transform", "FxTransform", 1, "FX.transform requires (id[, scaleFrom, scaleTo, dx, dy, durationMs, easing])",
       {Re(1), Re(1), Re(0), Re(0), In(0), In(1), In(0)}},
      // args: id: text, degPerSec: real = 0, startDeg: real = 0; answer: "FX.spin ok"; does: as fx_spin
      {"spin", "FxSpin", 1, "FX.spin requires (id[, degPerSec, startDeg])", {Re(0), Re(0)}},
      // args: id: text, mode: int = 0; answer: "FX.blend ok"; does: as fx_blend
      {"blend", "FxSetBlend", 1, "FX.blend requires (id, mode)", {In(0)}},
      // args: id: text, on: int = 1; answer: "FX.setSmooth ok"; does: places the item at fractions of a pixel as it
      //   moves (not 0), or on whole pixels
      {"setSmooth", "FxSetSmooth", 1, "FX.setSmooth requires (id[, 0/1])", {In(1)}},
      // args: id: text; answer: "FX.clear ok"; does: removes the item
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
    // args: id: text, text: text, cx: real = 640, cy: real = 360, height: real = 48, thickness: real = 0, color: colour
    //   = white, softness: real = 0.3, slant: real = 0, font: text = none; answer: "FX.text ok"; does: as fx_text
    {"text", &Text},
    // args: id: text, path: text, x: real, y: real, w: real = 0, h: real = 0; answer: "FX.image ok"; does: as fx_image
    {"image", &Image},
    // args: width: int = 1280, height: int = 720; answer: "FX.setDesignSize ok"; does: as fx_design
    {"setDesignSize", &SetDesignSize},
    // args: none; answer: "FX.clearAll ok"; does: removes every item
    {"clearAll", &ClearAll},
    // args: none; answer: "FX.beginBatch ok"; does: holds back the screen's rebuild while many items are made
    {"beginBatch", &BeginBatch},
    // args: none; answer: "FX.endBatch ok"; does: ends the batch and rebuilds the screen once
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
