// The runtime side of the Live2D bridge as scenario commands call it. The
// outside bridge library is not available here: every model operation
// answers false and changes nothing; the settings without a model
// (preload, sound mode, sync clearing, voice lip) are taken and logged.
#pragma once

#include <string>

namespace torvex {

void Live2DPreload(const std::string& dir);
bool Live2DLoadModel(const std::string& name, const std::string& dir, const std::string& file);
bool Live2DRemoveModel(const std::string& name);
void Live2DRemoveAll();
/// Layers 0..19 and 100..110; below 0 detaches all canvas layers.
bool Live2DAttach(int layer);
void Live2DDetachAll();
bool Live2DAttachModel(const std::string& name, int layer);
bool Live2DDetachModel(const std::string& name);
/// 0..2.
void Live2DSetSoundMode(int mode);
bool Live2DSetPosition(const std::string& name, float x, float y);
bool Live2DSetScale(const std::string& name, float scale);
bool Live2DSetOpacity(const std::string& name, float opacity);
bool Live2DSetVisible(const std::string& name, bool visible);
bool Live2DPlayMotion(const std::string& name, const std::string& group, int index, int priority);
bool Live2DPlayRandomMotion(const std::string& name, const std::string& group, int priority);
bool Live2DStopMotion(const std::string& name);
bool Live2DSetExpression(const std::string& name, const std::string& id);
bool Live2DSetRandomExpression(const std::string& name);
bool Live2DSetParam(const std::string& name, const std::string& id, float value);
bool Live2DDrag(const std::string& name, float x, float y);
bool Live2DSetLipSync(const std::string& name, float value);
bool Live2DAddVoiceSync(const std::string& name, int position_ms, const std::string& action);
bool Live2DAddFrameSync(const std::string& name, int frames, const std::string& action);
/// Empty name: every model.
void Live2DClearSync(const std::string& name);
void Live2DSetVoiceLip(const std::string& name, bool on);
bool Live2DSetBlink(const std::string& name, bool on);
bool Live2DSetBreath(const std::string& name, bool on);

}  // namespace torvex
