#include "runtime/plugins/live2d_bridge.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {
namespace {

// The bridge library is not loaded: models cannot be reached.
bool NoBridge(const char* op) {
  LogStandInOnce(op);
  return false;
}

}  // namespace

void Live2DPreload(const std::string& /*dir*/) { LogStandInOnce("Live2DPreload"); }
bool Live2DLoadModel(const std::string& /*name*/, const std::string& /*dir*/, const std::string& /*file*/) {
  return NoBridge("Live2DLoadModel");
}
bool Live2DRemoveModel(const std::string& /*name*/) { return NoBridge("Live2DRemoveModel"); }
void Live2DRemoveAll() { LogStandInOnce("Live2DRemoveAll"); }
bool Live2DAttach(int /*layer*/) { return NoBridge("Live2DAttach"); }
void Live2DDetachAll() { LogStandInOnce("Live2DDetachAll"); }
bool Live2DAttachModel(const std::string& /*name*/, int /*layer*/) { return NoBridge("Live2DAttachModel"); }
bool Live2DDetachModel(const std::string& /*name*/) { return NoBridge("Live2DDetachModel"); }
void Live2DSetSoundMode(int /*mode*/) { LogStandInOnce("Live2DSetSoundMode"); }
bool Live2DSetPosition(const std::string& /*name*/, float /*x*/, float /*y*/) { return NoBridge("Live2DSetPosition"); }
bool Live2DSetScale(const std::string& /*name*/, float /*scale*/) { return NoBridge("Live2DSetScale"); }
bool Live2DSetOpacity(const std::string& /*name*/, float /*opacity*/) { return NoBridge("Live2DSetOpacity"); }
bool Live2DSetVisible(const std::string& /*name*/, bool /*visible*/) { return NoBridge("Live2DSetVisible"); }
bool Live2DPlayMotion(const std::string& /*name*/, const std::string& /*group*/, int /*index*/, int /*priority*/) {
  return NoBridge("Live2DPlayMotion");
}
bool Live2DPlayRandomMotion(const std::string& /*name*/, const std::string& /*group*/, int /*priority*/) {
  return NoBridge("Live2DPlayRandomMotion");
}
bool Live2DStopMotion(const std::string& /*name*/) { return NoBridge("Live2DStopMotion"); }
bool Live2DSetExpression(const std::string& /*name*/, const std::string& /*id*/) {
  return NoBridge("Live2DSetExpression");
}
bool Live2DSetRandomExpression(const std::string& /*name*/) { return NoBridge("Live2DSetRandomExpression"); }
bool Live2DSetParam(const std::string& /*name*/, const std::string& /*id*/, float /*value*/) {
  return NoBridge("Live2DSetParam");
}
bool Live2DDrag(const std::string& /*name*/, float /*x*/, float /*y*/) { return NoBridge("Live2DDrag"); }
bool Live2DSetLipSync(const std::string& /*name*/, float /*value*/) { return NoBridge("Live2DSetLipSync"); }
bool Live2DAddVoiceSync(const std::string& /*name*/, int /*position_ms*/, const std::string& /*action*/) {
  return NoBridge("Live2DAddVoiceSync");
}
bool Live2DAddFrameSync(const std::string& /*name*/, int /*frames*/, const std::string& /*action*/) {
  return NoBridge("Live2DAddFrameSync");
}
void Live2DClearSync(const std::string& /*name*/) { LogStandInOnce("Live2DClearSync"); }
void Live2DSetVoiceLip(const std::string& /*name*/, bool /*on*/) { LogStandInOnce("Live2DSetVoiceLip"); }
bool Live2DSetBlink(const std::string& /*name*/, bool /*on*/) { return NoBridge("Live2DSetBlink"); }
bool Live2DSetBreath(const std::string& /*name*/, bool /*on*/) { return NoBridge("Live2DSetBreath"); }

}  // namespace torvex
