#include "runtime/plugins/model_libraries.h"

#include "runtime/core/stand_in_log.h"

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

void AnimeSetPosition(int /*handle*/, float /*x*/, float /*y*/) { LogStandInOnce("AnimeSetPosition"); }

void AnimeSetScale(int /*handle*/, float /*sx*/, float /*sy*/) { LogStandInOnce("AnimeSetScale"); }

void AnimeSetAlpha(int /*handle*/, float /*alpha*/) { LogStandInOnce("AnimeSetAlpha"); }

void AnimeSetVisible(int /*handle*/, bool /*visible*/) { LogStandInOnce("AnimeSetVisible"); }

void AnimeSetWind(int /*handle*/, float /*wx*/, float /*wy*/) { LogStandInOnce("AnimeSetWind"); }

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

void MotionSetPosition(int /*handle*/, float /*x*/, float /*y*/) { LogStandInOnce("MotionSetPosition"); }

void MotionSetScale(int /*handle*/, float /*sx*/, float /*sy*/) { LogStandInOnce("MotionSetScale"); }

void MotionSetAlpha(int /*handle*/, float /*alpha*/) { LogStandInOnce("MotionSetAlpha"); }

void MotionSetVisible(int /*handle*/, bool /*visible*/) { LogStandInOnce("MotionSetVisible"); }

void MotionSetWind(int /*handle*/, float /*wx*/, float /*wy*/) { LogStandInOnce("MotionSetWind"); }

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

void MotionSetPart(int /*handle*/, const std::string& /*part*/, bool /*on*/) { LogStandInOnce("MotionSetPart"); }

void MotionSetPartOpacity(int /*handle*/, const std::string& /*part*/, float /*alpha*/) {
  LogStandInOnce("MotionSetPartOpacity");
}

}  // namespace torvex
