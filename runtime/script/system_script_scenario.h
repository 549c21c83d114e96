// Scenario runs started by system scripts, jumps between scenario files with
// the variable restore, and the author's start position.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/scenario/scenario_engine.h"
#include "runtime/bind/simple_script_call.h"

namespace torvex {

class SystemScriptEngine;
struct VarSnapshotStore;

/// State shared by the scenario runs (main thread; the flags also atomic).
struct ScenarioRunState {
  int scenarioRunDepth = 0;
  std::string pendingReloadScript;
  std::atomic<std::int32_t> pendingReload{0};
  std::atomic<std::int32_t> suspendRequested{0};
  std::vector<std::uint8_t> pendingVisualState;
  /// The pending visual state is a quick load's: once it is applied the 2D
  /// genres hear that a quick load happened.
  bool quickLoadRestore = false;
  /// Set by RunLoadFade: the next applied visual state fades in from black.
  bool loadFadeDone = false;
  int loadFadeOutMs = 500;
  /// The fade-in after a load; 0 fades in over loadFadeOutMs.
  int loadFadeReturnMs = 0;
  int loadFadeHoldMs = 500;
  bool returnByScenarioEnd = false;
  bool returnByReplayEnd = false;
  /// The message window's save action already captured the save thumbnail.
  bool saveThumbnailTaken = false;
};
ScenarioRunState& GetScenarioRunState();

/// Runs a scenario file to its end, with its cross-file jumps, the title
/// return and the reloads asked for meanwhile. False only for an empty path.
bool handleLoadScenario(SystemScriptEngine& engine, const SimpleScript::Call& call, const std::string& verb,
                        const std::string& path, std::string& result);
/// Resets the screen before a scenario starts: images, the black veil
/// (unless kept: the return to the title leaves it for the title to fade
/// from), layers, visuals, sound effects, voice and the message window.
void ClearScreenForScenario(bool keep_veil = false);
/// Empties the save-carried records of script-made models, motions,
/// particles and vector-effect shapes, so no save or load carries them on.
void ResetAnimeMotionState();
/// Empties the drawing canvas's shapes when it holds any.
void ClearDrawCanvas();
/// The quit save of the scenario run in progress, as a run stopped by a quit
/// writes it on its way out (raises the quit request first); nothing when
/// no scenario runs.
void SaveRunningScenarioOnQuit(SystemScriptEngine& engine);
/// Writes the backlog, the read marks and the global variable snapshots to
/// the system save in one write (a quick save, a bookmark, a suspend, a quit).
void SaveBacklogAndReadMarks();
/// The end-of-scenario title return.
void ReturnToTitleIfScenarioEnded(SystemScriptEngine& engine, const char* reason);
void SetScenarioScriptName(ScenarioScriptEngine& scenario, const std::string& name);
bool IsQuickResumeSaveHandled();
bool IsSuspendRequested();
/// The player chose to suspend when closing the main window: the quit that
/// stops the running scenario also writes the suspend file.
void MarkSuspendRequested();
void MarkPendingReload();
/// Forgets a scenario that a load or jump asked to run next, with its reload
/// mark: a load from a save starts clean.
void ClearPendingScenarioRequest();
/// The black fade before a load: stops the main loop's ticking, fades to
/// black over the fade-out and waits it and the hold, then marks the fade-in
/// for the scenario loader. Nothing when both are 0. The movie library is
/// loaded ahead first when `visual`, the saved screen about to be restored,
/// plays a background movie.
void RunLoadFade(const std::vector<std::uint8_t>& visual);
/// Whether the scenario loader would find and read the scenario file.
bool ScenarioFileReadable(const std::string& path);
/// ScenarioFileReadable of the scenario a save (`what`, for the log line)
/// goes on in; when it cannot be read, the load is refused with a log line
/// and a notice to the player before anything of the screen has changed.
bool SavedScenarioReadable(const std::string& what, const std::string& path);

/// The bodies of System.jumpScenario, System.loadScenario and
/// System.loadStartPosition.
bool SystemJumpScenario(SystemScriptEngine& engine, const SimpleScript::Call& call, std::string& result);
bool SystemLoadScenario(SystemScriptEngine& engine, const SimpleScript::Call& call, std::string& result);
bool SystemLoadStartPosition(SystemScriptEngine& engine, const SimpleScript::Call& call, std::string& result);

/// Variable restore of a jump: mode 0 keeps, 1 takes a snapshot, 2 takes a
/// snapshot or else keeps only the `__` variables.
struct RestoreRequest {
  int mode = 0;
  SystemScriptEngine* engine = nullptr;
  std::string key;
};
void RestoreVarsForJump(const RestoreRequest& request);
bool RestoreVarsFromSnapshot(const VarSnapshotStore& store, const std::string& key, const ScenarioVarMap& current,
                             ScenarioVarMap* out);
void AssignScenarioVars(ScenarioScriptEngine& scenario, const ScenarioVarMap& vars);
/// The scenario variables as the save series store them.
std::unordered_map<std::string, int> PlainScenarioVars(const ScenarioVarMap& vars);
/// System.jumpScenario through the dispatcher.
bool CallJumpScenario(SystemScriptEngine& engine, const std::string& path, const std::string& label,
                      std::string& result);
/// The scenario engine's jump into another file through
/// System.jumpScenario (a leading `*` of the label removed; null reads as
/// empty): 1 done, 0 for an empty path, no engine or a refused jump.
int JumpScenarioFromScenario(const char* path, const char* label);
/// Registers a snap point key (1..200 bytes, no control byte, 1024 at most).
bool AddVarSnapPoint(const std::string& key);

/// The author's start position from the command line.
struct StartPosition {
  std::string startScenario;
  std::string startLabel;
  int startLine = 0;
  bool startPositionPending = false;
};
StartPosition& GetStartPosition();
void SetStartPosition(const char* scenario, const char* label, int line);
/// False when nothing is pending (and always in a distribution build).
bool HasStartPosition();
/// Consumes a pending start position: path, label and line.
void ApplyStartPosition(SystemScriptEngine& engine, std::string& path);
/// An absolute path inside the script folder as a scenario name without
/// extension; false outside it or for a name with a quote or control byte.
bool ToScriptRelativePath(const std::u16string& path, std::string* name);
/// "bgm_stop();\nTitle.hide();\nSystem.jumpScenario(\"<name>\");".
bool BuildDebugJumpScript(const std::u16string& path, std::string* script);
bool BuildDebugJumpScriptFromAbsPath(const std::u16string& path, std::string* script);
/// The debug open-scenario dialog on the script folder: true with the jump
/// script of a chosen file inside it; a file outside it is refused with a
/// warning box.
bool OpenScenarioDialog(std::string* script);
/// The debug tools' direct jump inside a running scenario: the file (an
/// absolute path inside the script folder) becomes the pending reload.
/// False outside a scenario run or for a path outside the script folder.
bool Torvex_JumpScenarioFromAbsPath(const std::u16string& path, const std::string& label);
/// Replaces any waiting debug scenario by this one.
void QueueDebugScenarioAction(const std::string& script);

}  // namespace torvex
