// The Background object (also spelled Bg): scenario background and the 20
// background layers.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/background_layers.h"

namespace torvex {
namespace {

const char* Outcome(bool ok) { return ok ? "ok" : "failed"; }

bool BackgroundAnswer(ApiCall& c, bool ok, const std::string& text) { return ok ? c.Ok(text) : c.Fail(text); }

bool BackgroundSet(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Background.set requires 1 argument (path)");
  const bool ok = SetScenarioBackground(c.Text(0));
  return BackgroundAnswer(c, ok, std::string("Background.set ") + Outcome(ok));
}

bool ShowLayer(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Bg.showLayer requires (id, path [, x, y])");
  const int id = c.Int(0, 0);
  const bool ok = ShowBgLayer(id, c.Text(1), c.Int(2, 0), c.Int(3, 0));
  return BackgroundAnswer(c, ok, "Bg.showLayer(" + std::to_string(id) + ") " + Outcome(ok));
}

bool ShowLayerFadeIn(ApiCall& c) {
  if (c.Count() < 5) return c.Fail("Bg.showLayerFadeIn requires (id, path, x, y, frames)");
  const int id = c.Int(0, 0);
  const int frames = c.Int(4, 0);
  const bool ok = ShowBgLayerFadeIn(id, c.Text(1), c.Int(2, 0), c.Int(3, 0), frames);
  return BackgroundAnswer(c, ok,
                "Bg.showLayerFadeIn(" + std::to_string(id) + ", " + std::to_string(frames) + "f) " + Outcome(ok));
}

bool ShowLayerRule(ApiCall& c) {
  if (c.Count() < 6) return c.Fail("Bg.showLayerRule requires (id, path, x, y, rule, frames [, vague])");
  const int id = c.Int(0, 0);
  const std::string rule = c.Text(4);
  const int frames = c.Int(5, 0);
  const bool ok = ShowBgLayerRule(id, c.Text(1), c.Int(2, 0), c.Int(3, 0), rule, frames, c.Int(6, 64));
  return BackgroundAnswer(c, ok,
                "Bg.showLayerRule(" + std::to_string(id) + ", " + rule + ", " + std::to_string(frames) + "f) " +
                    Outcome(ok));
}

bool BackgroundClear(ApiCall& c) {
  const bool ok = HideBackground();
  return BackgroundAnswer(c, ok, std::string("Background.clear ") + Outcome(ok));
}

// "Bg.<name>(<id>) <outcome>" for the layer operations that take the id first.
bool LayerAnswer(ApiCall& c, const char* name, int id, bool ok) {
  return BackgroundAnswer(c, ok, std::string("Bg.") + name + "(" + std::to_string(id) + ") " + Outcome(ok));
}

bool FadeOutLayer(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Bg.fadeOutLayer requires (id, frames)");
  const int id = c.Int(0, 0);
  const int frames = c.Int(1, 0);
  const bool ok = FadeOutBackgroundLayer(id, frames);
  return BackgroundAnswer(c, ok,
                "Bg.fadeOutLayer(" + std::to_string(id) + ", " + std::to_string(frames) + "f) " + Outcome(ok));
}

bool HideLayer(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Bg.hideLayer requires (id)");
  const int id = c.Int(0, 0);
  return LayerAnswer(c, "hideLayer", id, HideBackgroundLayer(id));
}

bool HideAll(ApiCall& c) {
  HideAllBackgroundLayers();
  return c.Ok("Bg.hideAll ok");
}

bool MoveLayer(ApiCall& c) {
  if (c.Count() < 4) return c.Fail("Bg.moveLayer requires (id, dstX, dstY, frames)");
  const int id = c.Int(0, 0);
  return LayerAnswer(c, "moveLayer", id, MoveBackgroundLayer(id, c.Int(1, 0), c.Int(2, 0), c.Int(3, 0)));
}

bool ZoomLayer(ApiCall& c) {
  if (c.Count() < 4) return c.Fail("Bg.zoomLayer requires (id, fromScale, toScale, frames)");
  const int id = c.Int(0, 0);
  return LayerAnswer(c, "zoomLayer", id,
                     ZoomBgLayer(id, static_cast<float>(c.Real(1, 1)), static_cast<float>(c.Real(2, 1)),
                                 c.Int(3, 0)));
}

bool StartScroll(ApiCall& c) {
  if (c.Count() < 6) return c.Fail("Bg.startScroll requires (id, path, x, y, speedX, speedY)");
  const int id = c.Int(0, 0);
  return LayerAnswer(c, "startScroll", id,
                     StartBgScroll(id, c.Text(1), c.Int(2, 0), c.Int(3, 0),
                                   static_cast<float>(c.Real(4, 0)), static_cast<float>(c.Real(5, 0))));
}

bool StopScroll(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Bg.stopScroll requires (id)");
  const int id = c.Int(0, 0);
  return LayerAnswer(c, "stopScroll", id, StopBgScroll(id));
}

bool SetFadeEasing(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Bg.setFadeEasing requires (fadeInMode, fadeOutMode)");
  const int in = c.Int(0, 1), out = c.Int(1, 2);
  SetBgFadeEasing(in, out);
  return c.Ok("Bg.setFadeEasing(" + std::to_string(in) + ", " + std::to_string(out) + ") ok");
}

bool SetMoveEasing(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Bg.setMoveEasing requires (mode)");
  const int mode = c.Int(0, 3);
  SetBgMoveEasing(mode);
  return c.Ok("Bg.setMoveEasing(" + std::to_string(mode) + ") ok");
}

constexpr ApiMethod kBackgroundMethods[] = {
    // args: path: text; answer: "Background.set ok", else "Background.set failed"; does: shows the picture as the
    //   scenario's background
    {"set", &BackgroundSet},
    // args: path: text; answer: "Background.set ok", else "Background.set failed"; does: as set
    {"show", &BackgroundSet},
    // args: none; answer: "Background.clear ok", else "Background.clear failed"; does: hides the background
    {"clear", &BackgroundClear},
    // args: none; answer: "Background.clear ok", else "Background.clear failed"; does: as clear
    {"hide", &BackgroundClear},
    // args: id: int = 0, path: text, x: int = 0, y: int = 0; answer: "Bg.showLayer(<id>) ok", else "... failed"; does:
    //   shows the picture on background layer id (0 to 19) at x, y, at once
    {"showLayer", &ShowLayer},
    // args: id: int = 0, path: text, x: int = 0, y: int = 0, frames: int = 0; answer: "Bg.showLayerFadeIn(<id>,
    //   <frames>f) ok", else "... failed"; does: as showLayer, crossfading from the layer's picture over the frames
    {"showLayerFadeIn", &ShowLayerFadeIn},
    // args: id: int = 0, path: text, x: int = 0, y: int = 0, rule: text, frames: int = 0, vague: int = 64; answer:
    //   "Bg.showLayerRule(<id>, <rule>, <frames>f) ok", else "... failed"; does: as showLayer, wiping in through the
    //   rule picture over the frames, with its edge's softness vague
    {"showLayerRule", &ShowLayerRule},
    // args: id: int = 0, frames: int = 0; answer: "Bg.fadeOutLayer(<id>, <frames>f) ok", else "... failed"; does: fades
    //   the layer out over the frames; below 1 hides it at once
    {"fadeOutLayer", &FadeOutLayer},
    // args: id: int = 0; answer: "Bg.hideLayer(<id>) ok", else "... failed"; does: hides the layer at once
    {"hideLayer", &HideLayer},
    // args: none; answer: "Bg.hideAll ok"; does: hides every background layer
    {"hideAll", &HideAll},
    // args: id: int = 0, dstX: int = 0, dstY: int = 0, frames: int = 0; answer: "Bg.moveLayer(<id>) ok", else "...
    //   failed"; does: moves the layer to dstX, dstY over the frames, with the move easing
    {"moveLayer", &MoveLayer},
    // args: id: int = 0, fromScale: real = 1, toScale: real = 1, frames: int = 0; answer: "Bg.zoomLayer(<id>) ok", else
    //   "... failed"; does: zooms the layer from one scale to the other over the frames
    {"zoomLayer", &ZoomLayer},
    // args: id: int = 0, path: text, x: int = 0, y: int = 0, speedX: real = 0, speedY: real = 0; answer:
    //   "Bg.startScroll(<id>) ok", else "... failed"; does: shows the picture on the layer and scrolls it by the speeds
    //   each frame
    {"startScroll", &StartScroll},
    // args: id: int = 0; answer: "Bg.stopScroll(<id>) ok", else "... failed"; does: stops the layer's scroll
    {"stopScroll", &StopScroll},
    // args: fadeInMode: int = 1, fadeOutMode: int = 2; answer: "Bg.setFadeEasing(<in>, <out>) ok"; does: the easing
    //   curves (0 to 3) of the layers' fades in and out
    {"setFadeEasing", &SetFadeEasing},
    // args: mode: int = 3; answer: "Bg.setMoveEasing(<mode>) ok"; does: the easing curve (0 to 3) of the layers' moves
    {"setMoveEasing", &SetMoveEasing},
};

// Any other method, under either spelling.
bool Unknown(ApiCall& c) { return c.Fail("Unknown Background method: " + c.call.method); }

}  // namespace

bool BackgroundApiObject(ApiCall& c) {
  for (const ApiMethod& row : kBackgroundMethods) {
    if (row.name == c.call.method) return row.fn(c);
  }
  return Unknown(c);
}

}  // namespace torvex
