// The Draw and RenderTarget objects: vector shapes on the drawing canvas
// (the screen canvas or the active render target) and the render targets;
// and the small drawing objects around them: SpriteSheet, TextureFilter,
// Scissor and Easing.
#include <cmath>
#include <cstdio>
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/drawing_helpers.h"
#include "runtime/render/draw_canvas.h"
#include "runtime/render/image/graphics_manager.h"

namespace torvex {
namespace {

float F(ApiCall& c, std::size_t i, double def) { return static_cast<float>(c.Real(i, def)); }

// Shape values, colour from `colour` on, thickness after the colour when it has one.
bool AddShape(ApiCall& c, std::uint32_t kind, const char* name, float d0, float d1, float d2, float d3,
              std::size_t colour, bool thickness) {
  const float values[4] = {F(c, 0, d0), F(c, 1, d1), F(c, 2, d2), kind == 4 || kind == 5 ? 0.0f : F(c, 3, d3)};
  GetDrawCanvas().Active().AddShape(kind, values[0], values[1], values[2], values[3],
                                    thickness ? F(c, colour + 4, 1.0) : 1.0f, c.Int(colour, 255),
                                    c.Int(colour + 1, 255), c.Int(colour + 2, 255), c.Int(colour + 3, 255));
  return c.Ok(std::string(name) + " ok");
}

bool FillRect(ApiCall& c) { return AddShape(c, 1, "Draw.fillRect", 0, 0, 100, 100, 4, false); }
bool Rect(ApiCall& c) { return AddShape(c, 2, "Draw.rect", 0, 0, 100, 100, 4, true); }
bool Line(ApiCall& c) { return AddShape(c, 3, "Draw.line", 0, 0, 100, 100, 4, true); }
bool FillCircle(ApiCall& c) { return AddShape(c, 4, "Draw.fillCircle", 0, 0, 50, 0, 3, false); }
bool Circle(ApiCall& c) { return AddShape(c, 5, "Draw.circle", 0, 0, 50, 0, 3, true); }

bool Clear(ApiCall& c) {
  GetDrawCanvas().Active().Clear(c.Int(0, 0), c.Int(1, 0), c.Int(2, 0), c.Int(3, c.Count() == 0 ? 0 : 255));
  return c.Ok("Draw.clear ok");
}

constexpr ApiMethod kDrawMethods[] = {
    // args: x: real = 0, y: real = 0, w: real = 100, h: real = 100, r, g, b, a: int = 255; answer: "Draw.fillRect ok";
    //   does: draws a filled rectangle on the canvas (the screen's, or the active render target)
    {"fillRect", &FillRect},
    // args: x: real = 0, y: real = 0, w: real = 100, h: real = 100, r, g, b, a: int = 255, thickness: real = 1; answer:
    //   "Draw.rect ok"; does: draws a rectangle's outline
    {"rect", &Rect},
    // args: x1: real = 0, y1: real = 0, x2: real = 100, y2: real = 100, r, g, b, a: int = 255, thickness: real = 1;
    //   answer: "Draw.line ok"; does: draws a line
    {"line", &Line},
    // args: cx: real = 0, cy: real = 0, radius: real = 50, r, g, b, a: int = 255; answer: "Draw.fillCircle ok"; does:
    //   draws a filled circle
    {"fillCircle", &FillCircle},
    // args: cx: real = 0, cy: real = 0, radius: real = 50, r, g, b, a: int = 255, thickness: real = 1; answer:
    //   "Draw.circle ok"; does: draws a circle's outline
    {"circle", &Circle},
    // args: r: int = 0, g: int = 0, b: int = 0, a: int = 255 (0 without arguments); answer: "Draw.clear ok"; does:
    //   clears the canvas to the colour
    {"clear", &Clear},
};

bool Create(ApiCall& c) {
  const int id = GetDrawCanvas().CreateTarget(c.Int(0, 256), c.Int(1, 256));
  return id > 0 ? c.Ok(std::to_string(id)) : c.Fail("0");
}

bool Destroy(ApiCall& c) {
  GetDrawCanvas().DestroyTarget(c.Int(0, 0));
  return c.Ok("RenderTarget.destroy ok");
}

bool SetActive(ApiCall& c) {
  GetDrawCanvas().SetActiveTarget(c.Int(0, 0));
  return c.Ok("RenderTarget.setActive ok");
}

bool GetTexture(ApiCall& c) {
  const int id = c.Int(0, 0);
  const int texture = id < 1 ? 0 : GetRenderTargetTexture(id);
  return texture != 0 ? c.Ok(std::to_string(texture)) : c.Fail("0");
}

constexpr ApiMethod kRenderTargetMethods[] = {
    // args: width: int = 256, height: int = 256; answer: "<target>", or "0" (a failed call); does: makes an off-screen
    //   picture the Draw methods can draw into
    {"create", &Create},
    // args: target: int = 0; answer: "RenderTarget.destroy ok"; does: removes the render target
    {"destroy", &Destroy},
    // args: target: int = 0; answer: "RenderTarget.setActive ok"; does: the Draw methods draw into the target (0: the
    //   screen)
    {"setActive", &SetActive},
    // args: target: int = 0; answer: "<texture>", or "0" (a failed call); does: the target's texture, for
    //   Screen.addSprite and others
    {"getTexture", &GetTexture},
};

bool SheetDraw(ApiCall& c) {
  if (c.Count() < 9) {
    return c.Fail("SpriteSheet.draw requires 9+ args (layer,path,srcX,srcY,srcW,srcH,dstX,dstY,dstW,dstH)");
  }
  const int src_h = c.Int(5, 0);
  const SheetCell cell{c.Int(2, 0), c.Int(3, 0), c.Int(4, 0), src_h, c.Int(6, 0), c.Int(7, 0), c.Int(8, 0),
                       c.Has(9) ? c.Int(9, 0) : src_h};
  return DrawSpriteSheetCell(c.AsWritten(1), cell) ? c.Ok("SpriteSheet.draw ok") : c.Fail("SpriteSheet.draw failed");
}

constexpr ApiMethod kSpriteSheetMethods[] = {
    // args: layer: int (not read), path: text, srcX: int, srcY: int, srcW: int, srcH: int, dstX: int, dstY: int, dstW:
    //   int, dstH: int = srcH; answer: "SpriteSheet.draw ok" or "SpriteSheet.draw failed"; does: hands one cell of the
    //   sheet picture to the graphics manager's sprite draw; nothing starts that manager, so the answer is failed
    {"draw", &SheetDraw},
};

bool FilterSet(ApiCall& c) {
  GraphicsManager_SetFilterMode(c.Int(0, 1));
  return c.Ok("TextureFilter.set ok");
}

constexpr ApiMethod kTextureFilterMethods[] = {
    // args: mode: int = 1; answer: "TextureFilter.set ok"; does: stores the graphics manager's sampling mode (0 and
    //   2 kept, others 1); nothing reads it yet
    {"set", &FilterSet},
};

// The scissor is accepted and has no effect.
bool ScissorSet(ApiCall& c) { return c.Ok("Scissor.set ok"); }
bool ScissorDisable(ApiCall& c) { return c.Ok("Scissor.disable ok"); }

constexpr ApiMethod kScissorMethods[] = {
    // args: x: int, y: int, w: int, h: int; answer: "Scissor.set ok"; does: nothing (the rectangle is accepted)
    {"set", &ScissorSet},
    // args: none; answer: "Scissor.disable ok"; does: nothing
    {"disable", &ScissorDisable},
};

template <EasingCurve kCurve>
bool Ease(ApiCall& c) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(EvaluateEasing(kCurve, static_cast<float>(c.Real(0, 0)))));
  return c.Ok(text);
}

constexpr ApiMethod kEasingMethods[] = {
    // args: t: real = 0; answer: the value, "0.500000" for 0.5; does: t itself (the curves take t from 0 to 1)
    {"linear", &Ease<EasingCurve::kLinear>},
    // args: t: real = 0; answer: the value, to six places; does: the curve t², slow at the start
    {"easeInQuad", &Ease<EasingCurve::kInQuad>},
    // args: t: real = 0; answer: the value, to six places; does: the curve slow at the end
    {"easeOutQuad", &Ease<EasingCurve::kOutQuad>},
    // args: t: real = 0; answer: the value, to six places; does: slow at both ends
    {"easeInOutQuad", &Ease<EasingCurve::kInOutQuad>},
    // args: t: real = 0; answer: the value, to six places; does: the curve t³
    {"easeInCubic", &Ease<EasingCurve::kInCubic>},
    // args: t: real = 0; answer: the value, to six places; does: the cubic curve slow at the end
    {"easeOutCubic", &Ease<EasingCurve::kOutCubic>},
    // args: t: real = 0; answer: the value, to six places; does: the cubic curve slow at both ends
    {"easeInOutCubic", &Ease<EasingCurve::kInOutCubic>},
    // args: t: real = 0; answer: the value, to six places; does: bounces at the end
    {"easeOutBounce", &Ease<EasingCurve::kOutBounce>},
    // args: t: real = 0; answer: the value, to six places; does: overshoots and springs back at the end
    {"easeOutElastic", &Ease<EasingCurve::kOutElastic>},
    // args: t: real = 0; answer: the value, to six places; does: overshoots a little and settles at the end
    {"easeOutBack", &Ease<EasingCurve::kOutBack>},
};

}  // namespace

bool SpriteSheetApiObject(ApiCall& c) { return RunMethodTable(kSpriteSheetMethods, c); }
bool TextureFilterApiObject(ApiCall& c) { return RunMethodTable(kTextureFilterMethods, c); }
bool ScissorApiObject(ApiCall& c) { return RunMethodTable(kScissorMethods, c); }
bool EasingApiObject(ApiCall& c) { return RunMethodTable(kEasingMethods, c); }

bool DrawApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kDrawMethods, c); }
bool RenderTargetApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kRenderTargetMethods, c); }

}  // namespace torvex
