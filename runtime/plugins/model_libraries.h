// The part-animation ("anime") and mesh-motion ("motion") model libraries
// as the engine calls them. Loading and creating ready the library first;
// while it is missing, loading fails, creating answers handle 0 and every
// other operation does nothing and answers its neutral value (0, false or an
// empty text). Model paths must be safe relative paths or allowed paths;
// others are reported once and refused.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// A stage name of Anime.setLayer / Motion.setLayer and the layer commands
/// (ASCII case ignored): 0 with the characters, 1 above the event CG, 2 in
/// front; -1 for anything else, the empty name included.
int ParseModelStage(std::string_view name);

bool AnimeLoadModel(const std::string& name, const std::string& path);
bool AnimeLoadMotion(const std::string& model, const std::string& path);
bool AnimeLoadExpression(const std::string& model, const std::string& path);
void AnimeUnloadModel(const std::string& name);
/// Also empties the family's layer table; the draw lists stay.
void AnimeUnloadAll();
bool AnimeIsPlaying(int handle);
bool AnimeIsFinished(int handle);
int AnimeGetInstanceCount();
bool AnimeHasInstances();
/// The new instance's handle; 0 or less when none was made.
int AnimeCreateInstance(const std::string& name);
void AnimeDestroyInstance(int handle);
void AnimeDestroyAll();
bool AnimePlayMotion(int handle, const std::string& motion, float fade);
void AnimeStopMotion(int handle);
bool AnimeSetExpression(int handle, const std::string& expression);
void AnimeSetPosition(int handle, float x, float y);
void AnimeSetScale(int handle, float sx, float sy);
void AnimeSetAlpha(int handle, float alpha);
void AnimeSetVisible(int handle, bool visible);
void AnimeSetWind(int handle, float wx, float wy);
void AnimeSetDrawOrder(int handle, int order);
bool AnimePlayOverlay(int handle, const std::string& motion, float a, float b);
void AnimeStopOverlay(int handle, const std::string& motion);
void AnimeStopAllOverlays(int handle);
void AnimeClearExpression(int handle);
void AnimeResetPhysics(int handle);
void AnimeSet3DSetup(int handle, bool enabled, const float numbers[5]);
void AnimeSet3DAngles(int handle, float a, float b, float c);
void AnimeSet3DStrength(int handle, float a, float b);

bool MotionLoadModel(const std::string& name, const std::string& path);
bool MotionLoadMotion(const std::string& model, const std::string& path);
bool MotionLoadExpression(const std::string& model, const std::string& path);
void MotionUnloadModel(const std::string& name);
void MotionUnloadAll();
bool MotionIsPlaying(int handle);
bool MotionIsFinished(int handle);
int MotionGetInstanceCount();
bool MotionHasInstances();
float MotionGetParameter(int handle, const std::string& param);
std::string MotionGetCurrentMotionName(int handle);
bool MotionGetAutoBlink(int handle);
bool MotionGetLipSync(int handle);
float MotionGetLipSyncValue(int handle);
float MotionGetPartOpacity(int handle, const std::string& part);
int MotionGetPartCount(const std::string& model);
std::string MotionGetPartId(const std::string& model, int index);
std::string MotionHitTest(int handle, float x, float y);
bool MotionHitTestArea(int handle, const std::string& area, float x, float y);
int MotionGetHitAreaCount(const std::string& model);
std::string MotionGetHitAreaName(const std::string& model, int index);
int MotionCreateInstance(const std::string& name);
/// The model's canvas size; the outputs stay as they are when the library
/// or the model is missing.
void MotionGetCanvasSize(const std::string& name, int* width, int* height);
void MotionDestroyInstance(int handle);
void MotionDestroyAll();
void MotionSetParameter(int handle, const std::string& param, float value);
void MotionResetParameters(int handle);
bool MotionPlayMotion(int handle, const std::string& motion, float fade);
/// Falls back to the plain play with the first number when the library lacks it.
bool MotionPlayMotionEx(int handle, const std::string& motion, float fade_in, float fade_out, float loop,
                        int priority);
void MotionStopMotion(int handle);
/// Stops at once when the library has no fading stop.
void MotionStopMotionFade(int handle, float fade_ms);
void MotionSetMotionFade(int handle, float fade_ms);
bool MotionSetExpression(int handle, const std::string& expression);
void MotionSetPosition(int handle, float x, float y);
void MotionSetScale(int handle, float sx, float sy);
void MotionSetAlpha(int handle, float alpha);
void MotionSetVisible(int handle, bool visible);
void MotionSetWind(int handle, float wx, float wy);
void MotionSetDrawOrder(int handle, int order);
void MotionClearExpression(int handle);
void MotionResetPhysics(int handle);
void MotionSetGlobalWind(float wx, float wy);
void MotionSet3D(int handle, float depth, float perspective);
void MotionSetAutoBlink(int handle, bool on);
void MotionSetAutoBlinkTiming(int handle, float min_ms, float max_ms, float a, float b, float c);
void MotionSetAutoBlinkParams(int handle, const std::string& csv);
void MotionSetLipSync(int handle, bool on);
void MotionSetLipSyncValue(int handle, float level);
void MotionSetLipSyncTuning(int handle, float gain, float a, float b);
void MotionSetLipSyncParams(int handle, const std::string& csv);
void MotionSetPart(int handle, const std::string& part, bool on);
void MotionSetPartOpacity(int handle, const std::string& part, float alpha);

}  // namespace torvex
