// The Draw and RenderTarget objects: vector shapes on the drawing canvas
// (the screen canvas or the active render target) and the render targets.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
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

bool Create(ApiCall& c) { return c.Ok(std::to_string(GetDrawCanvas().CreateTarget(c.Int(0, 256), c.Int(1, 256)))); }

bool Destroy(ApiCall& c) {
  GetDrawCanvas().DestroyTarget(c.Int(0, 0));
  return c.Ok("RenderTarget.destroy ok");
}

bool SetActive(ApiCall& c) {
  GetDrawCanvas().SetActiveTarget(c.Int(0, 0));
  return c.Ok("RenderTarget.setActive ok");
}

bool GetTexture(ApiCall& c) { return c.Ok(std::to_string(GetRenderTargetTexture(c.Int(0, 0)))); }

constexpr ApiMethod kRenderTargetMethods[] = {
    {"create", &Create},
    {"destroy", &Destroy},
    {"setActive", &SetActive},
    {"getTexture", &GetTexture},
};

}  // namespace

bool DrawApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kDrawMethods, c); }
bool RenderTargetApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kRenderTargetMethods, c); }

}  // namespace torvex
