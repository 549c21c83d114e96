// The debug-tools library "TorvexDebugTools" beside the executable: its own
// binding (never through the plug-in loader), its initialisation with the
// main window, three content folders and the callbacks, its tool windows,
// and the scenario events, frames, backlog and position forwarded to it.
// Everything is inert outside the debug run mode, in a distribution build and
// while the library is absent. Main thread only; the state has no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/plugins/debug_tools_abi.h"

namespace torvex {

/// The callbacks owned by the layers that keep the variables and the
/// scenario; start-up sets them. Null entries reach the library as null.
struct DebugToolsCallbacks {
  DebugToolsListVariablesFn listVariables = nullptr;
  DebugToolsSetVariableFn setVariable = nullptr;
  DebugToolsSetValueFn setValue = nullptr;
  DebugToolsListGameStateFn listGameState = nullptr;
  DebugToolsSetGameStateFn setGameState = nullptr;
  DebugToolsJumpToLabelFn jumpToLabel = nullptr;
  DebugToolsListLabelsFn listLabels = nullptr;
  DebugToolsCrossJumpFn crossJump = nullptr;
};
void SetDebugToolsCallbacks(const DebugToolsCallbacks& callbacks);

/// Binds the library once (a missing file is tried again on the next call);
/// true when its three essential exports are there.
bool BindDebugToolsDll();
/// Whether OpenDebugTools could bind; loads nothing.
bool CanOpenDebugTools();
/// Debug run mode, bound and the essential exports present.
bool IsDebugToolsReady();
/// Ready and the library says it is initialised.
bool IsDebugToolsInitialized();

/// ZRK_Initialize with the window, the executable's folder and the three
/// folders joined below the data root, then the game-state callbacks.
/// The library's answer; false when it cannot be bound.
bool InitializeDebugTools(void* instance, void* window, const std::string& scenario_folder,
                          const std::string& particle_folder, const std::string& macro_folder);
/// Initialises with the main window and the default folders unless done.
void EnsureDebugToolsInitialized();
/// Loads and initialises on demand, then pushes position, backlog and
/// snapshot; false (with a log line) when it cannot.
bool OpenDebugTools();

/// The three window slots of a tool name (compared in lower case); null
/// slots for an unknown name.
struct DebugToolWindowSlots {
  void (*show)() = nullptr;
  void (*hide)() = nullptr;
  void (*toggle)() = nullptr;
};
DebugToolWindowSlots LookupToolWindow(const std::string& name);

void DebugToolsShowAll();
void DebugToolsShow(const std::string& name);
void DebugToolsToggle(const std::string& name);
void DebugToolsHideAll();
void DebugToolsHide(const std::string& name);
void DebugToolsAddBreakpointLabel(const std::string& label);
void DebugToolsAddBreakpointCommand(const std::string& command);
void DebugToolsClearBreakpoints();
void DebugToolsRequestBreak();
/// The library's version text; empty when not ready or it has none.
std::string GetDebugToolsVersion();
/// Whether the library answered a version at all (null is "N/A").
bool DebugToolsHasVersion();
/// ZRK_Shutdown when bound and exported.
void DebugToolsShutdown();

/// Frame boundaries from the frame tick.
void DebugToolsFrameBegin();
void DebugToolsFrameEnd();

/// Scenario events from the scenario engine.
void NotifyScriptBegin(const std::string& script_path);
void NotifyScriptEnd(const std::string& script_path);
/// At most 16 argument texts reach the library; its answer, false when not
/// ready.
bool NotifyBeforeCommand(const std::string& script_path, const std::string& command, const std::string& object,
                         const std::vector<std::string>& args, std::size_t line, std::size_t index);
void NotifyLabelEntered(const std::string& label, const std::string& script_path);
void NotifyGosubPush(std::size_t index);
void NotifyGosubPop(std::size_t index);

/// The running scenario's file and label, when it has either.
void PushScenarioPositionToDebugTools();
/// The whole backlog, once per process; later lines come one by one.
void PushBacklogToDebugTools();
/// Whether the whole backlog went to the tools already.
bool DebugToolsBacklogSent();
/// One backlog entry; an index out of range sends empty texts.
void PushBacklogEntryToDebugTools(std::int32_t index);

/// What is loaded (textures, BGM, movie, plug-ins) to ZRK_OnResourceSnapshot;
/// no call when there is nothing.
void SendResourceSnapshot();
/// The entries SendResourceSnapshot sends; the name texts live in `names`.
std::vector<ResourceSnapshotEntry> BuildResourceSnapshot(std::vector<std::string>* names);

/// The callbacks of the scenario side (in debug_tools_callbacks.cpp).
void OnCrossJump(const char* path, const char* label);
void JumpToLabelFromTools(const char* label);
std::int32_t ListScenarioLabels(const char** names, std::int32_t capacity);

}  // namespace torvex
