// Waits that keep the window alive while a system script runs, the closing
// fade, and the deferred actions that must not run inside a wait.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace torvex {

class SystemScriptEngine;

/// Waits `totalMs` while dispatching window messages and keeping the screen
/// presented; ends early on a quit; then runs the deferred actions.
void PumpWaitMs(int totalMs);
/// PumpWaitMs that draws its frames inside a nested pump as well: the wait
/// of a picture that must be seen wherever it was asked for (a load's fade
/// asked from a loop's pump, the 2D games' poll).
void PumpWaitMsWithFrames(int totalMs);
/// 1 while a wait's loop runs.
int GetPumpWaitActive();
/// Between two steps of a load's restore: presents a frame when the last one
/// began at least a frame's time ago and the load's black layer hides the
/// whole screen, so the player sees black, never a screen half put back.
/// Nothing under the frame clock, where each frame moves time.
void DrawFrameUnderCurtain();
/// While one lives (a system script a scenario command runs: a 2D stage's,
/// a screen's), the script's set-up is spread over frames: between two of
/// its calls DrawSetUpFrame presents a frame once the last one began a
/// frame's time ago, showing what the player saw when the script began (a
/// 2D game's picture the script put on a layer stays out of these frames
/// until the game draws its own). Once a frame comes from elsewhere (the
/// game's run, a screen's show, a wait), the set-up is over and the scope
/// draws no more. The innermost one counts. Main thread only.
class SetUpFrames {
 public:
  SetUpFrames();
  ~SetUpFrames();
  SetUpFrames(const SetUpFrames&) = delete;
  SetUpFrames& operator=(const SetUpFrames&) = delete;

 private:
  friend void DrawSetUpFrame();
  SetUpFrames* m_outer;
  std::vector<std::pair<int, std::int32_t>> m_pictures_before;
  std::uint32_t m_presented;  ///< frames presented when it began or last drew
  bool m_over = false;
};
/// Between two calls of a script: the frame of the innermost SetUpFrames
/// when one is due. Nothing under the frame clock, where each frame moves
/// time, nor while a screen shows.
void DrawSetUpFrame();
/// The input watch of the logo-skip wait: arming clears the three flags;
/// each read clears its flag.
void SetPumpInputWatch(bool on);
bool TakePumpSawEscape();
bool TakePumpSawLeftClick();
bool TakePumpSawRightClick();

/// The closing fade, once per process.
void closeFade();
/// Once the closing fade has hidden the message window: whether the window
/// was shown before it (what a resume point written at the close keeps);
/// nullopt before that.
std::optional<bool> MessageWindowShownBeforeCloseFade();
/// The music playing when the closing fade began, which the fade stops.
struct CloseFadeMusic {
  std::string name;  ///< the record name; empty when none played
  bool loop = true;
};
/// Once the closing fade has begun: the music the player heard (what a
/// resume point written at the close keeps); nullptr before that.
const CloseFadeMusic* MusicPlayingBeforeCloseFade();
/// System.setCloseFade (negative values become 0).
void SetCloseFadeMs(int ms);
int GetCloseFadeMs();

/// The delayed save of the configuration variables: due 700 ms from now.
void ScheduleConfigSave();
std::uint32_t GetConfigSaveDue();
/// True (and the due time cleared) when a save is pending and its time has
/// come, compared with 32-bit wrap-around.
bool TakeDueConfigSave();
/// Drops a pending delayed save (tests).
void ClearConfigSaveDueForTests();

/// A built-in menu command: file.openSaveFolder, file.captureScreen,
/// font_settings or debug.openScenario; other names do nothing.
void RunBuiltinCommand(SystemScriptEngine& engine, const std::string& name);

/// The deferred actions.
void QueueDeferredAction(const std::string& text);
bool IsDeferredOnlyAction(const std::string& text);
/// Drops every deferred-only item, keeping the order of the others.
void RemoveDeferredOnlyActions();
void RunDeferredActions(bool fromFrameTick);
void RunDeferredActionsFromFrame();
/// "Window.applyScreenMode(" + argument + ")", quotes removed.
bool ParseApplyScreenModeCall(const std::string& text, std::string* argument);
/// The queue as it stands (tests).
std::vector<std::string> PeekDeferredActions();
void ClearDeferredActions();

}  // namespace torvex
