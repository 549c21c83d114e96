#include "runtime/plugins/model_libraries.h"

#include "runtime/core/stand_in_log.h"
#include "runtime/plugins/motion_bindings.h"

namespace torvex {

bool AnimeLoadModel(const std::string& /*name*/, const std::string& /*path*/) {
  LogStandInOnce("AnimeLoadModel");
  return false;
}

int AnimeCreateInstance(const std::string& /*name*/) {
  LogStandInOnce("AnimeCreateInstance");
  return 0;
}

void AnimeDestroyInstance(int /*handle*/) { LogStandInOnce("AnimeDestroyInstance"); }

void AnimeDestroyAll() { LogStandInOnce("AnimeDestroyAll"); }

bool AnimePlayMotion(int /*handle*/, const std::string& /*motion*/, float /*fade*/) {
  LogStandInOnce("AnimePlayMotion");
  return false;
}

void AnimeStopMotion(int /*handle*/) { LogStandInOnce("AnimeStopMotion"); }

bool AnimeSetExpression(int /*handle*/, const std::string& /*expression*/) {
  LogStandInOnce("AnimeSetExpression");
  return false;
}

void AnimeSetPosition(int id, float x, float y) {
  if (auto fn = AnimeExports().SetPosition) fn(id, x, y);
}

void AnimeSetScale(int id, float sx, float sy) {
  if (auto fn = AnimeExports().SetScale) fn(id, sx, sy);
}

void AnimeSetAlpha(int /*handle*/, float /*alpha*/) { LogStandInOnce("AnimeSetAlpha"); }

void AnimeSetVisible(int id, bool visible) {
  if (auto fn = AnimeExports().SetVisible) fn(id, visible ? 1 : 0);
}

void AnimeSetWind(int id, float x, float y) {
  if (auto fn = AnimeExports().SetWind) fn(id, x, y);
}

bool MotionLoadModel(const std::string& /*name*/, const std::string& /*path*/) {
  LogStandInOnce("MotionLoadModel");
  return false;
}

int MotionCreateInstance(const std::string& /*name*/) {
  LogStandInOnce("MotionCreateInstance");
  return 0;
}

void MotionDestroyInstance(int /*handle*/) { LogStandInOnce("MotionDestroyInstance"); }

void MotionDestroyAll() { LogStandInOnce("MotionDestroyAll"); }

void MotionSetParameter(int /*handle*/, const std::string& /*param*/, float /*value*/) {
  LogStandInOnce("MotionSetParameter");
}

void MotionResetParameters(int /*handle*/) { LogStandInOnce("MotionResetParameters"); }

bool MotionPlayMotion(int /*handle*/, const std::string& /*motion*/, float /*fade*/) {
  LogStandInOnce("MotionPlayMotion");
  return false;
}

bool MotionPlayMotionEx(int /*handle*/, const std::string& /*motion*/, float /*fade_in*/, float /*fade_out*/,
                        float /*loop*/, int /*priority*/) {
  LogStandInOnce("MotionPlayMotionEx");
  return false;
}

void MotionStopMotion(int /*handle*/) { LogStandInOnce("MotionStopMotion"); }

void MotionStopMotionFade(int /*handle*/, float /*fade_ms*/) { LogStandInOnce("MotionStopMotionFade"); }

void MotionSetMotionFade(int /*handle*/, float /*fade_ms*/) { LogStandInOnce("MotionSetMotionFade"); }

bool MotionSetExpression(int /*handle*/, const std::string& /*expression*/) {
  LogStandInOnce("MotionSetExpression");
  return false;
}

void MotionSetPosition(int id, float x, float y) {
  if (auto fn = MotionExports().SetPosition) fn(id, x, y);
}

void MotionSetScale(int id, float sx, float sy) {
  if (auto fn = MotionExports().SetScale) fn(id, sx, sy);
}

void MotionSetAlpha(int /*handle*/, float /*alpha*/) { LogStandInOnce("MotionSetAlpha"); }

void MotionSetVisible(int id, bool visible) {
  if (auto fn = MotionExports().SetVisible) fn(id, visible ? 1 : 0);
}

void MotionSetWind(int id, float x, float y) {
  if (auto fn = MotionExports().SetWind) fn(id, x, y);
}

void MotionSetAutoBlink(int /*handle*/, bool /*on*/) { LogStandInOnce("MotionSetAutoBlink"); }

void MotionSetAutoBlinkTiming(int /*handle*/, float /*min_ms*/, float /*max_ms*/, float /*a*/, float /*b*/,
                              float /*c*/) {
  LogStandInOnce("MotionSetAutoBlinkTiming");
}

void MotionSetAutoBlinkParams(int /*handle*/, const std::string& /*csv*/) {
  LogStandInOnce("MotionSetAutoBlinkParams");
}

void MotionSetLipSync(int /*handle*/, bool /*on*/) { LogStandInOnce("MotionSetLipSync"); }

void MotionSetLipSyncValue(int /*handle*/, float /*level*/) { LogStandInOnce("MotionSetLipSyncValue"); }

void MotionSetLipSyncTuning(int /*handle*/, float /*gain*/, float /*a*/, float /*b*/) {
  LogStandInOnce("MotionSetLipSyncTuning");
}

void MotionSetLipSyncParams(int /*handle*/, const std::string& /*csv*/) { LogStandInOnce("MotionSetLipSyncParams"); }

void MotionSetPart(int id, const std::string& part, bool on) {
  if (auto fn = MotionExports().SetPart) fn(id, part.c_str(), on ? 1 : 0);
}

void MotionSetPartOpacity(int id, const std::string& part, float opacity) {
  if (auto fn = MotionExports().SetPartOpacity) fn(id, part.c_str(), opacity);
}

}  // namespace torvex
