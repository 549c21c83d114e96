// The Live2D object: the bridge's start and stop, the preload, the display
// layers of the canvases and the motion sound mode, through the Live2D
// bridge. The model methods answer through the stand-in table until models
// are reached through the bridge.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/plugins/live2d_bridge.h"

namespace torvex {
namespace {

// "Live2D.<method> ok" or " failed"; the script goes on either way.
bool Live2DAnswer(ApiCall& c, bool ok) { return c.Ok("Live2D." + c.call.method + (ok ? " ok" : " failed")); }

bool Live2DInitRow(ApiCall& c) { return Live2DAnswer(c, Live2DInit()); }
bool Live2DShutdownRow(ApiCall& c) {
  Live2DShutdown();
  return Live2DAnswer(c, true);
}
bool Live2DPreloadRow(ApiCall& c) {
  Live2DPreload(c.Text(0));
  return Live2DAnswer(c, true);
}
bool Live2DAttachRow(ApiCall& c) { return Live2DAnswer(c, Live2DAttach(c.Int(0, -1))); }
bool Live2DDetachRow(ApiCall& c) {
  Live2DDetachAll();
  return Live2DAnswer(c, true);
}
bool Live2DAttachModelRow(ApiCall& c) { return Live2DAnswer(c, Live2DAttachModel(c.Text(0), c.Int(1, -1))); }
bool Live2DDetachModelRow(ApiCall& c) { return Live2DAnswer(c, Live2DDetachModel(c.Text(0))); }
// Out-of-range modes are brought into 0..2.
bool Live2DSoundModeRow(ApiCall& c) {
  Live2DSetSoundMode(c.Int(0, 1));
  return Live2DAnswer(c, true);
}

constexpr ApiMethod kLive2DBridgeMethods[] = {
    {"init", &Live2DInitRow},
    {"shutdown", &Live2DShutdownRow},
    {"preload", &Live2DPreloadRow},
    {"attach", &Live2DAttachRow},
    {"detach", &Live2DDetachRow},
    {"attachModel", &Live2DAttachModelRow},
    {"detachModel", &Live2DDetachModelRow},
    {"setMotionSoundMode", &Live2DSoundModeRow},
};

}  // namespace

bool Live2DApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kLive2DBridgeMethods, c); }

}  // namespace torvex
