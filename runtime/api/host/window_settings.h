// Window settings that scripts give before or after the main window exists:
// kept as pending values (each with its set flag) and applied to the window,
// the frame pacer and the render core. Player settings are protected while
// start-up scripts run after a system save existed. Main thread only.
#pragma once

#include <string>

namespace torvex {

struct PendingWindowSettings {
  bool fpsSet = false;
  int fps = 60;
  bool titleSet = false;
  std::string title;
  bool singleInstanceSet = false;
  bool singleInstance = false;
  bool singleInstanceKeySet = false;
  std::string singleInstanceKey;
};
PendingWindowSettings& GetPendingWindowSettings();

/// False for a negative rate; 0 is stored as 1000.
bool SetTargetFpsSetting(int fps);
/// The pending rate (1..1000) to the frame pacer; false without one or a window.
bool ApplyFps();
/// Stores the title and puts it on the main window (debug marker kept).
void SetWindowTitle(const std::string& title);
void SetSingleInstance(bool on);
/// False when the trimmed key is empty.
bool SetSingleInstanceKey(const std::string& key);
/// Protected: true, nothing changes. Otherwise the render core's vsync flag.
bool SetVSync(bool on);
/// Protected: nothing. Otherwise clamped to 0..3 for the render core.
void SetScaleMode(int mode);
/// Records the client size as the size index of config.windowSize (-1 for
/// a size not in the table) and saves it; only once the game's scripts
/// seeded the window variables (config.windowSeeded is 1).
void UpdateWindowSizeVar(int width, int height);
/// The main window's client size changed: UpdateWindowSizeVar, except while
/// start-up scripts may not change the player's settings.
void OnWindowSized(int width, int height);

}  // namespace torvex
