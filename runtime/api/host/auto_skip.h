// The process-wide auto and skip state: auto mode with its speed levels,
// skip mode and scene skip. Read by the waits, the typewriter and the window
// buttons. Main thread only. GetSkipMode, SetSkipMode and SetSceneSkip are
// declared with the scenario's host services.
#pragma once

#include <cstdint>

namespace torvex {

struct AutoSkipState {
  bool autoMode = false;
  bool autoTurboEnabled = false;
  int autoSpeedLevel = 1;
  int autoMaxSpeed = 4;
  int autoDelayMs = 3000;
  bool skipMode = false;
  int skipDelayMs = 50;
  bool sceneSkip = false;
  std::uint64_t sceneSkipStartTick = 0;
  int sceneSkipLines = 0;
};
AutoSkipState& GetAutoSkipState();

/// Switching auto mode off resets the speed level to 1.
void SetAutoMode(bool on);
bool GetAutoMode();
/// The delay in force: divided by the speed level while turbo raises it.
int GetAutoDelay();
/// The auto button's cycle: on, faster levels with turbo, then off.
void CycleAutoMode();
bool IsSceneSkipActive();
/// One more line passed while scene skip runs.
void CountSceneSkipLine();

}  // namespace torvex
