#include "runtime/api/scenario_host_services.h"

#include "runtime/core/stand_in_log.h"
#include "runtime/text/message_window.h"

namespace torvex {
namespace {

bool g_skip_mode = false;
bool g_auto_mode = false;
int g_skip_delay = 0;
int g_auto_delay = 2000;
bool g_auto_wait_voice = true;
bool g_auto_turbo = false;
int g_auto_max_speed = 4;
int g_auto_speed_level = 1;

}  // namespace

void ShowNotify(const std::string& /*text*/) { LogStandInOnce("ShowNotify"); }
void StopAllParticles() { LogStandInOnce("StopAllParticles"); }
bool GetSkipMode() { return g_skip_mode; }
void SetSkipMode(bool on) { g_skip_mode = on; }
void SetSceneSkip(bool /*on*/) { LogStandInOnce("SetSceneSkip"); }

bool StartBgScroll(int /*layer*/, const std::string& /*image*/, int /*x*/, int /*y*/, double /*speed_x*/,
                   double /*speed_y*/) {
  LogStandInOnce("StartBgScroll");
  return false;
}

bool ShowScreen(std::string& answer, const std::string& /*name*/) {
  LogStandInOnce("ShowScreen");
  answer.clear();
  return false;
}

bool GetAutoMode() { return g_auto_mode; }
void SetAutoMode(bool on) {
  g_auto_mode = on;
  if (!on) g_auto_speed_level = 1;
}
int GetAutoDelay() {
  if (!g_auto_mode || !g_auto_turbo || g_auto_speed_level <= 1) return g_auto_delay;
  const int quotient = g_auto_delay / g_auto_speed_level;
  return quotient < 2 ? 1 : quotient;
}
void SetAutoDelay(int ms) { g_auto_delay = ms < 0 ? 0 : ms; }
bool GetAutoWaitVoice() { return g_auto_wait_voice; }
void SetAutoWaitVoice(bool on) { g_auto_wait_voice = on; }
bool GetAutoTurboEnabled() { return g_auto_turbo; }
void SetAutoTurboEnabled(bool on) { g_auto_turbo = on; }
int GetAutoMaxSpeed() { return g_auto_max_speed; }
void SetAutoMaxSpeed(int level) { g_auto_max_speed = level < 2 ? 2 : level; }
int GetAutoSpeedLevel() { return g_auto_speed_level; }
void SetAutoSpeedLevel(int level) { g_auto_speed_level = level < 1 ? 1 : (level > g_auto_max_speed ? g_auto_max_speed : level); }
int GetSkipDelay() { return g_skip_delay; }
void SetSkipDelay(int ms) { g_skip_delay = ms < 0 ? 0 : ms; }

bool ShowText(const std::string& text, int x, int y) { return ShowTextInMessageWindow(text, x, y); }

void SetTextWaitMarks(const std::vector<std::pair<std::string, int>>& marks) { SetMessagePauseSegments(marks); }

void StopVoice() { LogStandInOnce("StopVoice"); }

void ShowSelect(std::string& label) {
  LogStandInOnce("ShowSelect");
  label.clear();
}

void SetSelectTimeLimit(std::int64_t /*ms*/, std::int64_t /*default_index*/) { LogStandInOnce("SetSelectTimeLimit"); }
void TickBgLayers(float /*ms*/) {}
void TickCharaLayers(float /*ms*/) {}
void TickImageFades(float /*ms*/) {}
void TickTimedEffects(float /*ms*/) {}
void TickParticles(float /*ms*/) {}
void TickMenuBarFade(float /*ms*/) {}
void FinishColorAdjust() {}
void SetColorAdjust(double /*brightness*/, double /*contrast*/, double /*saturation*/) {
  LogStandInOnce("SetColorAdjust");
}
bool IsSceneReplayActive() { return false; }
void SceneBackHistory::Push(const SceneBackPoint& /*point*/) { LogStandInOnce("SceneBackHistory::Push"); }

}  // namespace torvex
