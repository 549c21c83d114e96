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
    {"fillRect", &FillRect}, {"rect", &Rect},     {"line", &Line},
    {"fillCircle", &FillCircle}, {"circle", &Circle}, {"clear", &Clear},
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
    {"create", &Create},
    {"destroy", &Destroy},
    {"setActive", &SetActive},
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
    {"draw", &SheetDraw},
};

bool FilterSet(ApiCall& c) {
  SetTextureFilterMode(c.Int(0, 1));
  return c.Ok("TextureFilter.set ok");
}

constexpr ApiMethod kTextureFilterMethods[] = {
    {"set", &FilterSet},
};

// The scissor is accepted and has no effect.
bool ScissorSet(ApiCall& c) { return c.Ok("Scissor.set ok"); }
bool ScissorDisable(ApiCall& c) { return c.Ok("Scissor.disable ok"); }

constexpr ApiMethod kScissorMethods[] = {
    {"set", &ScissorSet},
    {"disable", &ScissorDisable},
};

template <EasingCurve kCurve>
bool Ease(ApiCall& c) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(EvaluateEasing(kCurve, static_cast<float>(c.Real(0, 0)))));
  return c.Ok(text);
}

constexpr ApiMethod kEasingMethods[] = {
    {"linear", &Ease<EasingCurve::kLinear>},
    {"easeInQuad", &Ease<EasingCurve::kInQuad>},
    {"easeOutQuad", &Ease<EasingCurve::kOutQuad>},
    {"easeInOutQuad", &Ease<EasingCurve::kInOutQuad>},
    {"easeInCubic", &Ease<EasingCurve::kInCubic>},
    {"easeOutCubic", &Ease<EasingCurve::kOutCubic>},
    {"easeInOutCubic", &Ease<EasingCurve::kInOutCubic>},
    {"easeOutBounce", &Ease<EasingCurve::kOutBounce>},
    {"easeOutElastic", &Ease<EasingCurve::kOutElastic>},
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
