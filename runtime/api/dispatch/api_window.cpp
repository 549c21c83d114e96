// The Window object: title, frame rate, vertical sync, scale mode and the
// single-instance settings. Its other methods answer through the stand-in.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/window_settings.h"

namespace torvex {
namespace {

bool Answer(ApiCall& c, const std::string& method, bool ok) {
  const std::string text = "Window." + method + (ok ? " ok" : " failed");
  return ok ? c.Ok(text) : c.Fail(text);
}

bool SetTitle(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setTitle requires 1 argument");
  SetWindowTitle(c.Text(0));
  return Answer(c, "setTitle", true);
}

bool SetFps(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setFPS requires 1 argument");
  return Answer(c, "setFPS", SetTargetFpsSetting(c.Int(0, 0)));
}

bool ApplyFpsMethod(ApiCall& c) { return Answer(c, "applyFPS", ApplyFps()); }

bool SetScaleModeMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setScaleMode requires 1 argument (0:inner,1:outer,2:center,3:middle)");
  SetScaleMode(c.Int(0, 0));
  return Answer(c, "setScaleMode", true);
}

bool SetVSyncMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setVSync requires 1 argument (true:on, false:off)");
  return Answer(c, "setVSync", SetVSync(c.Bool(0, true)));
}

bool SetSingleInstanceMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setSingleInstance requires 1 argument");
  SetSingleInstance(c.Bool(0, false));
  return Answer(c, "setSingleInstance", true);
}

bool SetSingleInstanceKeyMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Window.setSingleInstanceKey requires 1 argument");
  return Answer(c, "setSingleInstanceKey", SetSingleInstanceKey(c.Text(0)));
}

constexpr ApiMethod kWindowMethods[] = {
    {"setTitle", &SetTitle},
    {"setFPS", &SetFps},
    {"applyFPS", &ApplyFpsMethod},
    {"setScaleMode", &SetScaleModeMethod},
    {"setVSync", &SetVSyncMethod},
    {"setSingleInstance", &SetSingleInstanceMethod},
    {"setSingleInstanceKey", &SetSingleInstanceKeyMethod},
};

}  // namespace

bool WindowApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kWindowMethods, c); }

}  // namespace torvex
