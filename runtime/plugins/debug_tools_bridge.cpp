/*
 * Binds the debug-tools library at run time, resolves its exports into one process-wide table of
 * function pointers and forwards scenario events, frames, backlog and resource lists through them.
 * Control starts at BindDebugToolsDll, which fills the table; InitializeDebugTools then hands over
 * the callbacks and folder paths, and the show and open calls do both on demand before pushing the
 * current state. Nearly every forwarding call tests IsDebugToolsReady and then its own slot, so it
 * does nothing when the library or that one export is absent. Callbacks must be set before
 * initialisation, because that is when they are read.
 */
#include "runtime/plugins/debug_tools_bridge.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/module.h"
#include "platform/text.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/work_key.h"
#include "runtime/media/media_folders.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/text/backlog.h"

namespace torvex {
namespace {

// This plain name is what GetLoadedModule looks up; for a path on disk it first goes through
// MapLibraryFileName.
constexpr char kDebugToolsLibraryName[] = "TorvexDebugTools.dll";

using DebugVoidFn = void (*)();
using DebugTextFn = void (*)(const char*);
using DebugTwoTextFn = void (*)(const char*, const char*);
using DebugIndexFn = void (*)(std::uint32_t);

// Pairs the name scripts use for a tool window with the part its export names are built from.
struct DebugToolWindowNames {
  const char* key;
  const char* window;
};
// Keys must be lower case, because LookupToolWindow lowers the requested name before comparing.
// The position in this table is also the index into DebugBridgeState::windows, so a new row gets
// its slots and exports without other changes, provided the library exports Show, Hide and Toggle
// under that window name.
constexpr DebugToolWindowNames kDebugToolWindows[] = {
    {"scriptdebugger", "ScriptDebugger"}, {"flaginspector", "FlagInspector"},
    {"logviewer", "LogViewer"},           {"resourcemonitor", "ResourceMonitor"},
    {"scenariojumper", "ScenarioJumper"}, {"configeditor", "ConfigEditor"},
    {"profiler", "Profiler"},             {"audioviewer", "AudioViewer"},
    {"pluginviewer", "PluginViewer"},     {"scriptcompiler", "ScriptCompiler"},
    {"graphicspanel", "GraphicsPanel"},   {"backlogviewer", "BacklogViewer"},
    {"inputtester", "InputTester"},       {"moviedebugger", "MovieDebugger"},
    {"packfilebrowser", "PackFileBrowser"}, {"particleeditor", "ParticleEditor"},
    {"macroeditor", "MacroEditor"},       {"buildautomation", "BuildAutomation"},
};
constexpr std::size_t kDebugToolWindowCount = sizeof(kDebugToolWindows) / sizeof(kDebugToolWindows[0]);

// The binding and everything the library was given. The function slots start null and a null slot
// means the export is not available; initialize, shutdown and isInitialized decide together
// whether the binding is usable, the others are optional.
struct DebugBridgeState {
  // Set once a module was found and its exports looked up, even if essential ones are missing;
  // from then on the lookup is not repeated.
  bool bound = false;
  // Keeps the distribution-build message to one log line, since binding is attempted from many
  // calls.
  bool refusalLogged = false;
  // Guards the single bulk transfer of the backlog; nothing here sets it back to false.
  bool backlogSent = false;
  bool (*initialize)(const DebugToolsInitInfo*) = nullptr;
  DebugVoidFn shutdown = nullptr;
  bool (*isInitialized)() = nullptr;
  const char* (*getVersion)() = nullptr;
  void (*setGameStateCallbacks)(DebugToolsListGameStateFn, DebugToolsSetGameStateFn, void*) = nullptr;
  DebugVoidFn showAll = nullptr;
  DebugVoidFn hideAll = nullptr;
  DebugToolWindowSlots windows[kDebugToolWindowCount];
  bool (*onBeforeCommand)(const DebugToolsCommandInfo*) = nullptr;
  DebugTwoTextFn onLabelEntered = nullptr;
  DebugTwoTextFn updateScenarioPosition = nullptr;
  DebugIndexFn onGosubPush = nullptr;
  DebugIndexFn onGosubPop = nullptr;
  DebugTextFn onScriptBegin = nullptr;
  DebugTextFn onScriptEnd = nullptr;
  DebugTextFn addBreakpointLabel = nullptr;
  DebugTextFn addBreakpointCommand = nullptr;
  DebugVoidFn clearBreakpoints = nullptr;
  DebugVoidFn requestBreak = nullptr;
  DebugVoidFn frameBegin = nullptr;
  DebugVoidFn frameEnd = nullptr;
  void (*onBacklogPush)(const DebugToolsBacklogEntry*) = nullptr;
  void (*onResourceSnapshot)(const ResourceSnapshotEntry*, std::int32_t) = nullptr;
  // A copy of what SetDebugToolsCallbacks received; the library gets its contents only inside
  // InitializeDebugTools.
  DebugToolsCallbacks callbacks;
  // The library keeps these pointers for the rest of the process.
  std::u16string exeFolder;
  // Scenario, particle and macro folder, in the order InitializeDebugTools fills them.
  std::string folders[3];
};

// A function-local static, so the state is built on first use and does not depend on the
// initialisation order of other globals.
DebugBridgeState& DebugBridge() {
  static DebugBridgeState bridge;
  return bridge;
}

// Readiness rests on these three slots alone; callers may call them without a further null test
// once this holds.
bool DebugEssentialsPresent() {
  const DebugBridgeState& b = DebugBridge();
  return b.initialize != nullptr && b.shutdown != nullptr && b.isInitialized != nullptr;
}

// The readiness test must come first: it proves isInitialized is not null before the call through
// it.
bool DebugToolsInitializedNow() { return IsDebugToolsReady() && DebugBridge().isInitialized(); }

// The function type is deduced from the slot, so each export is called exactly through the type
// its field declares. The cast checks nothing: a field whose signature differs from the library's
// function would compile and fail only when called.
template <typename Fn>
void ResolveDebugExport(ModuleHandle module, const char* name, Fn* slot) {
  *slot = reinterpret_cast<Fn>(GetProcAddressSafe(module, name));
}

// Fills every slot by name. Missing exports are not reported here; the caller judges the result
// with DebugEssentialsPresent.
void ResolveDebugExports(ModuleHandle module) {
  DebugBridgeState& b = DebugBridge();
  ResolveDebugExport(module, "ZRK_Initialize", &b.initialize);
  ResolveDebugExport(module, "ZRK_Shutdown", &b.shutdown);
  ResolveDebugExport(module, "ZRK_IsInitialized", &b.isInitialized);
  ResolveDebugExport(module, "ZRK_GetVersion", &b.getVersion);
  ResolveDebugExport(module, "ZRK_SetGameStateCallbacks", &b.setGameStateCallbacks);
  ResolveDebugExport(module, "ZRK_ShowAll", &b.showAll);
  ResolveDebugExport(module, "ZRK_HideAll", &b.hideAll);
  // Three exports per window are composed from the table: row 6, "Profiler", gives
  // ZRK_ShowProfiler, ZRK_HideProfiler and ZRK_ToggleProfiler in windows[6].
  for (std::size_t i = 0; i < kDebugToolWindowCount; ++i) {
    const std::string window = kDebugToolWindows[i].window;
    ResolveDebugExport(module, ("ZRK_Show" + window).c_str(), &b.windows[i].show);
    ResolveDebugExport(module, ("ZRK_Hide" + window).c_str(), &b.windows[i].hide);
    ResolveDebugExport(module, ("ZRK_Toggle" + window).c_str(), &b.windows[i].toggle);
  }
  ResolveDebugExport(module, "ZRK_OnBeforeCommand", &b.onBeforeCommand);
  ResolveDebugExport(module, "ZRK_OnLabelEntered", &b.onLabelEntered);
  ResolveDebugExport(module, "ZRK_UpdateScenarioPosition", &b.updateScenarioPosition);
  ResolveDebugExport(module, "ZRK_OnGosubPush", &b.onGosubPush);
  ResolveDebugExport(module, "ZRK_OnGosubPop", &b.onGosubPop);
  ResolveDebugExport(module, "ZRK_OnScriptBegin", &b.onScriptBegin);
  ResolveDebugExport(module, "ZRK_OnScriptEnd", &b.onScriptEnd);
  ResolveDebugExport(module, "ZRK_AddBreakpointLabel", &b.addBreakpointLabel);
  ResolveDebugExport(module, "ZRK_AddBreakpointCommand", &b.addBreakpointCommand);
  ResolveDebugExport(module, "ZRK_ClearBreakpoints", &b.clearBreakpoints);
  ResolveDebugExport(module, "ZRK_RequestBreak", &b.requestBreak);
  ResolveDebugExport(module, "ZRK_ProfilerFrameBegin", &b.frameBegin);
  ResolveDebugExport(module, "ZRK_ProfilerFrameEnd", &b.frameEnd);
  ResolveDebugExport(module, "ZRK_OnBacklogPush", &b.onBacklogPush);
  ResolveDebugExport(module, "ZRK_OnResourceSnapshot", &b.onResourceSnapshot);
}

// The executable's folder with one trailing separator; empty when unknown.
std::string DebugToolsExeFolder() {
  std::string folder = GetExeDirectory();
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

// base + folder with every separator turned into '/' and one at the end.
std::string MakeToolFolderPath(const std::string& base, const std::string& folder) {
  std::string path = base + folder;
  // Only the separators change, and an empty result becomes "/". For example, base "C:\game/" with
  // folder "data0\scenario" gives "C:/game/data0/scenario/".
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// The common gate for exports without arguments. It tests readiness, not initialisation, so
// callers that need an initialised library check that themselves.
void CallDebugExport(DebugVoidFn fn) {
  if (IsDebugToolsReady() && fn != nullptr) fn();
}

// The text pointer is borrowed from the caller's string and is guaranteed only for the duration of
// the call.
void CallDebugExport(DebugTextFn fn, const std::string& text) {
  if (IsDebugToolsReady() && fn != nullptr) fn(text.c_str());
}

}  // namespace

void SetDebugToolsCallbacks(const DebugToolsCallbacks& callbacks) { DebugBridge().callbacks = callbacks; }

// The build and run-mode tests come before the cached result, so a binding made earlier does not
// answer true once debug mode is off. A module already in the process is taken as it is; otherwise
// the file beside the executable is loaded.
bool BindDebugToolsDll() {
  DebugBridgeState& b = DebugBridge();
  if (IsDistributionBuild()) {
    if (!b.refusalLogged) DebugOut("[DebugTools] 配布物なので読み込みません\n");
    b.refusalLogged = true;
    return false;
  }
  if (!IsDebugMode()) return false;
  if (b.bound) return DebugEssentialsPresent();
  ModuleHandle module = GetLoadedModule(kDebugToolsLibraryName);
  if (module == nullptr) {
    const std::string folder = DebugToolsExeFolder();
    if (folder.empty()) return false;
    const std::string path = folder + MapLibraryFileName(kDebugToolsLibraryName);
    // The handle is asked for again by name after loading, so both routes end with the same kind
    // of lookup.
    if (FileExists(path) && LoadLibraryUtf8(path) != nullptr) module = GetLoadedModule(kDebugToolsLibraryName);
  }
  // Not bound: a library put in place later is found by the next call.
  if (module == nullptr) return false;
  // Set before the exports are judged: a library without the essential ones stays bound, and later
  // calls return false without looking again.
  b.bound = true;
  ResolveDebugExports(module);
  DebugOut(DebugEssentialsPresent() ? "[DebugTools] TorvexDebugTools.dll resolved successfully\n"
                               : "[DebugTools] TorvexDebugTools.dll: essential exports missing\n");
  return DebugEssentialsPresent();
}

// Mirrors the tests of BindDebugToolsDll without its side effects. True for an unbound library
// means only that it is loaded or its file exists; loading or resolving can still fail, which is
// why OpenDebugTools checks the later steps too.
bool CanOpenDebugTools() {
  if (IsDistributionBuild() || !IsDebugMode()) return false;
  if (DebugBridge().bound) return DebugEssentialsPresent();
  if (GetLoadedModule(kDebugToolsLibraryName) != nullptr) return true;
  const std::string folder = DebugToolsExeFolder();
  return !folder.empty() && FileExists(folder + MapLibraryFileName(kDebugToolsLibraryName));
}

// The run mode is read on each call, so leaving debug mode silences the forwarding even though the
// binding stays.
bool IsDebugToolsReady() { return IsDebugMode() && DebugBridge().bound && DebugEssentialsPresent(); }

bool IsDebugToolsInitialized() { return DebugToolsInitializedNow(); }

// Builds the paths and the record, then calls the library. The texts are kept in the bridge state
// rather than in locals, since the library holds on to the pointers after this returns.
bool InitializeDebugTools(void* instance, void* window, const std::string& scenario_folder,
                          const std::string& particle_folder, const std::string& macro_folder) {
  if (!BindDebugToolsDll()) return false;
  DebugBridgeState& b = DebugBridge();
  b.exeFolder = Utf8ToWide(GetExeDirectory());
  // Strips trailing separators but keeps at least one character, so a root folder "/" stays "/"
  // instead of becoming empty.
  while (b.exeFolder.size() > 1 && (b.exeFolder.back() == u'/' || b.exeFolder.back() == u'\\')) {
    b.exeFolder.pop_back();
  }
  std::string base = DebugToolsExeFolder();
  const std::string data_root = WideToUtf8(GetDataRootW());
  // The data root is inserted between the executable's folder and the content folder: "C:/game/"
  // with root "data" and "data0/scenario" gives "C:/game/data/data0/scenario/".
  if (!data_root.empty()) base += data_root + "/";
  const std::string* given[] = {&scenario_folder, &particle_folder, &macro_folder};
  const char* passed[3] = {};
  for (int i = 0; i < 3; ++i) {
    // An empty argument leaves the stored path alone, so a path from an earlier call is passed
    // again; with nothing stored, the empty text itself goes through.
    if (!given[i]->empty()) b.folders[i] = MakeToolFolderPath(base, *given[i]);
    passed[i] = b.folders[i].empty() ? given[i]->c_str() : b.folders[i].c_str();
  }
  // Zeroing first leaves the reserved bytes and the flags not set below at 0.
  DebugToolsInitInfo info = {};
  info.instance = instance;
  info.window = window;
  info.exeFolder = b.exeFolder.empty() ? nullptr : b.exeFolder.c_str();
  info.listVariables = b.callbacks.listVariables;
  info.setVariable = b.callbacks.setVariable;
  info.jumpToLabel = b.callbacks.jumpToLabel;
  info.setValue = b.callbacks.setValue;
  info.listLabels = b.callbacks.listLabels;
  info.flags[1] = 1;
  info.scenarioFolder = passed[0];
  info.particleFolder = passed[1];
  info.macroFolder = passed[2];
  info.crossJump = b.callbacks.crossJump;
  const bool ok = b.initialize(&info);
  // The game-state pair travels through its own optional export, and only after a successful
  // start; without that export the library still counts as initialised.
  if (ok && b.setGameStateCallbacks != nullptr) {
    b.setGameStateCallbacks(b.callbacks.listGameState, b.callbacks.setGameState, nullptr);
  }
  return ok;
}

// Cheap to repeat: once the library reports itself initialised, nothing is sent again. The result
// is not returned, so callers that care ask IsDebugToolsInitialized afterwards.
void EnsureDebugToolsInitialized() {
  if (!BindDebugToolsDll()) return;
  // A true result from the bind proves this slot is not null.
  if (DebugBridge().isInitialized()) return;
  // No module instance here: the window handle alone names the main window.
  InitializeDebugTools(nullptr, HostWindow::GetOrActive(), "data0/scenario", "data0/particle", "data0/macro");
}

bool OpenDebugTools() {
  if (!CanOpenDebugTools()) {
    DebugOutW(u"[DebugTools] 開けません（Debug 実行モードでない・配布物・TorvexDebugTools.dll が無い のどれか）\n");
    return false;
  }
  if (!DebugToolsInitializedNow()) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    // Binding is done here separately, although the next step would do it too, so that load time
    // and initialisation time can be logged apart; the second bind returns at once.
    if (!BindDebugToolsDll()) {
      DebugOut("[DebugTools] TorvexDebugTools.dll を読み込めませんでした\n");
      return false;
    }
    const Clock::time_point loaded = Clock::now();
    EnsureDebugToolsInitialized();
    const Clock::time_point done = Clock::now();
    const auto ms = [](Clock::duration d) {
      return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    DebugOut("[DebugTools] 手で開きました（読み込み " + ms(loaded - start) + " ms・初期化 " + ms(done - loaded) +
             " ms）\n");
  }
  // Asks the library again, because EnsureDebugToolsInitialized reports no result.
  if (!DebugToolsInitializedNow()) {
    DebugOut("[DebugTools] 初期化できませんでした\n");
    return false;
  }
  PushScenarioPositionToDebugTools();
  PushBacklogToDebugTools();
  SendResourceSnapshot();
  return true;
}

// "ProFiler" is lowered to "profiler" and matches row 6. An unknown name, or any name before
// binding, yields null slots, which CallDebugExport ignores.
DebugToolWindowSlots LookupToolWindow(const std::string& name) {
  const std::string key = AsciiToLower(name);
  for (std::size_t i = 0; i < kDebugToolWindowCount; ++i) {
    if (key == kDebugToolWindows[i].key) return DebugBridge().windows[i];
  }
  return {};
}

namespace {
// What every show request does before showing: initialise on demand and
// bring the tools up to date.
void PrepareDebugToolsToShow() {
  EnsureDebugToolsInitialized();
  PushScenarioPositionToDebugTools();
  PushBacklogToDebugTools();
  SendResourceSnapshot();
}
}  // namespace

// Showing initialises the library when needed and refreshes its data first, so a window does not
// open on an outdated position or resource list.
void DebugToolsShowAll() {
  PrepareDebugToolsToShow();
  CallDebugExport(DebugBridge().showAll);
}
void DebugToolsShow(const std::string& name) {
  PrepareDebugToolsToShow();
  CallDebugExport(LookupToolWindow(name).show);
}
void DebugToolsToggle(const std::string& name) {
  PrepareDebugToolsToShow();
  CallDebugExport(LookupToolWindow(name).toggle);
}
// Hiding, unlike showing, does not load or initialise anything: without an initialised library
// there is no window to hide.
void DebugToolsHideAll() {
  if (DebugToolsInitializedNow()) CallDebugExport(DebugBridge().hideAll);
}
void DebugToolsHide(const std::string& name) {
  if (DebugToolsInitializedNow()) CallDebugExport(LookupToolWindow(name).hide);
}
void DebugToolsAddBreakpointLabel(const std::string& label) { CallDebugExport(DebugBridge().addBreakpointLabel, label); }
void DebugToolsAddBreakpointCommand(const std::string& command) { CallDebugExport(DebugBridge().addBreakpointCommand, command); }
void DebugToolsClearBreakpoints() { CallDebugExport(DebugBridge().clearBreakpoints); }
void DebugToolsRequestBreak() { CallDebugExport(DebugBridge().requestBreak); }

// The null answer is replaced by an empty text because a std::string must not be built from a null
// pointer; DebugToolsHasVersion tells the two cases apart.
std::string GetDebugToolsVersion() {
  if (!IsDebugToolsReady() || DebugBridge().getVersion == nullptr) return {};
  const char* text = DebugBridge().getVersion();
  return text != nullptr ? text : "";
}

bool DebugToolsHasVersion() {
  return IsDebugToolsReady() && DebugBridge().getVersion != nullptr && DebugBridge().getVersion() != nullptr;
}

// Needs only the binding, not debug mode, so a bound library can still be shut down after the run
// mode changed. The slots and the bound flag stay as they are.
void DebugToolsShutdown() {
  if (DebugBridge().bound && DebugBridge().shutdown != nullptr) DebugBridge().shutdown();
}

void DebugToolsFrameBegin() { CallDebugExport(DebugBridge().frameBegin); }
void DebugToolsFrameEnd() { CallDebugExport(DebugBridge().frameEnd); }

void NotifyScriptBegin(const std::string& script_path) { CallDebugExport(DebugBridge().onScriptBegin, script_path); }
void NotifyScriptEnd(const std::string& script_path) { CallDebugExport(DebugBridge().onScriptEnd, script_path); }

// Called before a command runs; the record only borrows the callers' strings, so nothing in it may
// be kept past the call.
bool NotifyBeforeCommand(const std::string& script_path, const std::string& command, const std::string& object,
                         const std::vector<std::string>& args, std::size_t line, std::size_t index) {
  if (!IsDebugToolsReady() || DebugBridge().onBeforeCommand == nullptr) return false;
  DebugToolsCommandInfo info = {};
  info.scriptFile = script_path.c_str();
  info.command = command.c_str();
  info.object = object.c_str();
  // With 20 arguments the library sees the first 16 and an argCount of 16; with 3, args[3] to
  // args[15] stay null from the zeroed record.
  const std::size_t count = std::min<std::size_t>(args.size(), kDebugToolsMaxCommandArgs);
  for (std::size_t i = 0; i < count; ++i) info.args[i] = args[i].c_str();
  info.argCount = static_cast<std::int32_t>(count);
  info.line = static_cast<std::int32_t>(line);
  info.index = static_cast<std::int32_t>(index);
  return DebugBridge().onBeforeCommand(&info);
}

// One event feeds two independent exports, either of which may be missing.
void NotifyLabelEntered(const std::string& label, const std::string& script_path) {
  if (!IsDebugToolsReady()) return;
  if (DebugBridge().onLabelEntered != nullptr) DebugBridge().onLabelEntered(label.c_str(), script_path.c_str());
  if (DebugBridge().updateScenarioPosition != nullptr) {
    // The order is script then label here, the reverse of onLabelEntered above; both are plain
    // texts, so the compiler would not notice a swap.
    DebugBridge().updateScenarioPosition(script_path.c_str(), label.c_str());
  }
}

void NotifyGosubPush(std::size_t index) {
  if (IsDebugToolsReady() && DebugBridge().onGosubPush != nullptr) DebugBridge().onGosubPush(static_cast<std::uint32_t>(index));
}
void NotifyGosubPop(std::size_t index) {
  if (IsDebugToolsReady() && DebugBridge().onGosubPop != nullptr) DebugBridge().onGosubPop(static_cast<std::uint32_t>(index));
}

void PushScenarioPositionToDebugTools() {
  if (!IsDebugToolsReady() || DebugBridge().updateScenarioPosition == nullptr) return;
  const ScenarioScriptEngine* scenario = ScenarioScriptEngine::Current();
  // One of the two texts is enough; the other is then sent empty. With neither, the position the
  // library last received is left standing.
  if (scenario == nullptr || (scenario->scriptPath.empty() && scenario->currentLabel.empty())) return;
  DebugBridge().updateScenarioPosition(scenario->scriptPath.c_str(), scenario->currentLabel.c_str());
}

void PushBacklogToDebugTools() {
  DebugBridgeState& b = DebugBridge();
  // Returning before the flag is set keeps the transfer open: while the library is not ready, a
  // later call can still send everything.
  if (!IsDebugToolsReady() || b.onBacklogPush == nullptr || b.backlogSent) return;
  // Set even when the backlog is empty, so entries added afterwards have to be pushed singly
  // through PushBacklogEntryToDebugTools.
  b.backlogSent = true;
  const std::size_t count = Backlog::Entries().size();
  for (std::size_t i = 0; i < count; ++i) PushBacklogEntryToDebugTools(static_cast<std::int32_t>(i));
}

bool DebugToolsBacklogSent() { return DebugBridge().backlogSent; }

void PushBacklogEntryToDebugTools(std::int32_t index) {
  if (!IsDebugToolsReady() || DebugBridge().onBacklogPush == nullptr) return;
  const std::vector<BacklogEntry>& entries = Backlog::Entries();
  DebugToolsBacklogEntry entry = {};
  entry.index = index;
  // Empty texts are the default, so the library receives valid pointers even for an index without
  // an entry; the index itself is sent unchanged.
  entry.speaker = entry.text = entry.voiceFile = entry.scriptFile = entry.label = "";
  // The sign is tested before the cast, since -1 converted to size_t would become a huge number.
  if (index >= 0 && static_cast<std::size_t>(index) < entries.size()) {
    const BacklogEntry& e = entries[static_cast<std::size_t>(index)];
    entry.speaker = e.speaker.c_str();
    entry.text = e.text.c_str();
    entry.voiceFile = e.voiceFile.c_str();
    entry.scriptFile = e.scriptPath.c_str();
    entry.label = e.label.c_str();
  }
  DebugBridge().onBacklogPush(&entry);
}

void SendResourceSnapshot() {
  if (!IsDebugToolsReady() || DebugBridge().onResourceSnapshot == nullptr) return;
  // The entries point into these texts, so the vector must outlive the call below and must not be
  // changed after the snapshot is built.
  std::vector<std::string> names;
  const std::vector<ResourceSnapshotEntry> entries = BuildResourceSnapshot(&names);
  if (!entries.empty()) DebugBridge().onResourceSnapshot(entries.data(), static_cast<std::int32_t>(entries.size()));
}

}  // namespace torvex
