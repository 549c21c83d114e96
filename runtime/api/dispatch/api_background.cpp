// The Background object (also spelled Bg): scenario background and the 20
// background layers.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/background_layers.h"

namespace torvex {
namespace {

const char* Outcome(bool ok) { return ok ? "ok" : "failed"; }

bool Answer(ApiCall& c, bool ok, const std::string& text) { return ok ? c.Ok(text) : c.Fail(text); }

bool Set(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Background.set requires 1 argument (path)");
  const bool ok = SetScenarioBackground(c.Text(0));
  return Answer(c, ok, std::string("Background.set ") + Outcome(ok));
}

bool ShowLayer(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Bg.showLayer requires (id, path [, x, y])");
  const int id = c.Int(0, 0);
  const bool ok = ShowBgLayer(id, c.Text(1), c.Int(2, 0), c.Int(3, 0));
  return Answer(c, ok, "Bg.showLayer(" + std::to_string(id) + ") " + Outcome(ok));
}

bool ShowLayerFadeIn(ApiCall& c) {
  if (c.Count() < 5) return c.Fail("Bg.showLayerFadeIn requires (id, path, x, y, frames)");
  const int id = c.Int(0, 0);
  const int frames = c.Int(4, 0);
  const bool ok = ShowBgLayerFadeIn(id, c.Text(1), c.Int(2, 0), c.Int(3, 0), frames);
  return Answer(c, ok,
                "Bg.showLayerFadeIn(" + std::to_string(id) + ", " + std::to_string(frames) + "f) " + Outcome(ok));
}

bool ShowLayerRule(ApiCall& c) {
  if (c.Count() < 6) return c.Fail("Bg.showLayerRule requires (id, path, x, y, rule, frames [, vague])");
  const int id = c.Int(0, 0);
  const std::string rule = c.Text(4);
  const int frames = c.Int(5, 0);
  const bool ok = ShowBgLayerRule(id, c.Text(1), c.Int(2, 0), c.Int(3, 0), rule, frames, c.Int(6, 64));
  return Answer(c, ok,
                "Bg.showLayerRule(" + std::to_string(id) + ", " + rule + ", " + std::to_string(frames) + "f) " +
                    Outcome(ok));
}

constexpr ApiMethod kBackgroundMethods[] = {
    {"set", &Set},
    {"show", &Set},
    {"showLayer", &ShowLayer},
    {"showLayerFadeIn", &ShowLayerFadeIn},
    {"showLayerRule", &ShowLayerRule},
};

}  // namespace

bool BackgroundApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kBackgroundMethods, c); }

}  // namespace torvex
