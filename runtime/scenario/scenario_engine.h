// The scenario engine: the state of the running scenario (calls, position,
// labels, variables, the gosub stack) and the requests that other parts of
// the runtime leave for its run loop. One engine exists; it runs on the main
// thread only and takes no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/bind/simple_script_call.h"
#include "runtime/scenario/scenario_variables.h"

namespace torvex {

class SubsystemModules;

/// The pending time limit of a choice list.
struct ChoiceTimeoutRecord {
  std::int64_t limitMs = 0;
  std::int64_t defaultIndex = 0;
  std::string timeoutLabel;
};

/// One call of a parsed list as the text restore sees it.
struct TextEntry {
  int kind = 0;  ///< 0 other, 1 text, 2 name, 3 window shown, 4 window control, 5 flow boundary
  std::string key;
  std::string text;
};

/// Where a run that left for another file continues.
struct CrossFileJump {
  std::string script;
  std::string label;
  ScenarioVarMap variables;
  std::size_t index = 0;
};

class ScenarioScriptEngine final {
 public:
  /// (script path, overlay folder, out text) -> read.
  using FileResolver = std::function<bool(const std::string&, const std::string&, std::string&)>;

  ScenarioScriptEngine();
  ~ScenarioScriptEngine();
  ScenarioScriptEngine(const ScenarioScriptEngine&) = delete;
  ScenarioScriptEngine& operator=(const ScenarioScriptEngine&) = delete;

  /// The engine whose run started last, or null.
  static ScenarioScriptEngine* Current();

  /// The subsystem modules whose command rows the player reads after its
  /// own tables (the list outlives the engine); null for none. Whoever
  /// builds the engine sets it; a linked system-script engine hands on its own.
  void SetModules(const SubsystemModules* modules) { m_modules = modules; }
  const SubsystemModules* Modules() const { return m_modules; }

  /// Runs the scenario text to its end, a quit request or a jump into
  /// another file. `errors` gets one line per syntax error, failed command
  /// and missing jump label; false when there was any, and on re-entry.
  /// The text is taken over (callers move it in) and freed once parsed.
  bool Execute(std::string text, std::string& errors);
  /// Carries out one statement; `result` gets its "[Line n] ..." answer.
  bool HandleCommand(const SimpleScript::Call& call, std::string& result);

  /// Moves the cross-file target out and clears `crossFileJumpPending`.
  CrossFileJump TakeCrossFileJump();
  /// The run loop jumps to the label (or index, when not 0) before the next
  /// command, installing the variables.
  void RequestSceneJump(const std::string& label, const ScenarioVarMap& vars, std::size_t index);
  /// Where and with which variables the next run starts (loads and jumps).
  void ReceiveVarSnapshot(const std::string& label, const ScenarioVarMap& vars, std::size_t index, int jump_flag);
  /// The next run starts at the first statement on or after this source line.
  void SetStartLine(std::size_t line);
  /// Sets the pending jump when the label (without `*`) is known.
  bool RequestJumpToLabel(const std::string& label);

  /// Rebuilds the choice list under construction at the resume index.
  void RebuildChoiceLists(std::size_t resume_index, bool reevaluate);
  /// Restores a screen blob kept with a variable snapshot.
  void RestoreScreen(const std::vector<std::uint8_t>& blob, const std::string& reason);
  /// Shows the saved name and text again (in the current language) after a load.
  void RestoreTextAfterLoad(std::size_t index, bool at_resume);
  /// Re-reads the running scenario through the new overlay folder and swaps
  /// it in at the next command when its commands match.
  void OnLanguageChanged(const std::string& old_folder, const std::string& new_folder);
  /// Rewrites backlog entries into the other language; answers the count.
  int ConvertBacklogLanguage(const std::string& from_folder, const std::string& to_folder);
  static std::vector<TextEntry> BuildTextTable(const std::vector<SimpleScript::Call>& calls);
  /// Records a done command of the model, particle or layer families.
  void JournalModelCommand(const SimpleScript::Call& call, const std::string& name, const std::string& result);
  /// After a resume: the save's models, FX shapes and covering scene
  /// transition, run again (each command checked against its family).
  void ReshowSavedModels();
  void ReshowSavedShapeEffects();
  void ReshowSavedSceneTransition();

  FileResolver scenarioFileResolver;
  std::vector<SimpleScript::Call> pendingLanguageCalls;
  bool languageSwapPending = false;
  std::unordered_map<std::string, std::size_t> labels;
  std::size_t currentIndex = 0;
  bool jumpPending = false;
  std::string jumpLabel;
  bool ended = false;
  std::vector<SimpleScript::Call> calls;
  std::deque<std::size_t> returnStack;
  bool running = false;
  ScenarioVariables variables;
  std::string scriptPath;
  bool sceneBackAcrossFiles = false;
  std::unordered_map<std::string, std::string> choiceTargets;
  ChoiceTimeoutRecord selectTimeout;
  std::string autosaveScript;
  std::int64_t autosaveIndex = -1;
  std::uint64_t commandCount = 0;
  std::uint64_t autosaveCommandCount = 0;
  std::string pendingSceneTitle;
  std::vector<std::uint8_t> pendingVisualState;
  std::string currentLabel;
  bool sceneJumpPending = false;
  std::string sceneJumpLabel;
  ScenarioVarMap sceneJumpVariables;
  std::size_t sceneJumpIndex = 0;
  bool resumePending = false;
  std::string resumeLabel;
  ScenarioVarMap resumeVariables;
  std::size_t resumeIndex = 0;
  std::size_t startLine = 0;
  bool crossFileJumpPending = false;
  std::string crossFileScript;
  std::string crossFileLabel;
  ScenarioVarMap crossFileVariables;
  std::size_t crossFileIndex = 0;

  /// Source line per expanded line and the TAB-led command lines of the run.
  std::vector<std::uint64_t> expandedLineMap;
  std::vector<std::uint8_t> tabLedLineFlags;
  /// The source lines whose mistakes this run has told already.
  std::vector<std::size_t> mistakeLinesTold;
  /// The source line of the command being carried out: 0 between commands
  /// and while a command waits for time or a click (what loads then is not
  /// the command's own doing).
  std::size_t runningCommandLine = 0;
  /// The file and line of the scenario command whose jump brought the run
  /// into this file (ReceiveVarSnapshot of a jump); empty and 0 otherwise.
  std::string jumpOriginPath;
  std::size_t jumpOriginLine = 0;

 private:
  const SubsystemModules* m_modules = nullptr;
};

/// Set by the message command when a line was shown; cleared at run start.
extern bool messageShown;
/// Set by the scenario waits on player input while skip mode is on.
extern bool skipCancelRequested;

/// The screen operations that a start line replays for the calls before it.
struct ScreenReplayOps {
  bool (*showBgLayer)(int layer, const std::string& image, int x, int y);
  bool (*hideBackgroundLayer)(int layer);
  bool (*startBgScroll)(int layer, const std::string& image, int x, int y, double sx, double sy);
  bool (*showCharacter)(int layer, const std::string& spec, const std::string& position, int frames);
  bool (*hideCharacter)(int layer, int frames);
  bool (*changeCharacter)(int layer, const std::string& spec, int frames);
  void (*clearAllVisuals)();
};
/// Replaces the replay operations; null restores the services (tests).
void SetScreenReplayOpsForTesting(const ScreenReplayOps* ops);

}  // namespace torvex
