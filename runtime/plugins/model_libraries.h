// The part-animation ("anime") and mesh-motion ("motion") model libraries
// as the engine calls them. Each library is loaded through the plug-in host
// the first time it is needed; while it is missing, loading fails, creating
// answers handle 0 and every instance operation does nothing (those with an
// answer answer false). Model paths must be safe relative paths or pack
// entries and are resolved before the library sees them.
#pragma once

#include <string>

namespace torvex {

bool AnimeLoadModel(const std::string& name, const std::string& path);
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

bool MotionLoadModel(const std::string& name, const std::string& path);
int MotionCreateInstance(const std::string& name);
/// The model's canvas size; the outputs stay as they are when the library
/// or the model is missing.
void MotionGetCanvasSize(const std::string& name, int* width, int* height);
void MotionDestroyInstance(int handle);
void MotionDestroyAll();
void MotionSetParameter(int handle, const std::string& param, float value);
void MotionResetParameters(int handle);
bool MotionPlayMotion(int handle, const std::string& motion, float fade);
/// Falls back to the plain play with the fade-in when the library lacks it.
bool MotionPlayMotionEx(int handle, const std::string& motion, float fade_in, float fade_out, float loop,
                        int priority);
void MotionStopMotion(int handle);
void MotionStopMotionFade(int handle, float fade_ms);
void MotionSetMotionFade(int handle, float fade_ms);
bool MotionSetExpression(int handle, const std::string& expression);
void MotionSetPosition(int handle, float x, float y);
void MotionSetScale(int handle, float sx, float sy);
void MotionSetAlpha(int handle, float alpha);
void MotionSetVisible(int handle, bool visible);
void MotionSetWind(int handle, float wx, float wy);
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
