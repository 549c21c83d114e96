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
    // args: none; answer: "Live2D.init ok" or "Live2D.init failed"; does: starts the model library's bridge
    {"init", &Live2DInitRow},
    // args: none; answer: "Live2D.shutdown ok"; does: stops the bridge and forgets the models
    {"shutdown", &Live2DShutdownRow},
    // args: folder: text; answer: "Live2D.preload ok"; does: as live2dpreload: reads the model folder in the background
    {"preload", &Live2DPreloadRow},
    // args: layer: int = -1; answer: "Live2D.attach ok" or "Live2D.attach failed"; does: shows the shared canvas on the
    //   display layer (0-19, 100-110); below 0 takes every canvas off
    {"attach", &Live2DAttachRow},
    // args: none; answer: "Live2D.detach ok"; does: takes every canvas off its display layer
    {"detach", &Live2DDetachRow},
    // args: name: text, layer: int = -1; answer: "Live2D.attachModel ok" or "Live2D.attachModel failed"; does: puts the
    //   model on a canvas of its own on the layer (below 0: back on the shared canvas)
    {"attachModel", &Live2DAttachModelRow},
    // args: name: text; answer: "Live2D.detachModel ok" or "Live2D.detachModel failed"; does: puts the model back on
    //   the shared canvas
    {"detachModel", &Live2DDetachModelRow},
    // args: mode: int = 1; answer: "Live2D.setMotionSoundMode ok"; does: how the motions' sounds play: 0 not at all, 1
    //   as sound effects, 2 as voices
    {"setMotionSoundMode", &Live2DSoundModeRow},
    // args: name: text, folder: text, file: text; answer: "Live2D.loadModel ok" or "Live2D.loadModel failed"; does:
    //   loads the model file from the folder under the name
    {"loadModel", &Live2DLoadModelRow},
    // args: name: text; answer: "Live2D.removeModel ok" or "Live2D.removeModel failed"; does: removes the model and its
    //   timed actions
    {"removeModel", &Live2DRemoveModelRow},
    // args: none; answer: "Live2D.removeAll ok"; does: removes every model
    {"removeAll", &Live2DRemoveAllRow},
    // args: name: text, x: real = 640, y: real = 360; answer: "Live2D.setPosition ok" or "Live2D.setPosition failed";
    //   does: places the model's centre
    {"setPosition", &Live2DSetPositionRow},
    // args: name: text, scale: real = 1; answer: "Live2D.setScale ok" or "Live2D.setScale failed"; does: sizes the
    //   model
    {"setScale", &Live2DSetScaleRow},
    // args: name: text, opacity: real = 1; answer: "Live2D.setOpacity ok" or "Live2D.setOpacity failed"; does: the
    //   model's opacity, 0 to 1
    {"setOpacity", &Live2DSetOpacityRow},
    // args: name: text, visible: real = 1; answer: "Live2D.setVisible ok" or "Live2D.setVisible failed"; does: shows
    //   (not 0) or hides the model
    {"setVisible", &Live2DSetVisibleRow},
    // args: name: text, group: text, index: int = 0, priority: int = 2; answer: "Live2D.playMotion ok" or
    //   "Live2D.playMotion failed"; does: plays the motion of the group
    {"playMotion", &Live2DPlayMotionRow},
    // args: name: text, group: text, priority: int = 2; answer: "Live2D.playRandomMotion ok" or
    //   "Live2D.playRandomMotion failed"; does: plays a motion of the group picked at random
    {"playRandomMotion", &Live2DPlayRandomMotionRow},
    // args: name: text; answer: "Live2D.stopMotion ok" or "Live2D.stopMotion failed"; does: stops the model's motion
    {"stopMotion", &Live2DStopMotionRow},
    // args: name: text, expression: text; answer: "Live2D.setExpression ok" or "Live2D.setExpression failed"; does:
    //   sets the expression
    {"setExpression", &Live2DSetExpressionRow},
    // args: name: text; answer: "Live2D.setRandomExpression ok" or "Live2D.setRandomExpression failed"; does: sets an
    //   expression picked at random
    {"setRandomExpression", &Live2DSetRandomExpressionRow},
    // args: name: text, parameter: text, value: real = 0; answer: "Live2D.setParam ok" or "Live2D.setParam failed";
    //   does: sets a parameter of the model
    {"setParam", &Live2DSetParamRow},
    // args: name: text, parameter: text, value: real = 0; answer: "Live2D.addParam ok" or "Live2D.addParam failed";
    //   does: adds to a parameter of the model
    {"addParam", &Live2DAddParamRow},
    // args: name: text, x: real = 0, y: real = 0; answer: "Live2D.setDrag ok" or "Live2D.setDrag failed"; does: where
    //   the model looks, -1 to 1 each way
    {"setDrag", &Live2DSetDragRow},
    // args: name: text, value: real = -1; answer: "Live2D.setLipSync ok" or "Live2D.setLipSync failed"; does: how open
    //   the mouth is, 0 to 1; below 0 gives the mouth back to the model
    {"setLipSync", &Live2DSetLipSyncRow},
    // args: name: text, on: real = 1; answer: "Live2D.setAutoBlink ok" or "Live2D.setAutoBlink failed"; does: turns the
    //   automatic blinking on (not 0) or off
    {"setAutoBlink", &Live2DSetAutoBlinkRow},
    // args: name: text, on: real = 1; answer: "Live2D.setAutoBreath ok" or "Live2D.setAutoBreath failed"; does: turns
    //   the automatic breathing on (not 0) or off
    {"setAutoBreath", &Live2DSetAutoBreathRow},
    // args: name: text, positionMs: int = 0, action: text; answer: "Live2D.addVoiceSync ok" or "Live2D.addVoiceSync
    //   failed"; does: as live2dvoicesync: runs the action when the voice reaches the time
    {"addVoiceSync", &Live2DAddVoiceSyncRow},
    // args: name: text, frames: int = 0, action: text; answer: "Live2D.addFrameSync ok" or "Live2D.addFrameSync
    //   failed"; does: as live2dframesync: runs the action after that many frames
    {"addFrameSync", &Live2DAddFrameSyncRow},
    // args: name: text = every model; answer: "Live2D.clearSync ok"; does: drops the model's timed actions
    {"clearSync", &Live2DClearSyncRow},
    // args: name: text, on: real = 1; answer: "Live2D.setVoiceLipSync ok"; does: lets the voice move the model's mouth
    //   (not 0), or stops it
    {"setVoiceLipSync", &Live2DSetVoiceLipSyncRow},
};

}  // namespace

bool Live2DApiObject(ApiCall& c) { return RunMethodTable(kLive2DBridgeMethods, c); }

}  // namespace torvex
