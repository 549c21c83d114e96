/*
 * Changes and reads the auto, skip and scene skip values inside the installed ApiHostState, so one
 * must be installed before any call. Scene skip notes a start time and zeroes its line count when
 * it goes on, and logs the elapsed time and the lines when it goes off.
 */
#include "runtime/api/host/auto_skip.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/diag_log.h"
#include "runtime/text/message_window_fade.h"

namespace torvex {

AutoSkipState& GetAutoSkipState() {
  return HostState().autoSkip;
}

void SetAutoMode(bool on) {
  AutoSkipState& s = GetAutoSkipState();
  s.autoMode = on;
  if (!on) s.autoSpeedLevel = 1;
}

bool GetAutoMode() { return GetAutoSkipState().autoMode; }

int GetAutoDelay() {
  const AutoSkipState& s = GetAutoSkipState();
  if (s.autoMode && s.autoTurboEnabled && s.autoSpeedLevel > 1) {
    // With a delay of 3000 ms, level 3 gives 1000 ms; the result never falls below 1 ms.
    return std::max(1, s.autoDelayMs / s.autoSpeedLevel);
  }
  return s.autoDelayMs;
}

void CycleAutoMode() {
  // With turbo and a maximum of 4, repeated calls go from off through levels 1, 2, 3 and 4 and
  // back to off.
  AutoSkipState& s = GetAutoSkipState();
  if (!s.autoMode) {
    s.autoMode = true;
    s.autoSpeedLevel = 1;
  } else if (s.autoTurboEnabled && s.autoSpeedLevel + 1 <= s.autoMaxSpeed) {
    ++s.autoSpeedLevel;
  } else {
    s.autoMode = false;
    s.autoSpeedLevel = 1;
  }
}

bool GetSkipMode() { return GetAutoSkipState().skipMode; }
void SetSkipMode(bool on) { GetAutoSkipState().skipMode = on; }

void SetSceneSkip(bool on) {
  AutoSkipState& s = GetAutoSkipState();
  const bool previous = s.sceneSkip;
  s.sceneSkip = on;
  // Acts on a change only, so passing true again does not restart the measurement.
  if (!previous && on) {
    s.sceneSkipStartTick = NowMs();
    s.sceneSkipLines = 0;
  } else if (previous && !on) {
    char line[96];
    std::snprintf(line, sizeof(line), "[シーン送り] %llu ms / %d 行\n",
                  static_cast<unsigned long long>(NowMs() - s.sceneSkipStartTick), s.sceneSkipLines);
    DiagLog::Write(line);
    EndCloseFade(250);  // ends the scene veil when it is up
  }
}

bool IsSceneSkipActive() { return GetAutoSkipState().sceneSkip; }

void CountSceneSkipLine() {
  if (GetAutoSkipState().sceneSkip) ++GetAutoSkipState().sceneSkipLines;
}

}  // namespace torvex
