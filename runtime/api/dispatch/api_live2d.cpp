// The Live2D object: the bridge's start and stop, the preload, the display
// layers of the canvases, the motion sound mode, the models and their timed
// actions, through the Live2D bridge. Its value methods are answered by the
// expression queries.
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
  Live2DSetMotionSoundMode(c.Int(0, 1));
  return Live2DAnswer(c, true);
}

float Live2DRowReal(ApiCall& c, std::size_t i, double def) { return static_cast<float>(c.Real(i, def)); }

bool Live2DLoadModelRow(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Live2D.loadModel requires (name, dir, fileName)");
  return Live2DAnswer(c, Live2DLoadModel(c.Text(0), c.Text(1), c.Text(2)));
}
bool Live2DRemoveModelRow(ApiCall& c) { return Live2DAnswer(c, Live2DRemoveModel(c.Text(0))); }
bool Live2DRemoveAllRow(ApiCall& c) {
  Live2DRemoveAll();
  return Live2DAnswer(c, true);
}
bool Live2DSetPositionRow(ApiCall& c) {
  return Live2DAnswer(c, Live2DSetPosition(c.Text(0), Live2DRowReal(c, 1, 640), Live2DRowReal(c, 2, 360)));
}
bool Live2DSetScaleRow(ApiCall& c) { return Live2DAnswer(c, Live2DSetScale(c.Text(0), Live2DRowReal(c, 1, 1))); }
bool Live2DSetOpacityRow(ApiCall& c) {
  double opacity = 1.0;
  return c.ReadFinite(1, 1.0, &opacity) && Live2DAnswer(c, Live2DSetOpacity(c.Text(0), static_cast<float>(opacity)));
}
// Switches: any nonzero value is on, 0.5 included.
bool Live2DSetVisibleRow(ApiCall& c) {
  return Live2DAnswer(c, Live2DSetVisible(c.Text(0), c.Real(1, 1) != 0.0));
}
bool Live2DPlayMotionRow(ApiCall& c) {
  return Live2DAnswer(c, Live2DPlayMotion(c.Text(0), c.Text(1), c.Int(2, 0), c.Int(3, 2)));
}
bool Live2DPlayRandomMotionRow(ApiCall& c) {
  return Live2DAnswer(c, Live2DPlayRandomMotion(c.Text(0), c.Text(1), c.Int(2, 2)));
}
bool Live2DStopMotionRow(ApiCall& c) { return Live2DAnswer(c, Live2DStopMotion(c.Text(0))); }
bool Live2DSetExpressionRow(ApiCall& c) { return Live2DAnswer(c, Live2DSetExpression(c.Text(0), c.Text(1))); }
bool Live2DSetRandomExpressionRow(ApiCall& c) { return Live2DAnswer(c, Live2DSetRandomExpression(c.Text(0))); }
bool Live2DSetParamRow(ApiCall& c) {
  return Live2DAnswer(c, Live2DSetParam(c.Text(0), c.Text(1), Live2DRowReal(c, 2, 0)));
}
bool Live2DAddParamRow(ApiCall& c) {
  return Live2DAnswer(c, Live2DAddParam(c.Text(0), c.Text(1), Live2DRowReal(c, 2, 0)));
}
bool Live2DSetDragRow(ApiCall& c) {
  return Live2DAnswer(c, Live2DSetDrag(c.Text(0), Live2DRowReal(c, 1, 0), Live2DRowReal(c, 2, 0)));
}
bool Live2DSetLipSyncRow(ApiCall& c) { return Live2DAnswer(c, Live2DSetLipSync(c.Text(0), Live2DRowReal(c, 1, -1))); }
bool Live2DSetAutoBlinkRow(ApiCall& c) { return Live2DAnswer(c, Live2DSetAutoBlink(c.Text(0), c.Real(1, 1) != 0.0)); }
bool Live2DSetAutoBreathRow(ApiCall& c) { return Live2DAnswer(c, Live2DSetAutoBreath(c.Text(0), c.Real(1, 1) != 0.0)); }
bool Live2DAddVoiceSyncRow(ApiCall& c) {
  return Live2DAnswer(c, Live2DAddVoiceSync(c.Text(0), c.Int(1, 0), c.Text(2)));
}
bool Live2DAddFrameSyncRow(ApiCall& c) {
  return Live2DAnswer(c, Live2DAddFrameSync(c.Text(0), c.Int(1, 0), c.Text(2)));
}
bool Live2DClearSyncRow(ApiCall& c) {
  Live2DClearSync(c.Text(0));
  return Live2DAnswer(c, true);
}
bool Live2DSetVoiceLipSyncRow(ApiCall& c) {
  Live2DSetVoiceLipSync(c.Text(0), c.Real(1, 1) != 0.0);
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
    {"loadModel", &Live2DLoadModelRow},
    {"removeModel", &Live2DRemoveModelRow},
    {"removeAll", &Live2DRemoveAllRow},
    {"setPosition", &Live2DSetPositionRow},
    {"setScale", &Live2DSetScaleRow},
    {"setOpacity", &Live2DSetOpacityRow},
    {"setVisible", &Live2DSetVisibleRow},
    {"playMotion", &Live2DPlayMotionRow},
    {"playRandomMotion", &Live2DPlayRandomMotionRow},
    {"stopMotion", &Live2DStopMotionRow},
    {"setExpression", &Live2DSetExpressionRow},
    {"setRandomExpression", &Live2DSetRandomExpressionRow},
    {"setParam", &Live2DSetParamRow},
    {"addParam", &Live2DAddParamRow},
    {"setDrag", &Live2DSetDragRow},
    {"setLipSync", &Live2DSetLipSyncRow},
    {"setAutoBlink", &Live2DSetAutoBlinkRow},
    {"setAutoBreath", &Live2DSetAutoBreathRow},
    {"addVoiceSync", &Live2DAddVoiceSyncRow},
    {"addFrameSync", &Live2DAddFrameSyncRow},
    {"clearSync", &Live2DClearSyncRow},
    {"setVoiceLipSync", &Live2DSetVoiceLipSyncRow},
};

}  // namespace

bool Live2DApiObject(ApiCall& c) { return RunMethodTable(kLive2DBridgeMethods, c); }

}  // namespace torvex
