// The system script engine: the one object through which the runtime runs
// system scripts, in the simple form (call by call through the API
// dispatcher) or in the full language (parsed once, cached), and the
// process-wide quit request.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/bind/script_variable_store.h"
#include "runtime/bind/simple_script_call.h"
#include "runtime/bind/store_cap.h"
#include "runtime/save/system/system_save_budget.h"
#include "runtime/script/menu_action_hold.h"
#include "runtime/script/script_value.h"

namespace torvex {

class ScenarioScriptEngine;
class SlotSaveBuffers;
class SubsystemModules;
class ScriptInterpreter;

namespace ScriptRuntime {
/// A variable scope: names ordered, with the enclosing scope.
struct VariableScope {
  std::map<std::string, TScriptValue> variables;
  std::shared_ptr<VariableScope> parent;
};
}  // namespace ScriptRuntime

/// Statistics of one full-language run, fed by its host calls.
struct ScriptRunProfile {
  std::int64_t parseMs = 0;
  std::int64_t commandCount = 0;
  std::int64_t pumpTicks = 0;
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> callStats;  ///< name -> (count, ticks)
  std::int64_t frequency = 0;
  std::int64_t startCounter = 0;
};

class SystemScriptEngine final : public ScriptVariableStore {
 public:
  /// Builds the engine, publishes it and installs its five action handlers.
  SystemScriptEngine();
  /// Withdraws the action handlers and unpublishes the engine.
  ~SystemScriptEngine();
  SystemScriptEngine(const SystemScriptEngine&) = delete;
  SystemScriptEngine& operator=(const SystemScriptEngine&) = delete;

  /// The published engine, or null before the first and after its end.
  static SystemScriptEngine* Instance();

  /// Links the scenario engine and installs its scenario-file resolver.
  void SetScenarioEngine(ScenarioScriptEngine* engine);
  /// The subsystem modules whose rows the dispatcher, the script languages
  /// and the scenario player read after their own (the composition root's
  /// list, which outlives the engine); null for none. The linked scenario
  /// engine is handed the same list.
  void SetModules(const SubsystemModules* modules);
  const SubsystemModules* Modules() const { return m_modules; }

  /// The caps of the integer variables (names count their bytes), of the
  /// text variables (names and texts), of the configuration variables
  /// among the integer ones together with the saved ones no variable
  /// matches (the GameConfig section) and of the three flag families
  /// together (the PersistFlags section: names with their 4-byte family
  /// prefix). The two sections' caps are the system save's
  /// (system_save_budget.h), their names counted as its text form writes
  /// them.
  static constexpr StoreCap kIntVarCap{"System の数値変数", 100000, 8u << 20};
  static constexpr StoreCap kStringVarCap{"System のテキスト変数", 65536, 16u << 20};
  static constexpr StoreCap kConfigVarCap{"System の設定変数", kSaveGameConfigCap.entries, kSaveGameConfigCap.bytes};
  static constexpr StoreCap kFlagCap{"System のフラグ", kSavePersistFlagsCap.entries, kSavePersistFlagsCap.bytes};

  /// 0 / "" for an unknown name; reading never inserts.
  int GetVarInt(const std::string& name) const;
  std::string GetVarString(const std::string& name) const;
  void SetVarInt(const std::string& name, int value);
  /// A plain store into intVars (the calls' variable store), refused past
  /// kIntVarCap.
  void StoreInt(const std::string& name, int value) override {
    if (AdmitIntVar(name)) intVars[name] = value;
  }
  /// Whether intVars takes the name: held already, or a new name within
  /// kIntVarCap (counted) and, for a configuration variable, within
  /// kConfigVarCap; tells the refusal otherwise.
  bool AdmitIntVar(const std::string& name);
  /// Stores the text variable; false (told, nothing changed) past
  /// kStringVarCap.
  bool SetVarString(const std::string& name, std::string value);
  /// Empties both variable maps.
  void ClearVars();

  /// Each map of handler texts (menuHandlers, titleHandlers, ...) holds at
  /// most kHandlerCap (ids and texts count their bytes).
  using HandlerMap = std::unordered_map<std::string, std::string>;
  static constexpr StoreCap kHandlerCap{"操作のスクリプト", 4096, 4u << 20};
  /// Registers the code under the id; false (told, nothing changed) past
  /// the map's cap.
  bool RegisterHandler(HandlerMap* handlers, const std::string& id, std::string code);
  void ForgetHandler(HandlerMap* handlers, const std::string& id);
  void ForgetHandlers(HandlerMap* handlers);

  /// Runs the text in the form its content selects; messages in `result`.
  /// A text read from a file names it in `file`: each line that does not
  /// parse is then told with the file.
  bool ExecuteString(const std::string& text, std::string& result, std::string_view file = {});
  /// Runs the text in the full language: false for a parse error or an
  /// exception that ended the run, true otherwise. A text read from a file
  /// names it in `file`: a parse error is then told with the file and line.
  bool ExecuteScript(const std::string& text, std::string& result, std::string_view file = {});
  /// True while at least one ExecuteString of this engine runs: a screen's
  /// keep-open pick leaves it up only then, and the outermost run's end
  /// closes a screen so left open.
  bool IsExecutingText() const { return m_execute_string_depth > 0; }
  /// Runs a system-script file by name (relative to the script folder).
  bool ExecFile(const std::string& name, std::string& result);
  /// The host call of a full-language run: dispatch, statistics, pump.
  bool RunHostCall(const SimpleScript::Call& call, std::string& result, ScriptRunProfile& profile);
  /// The system-script API dispatcher.
  static bool DispatchApiCall(SystemScriptEngine& engine, const SimpleScript::Call& call, std::string& result);

  /// Player actions: run the handler text registered for the id.
  void OnMenuAction(const std::string& action_id);
  /// From the player's confirmation of a slot save (the pick of a slot on
  /// the save screen, the yes to the question before a slot is written
  /// over): the window menu's actions wait until the slot's save is
  /// written, then run in the order they came (MenuActionHold).
  void HoldMenuActionsForSlotSave(MenuActionHold::Confirmed how);
  /// A button picked on a shown screen: on the save screen (while
  /// system/SaveMenu runs) one that leads on from it (not a "pick:" close,
  /// not "__close__") confirms a slot save.
  void OnScreenPicked(const std::string& action_id);
  /// While a confirmed slot save is held: the screen's state now, which
  /// the slot's state records in place of the screen as it is when written
  /// (System.exit keeps it before it stops the music).
  bool IsSlotSaveHeld() const { return m_menu_hold.Active(); }
  void KeepScreenForHeldSlotSave(std::vector<std::uint8_t> state) { m_menu_hold.KeepScreenState(std::move(state)); }
  const std::vector<std::uint8_t>* HeldSlotSaveScreen() const { return m_menu_hold.KeptScreenState(); }
  void OnTitleAction(const std::string& action_id);
  void OnSystemMenuAction(const std::string& action_id);
  void OnMenuBarAction(const std::string& action_id);
  void OnMessageWindowAction(const std::string& action_id);
  /// The buffers the saves this engine makes (its quick saves, bookmarks,
  /// series pushes and its scripts' slot writes) fill and write, kept from
  /// one save to the next.
  SlotSaveBuffers* SlotSaves() { return m_slot_saves.get(); }

  /// Persistent flags: system and flowchart flags hold 0..9 (set and add
  /// clamp, add sums in 64 bits), clear flags true/false; an absent flag
  /// reads 0 / false and reading never inserts. Callers mark `persistDirty`.
  /// A new name past kFlagCap is refused (told): the setters answer false.
  bool SetSysFlag(const std::string& name, int value);
  bool AddSysFlag(const std::string& name, int delta);
  int GetSysFlag(const std::string& name) const;
  bool CheckSysFlag(const std::string& name, const std::string& op, int operand) const;
  bool SetFlowFlag(const std::string& name, int value);
  bool AddFlowFlag(const std::string& name, int delta);
  int GetFlowFlag(const std::string& name) const;
  bool CheckFlowFlag(const std::string& name, const std::string& op, int operand) const;
  bool SetClearFlag(const std::string& name, bool value);
  bool GetClearFlag(const std::string& name) const;
  void ClearClearFlags();

  /// Marks the configuration dirty once it has been restored; schedules nothing.
  void MarkConfigDirty();
  /// Lays the author's defaults over existing variables when a seed is pending.
  void OverlayAuthorDefaults();
  /// Writes the `config.` variables into the GameConfig section (restored and dirty only);
  /// a write that fails leaves them dirty for the next flush.
  void FlushConfigVars();
  /// Writes the three flag maps into the PersistFlags section (restored and dirty only).
  void FlushPersistFlags();
  /// After the Config script: saved values, then author defaults into UserConfig.
  void RestoreConfigVars();
  /// After the Config script: the saved flags over the current maps.
  void RestorePersistFlags();

  std::shared_ptr<ScriptRuntime::VariableScope> globalScope;
  std::shared_ptr<ScriptRuntime::VariableScope> currentScope;
  std::map<std::string, std::int32_t> sysFlags;
  std::map<std::string, bool> clearFlags;
  std::map<std::string, std::int32_t> flowFlags;
  bool persistDirty = false;
  bool persistRestored = false;
  bool configRestored = false;
  bool configDirty = false;
  bool authorSeedPending = false;
  ScenarioScriptEngine* scenarioEngine = nullptr;
  std::unordered_map<std::string, std::string> menuHandlers;
  std::unordered_map<std::string, std::string> systemMenuHandlers;
  std::unordered_map<std::string, std::string> titleHandlers;
  std::unordered_map<std::string, std::string> messageWindowHandlers;
  /// While a save or load screen opened from the message window runs: the
  /// screen hid the window, so a save made there records the window's
  /// visibility from before the screen (rememberedMessageWindowVisible).
  bool menuFromMessageWindow = false;
  bool rememberedMessageWindowVisible = false;
  std::unordered_map<std::string, std::string> menuBarHandlers;
  std::unordered_map<std::string, std::int32_t> intVars;
  std::unordered_map<std::string, std::string> stringVars;

 private:
  template <typename Map>
  bool AdmitFlag(const Map& flags, const std::string& name);

  StoreBudget m_int_var_budget{kIntVarCap};
  StoreBudget m_string_var_budget{kStringVarCap};
  StoreBudget m_flag_budget{kFlagCap};
  /// The configuration names this run held or found saved: the GameConfig
  /// section keeps every one of them.
  StoreBudget m_config_budget{kConfigVarCap};
  std::unordered_set<std::string> m_config_names;
  void CountConfigName(const std::string& name);
  StoreBudget& HandlerBudget(const HandlerMap* handlers);
  StoreBudget m_handler_budgets[5] = {StoreBudget(kHandlerCap), StoreBudget(kHandlerCap), StoreBudget(kHandlerCap),
                                      StoreBudget(kHandlerCap), StoreBudget(kHandlerCap)};
  const SubsystemModules* m_modules = nullptr;
  int m_execute_string_depth = 0;
  int m_save_menu_runs = 0;  // runs of system/SaveMenu under way
  MenuActionHold m_menu_hold;
  std::unique_ptr<SlotSaveBuffers> m_slot_saves;
  /// The quit as a run's statements and loop turns see it: not yet while a
  /// run goes on from a pick to its slot's save (MenuActionHold).
  bool RunSeesQuit();
  /// Ends the hold and runs the actions it kept; under a quit asked for
  /// meanwhile they are dropped (and told), and the quit is carried out.
  void RunHeldMenuActions();
  /// The dispatcher's steps after the quit and the hold: the compound names,
  /// the objects in their order.
  static bool DispatchCallAfterEntry(SystemScriptEngine& engine, const SimpleScript::Call& call, std::string& result);
  /// One script run for the hold: entered on construction, left on
  /// destruction, which runs the kept actions when the hold ends with it.
  class HeldRun;
  /// A screen from the game (save, load, bookmarks, settings, extras):
  /// ShowScreenFromGame, then the held menu actions released while it ran.
  void RunScreenFromGame(const std::string& id, const std::string& storage);
  void ShowScreenFromGame(const std::string& id, const std::string& storage);
  int m_screen_from_game_depth = 0;
  std::vector<std::string> m_after_screen_actions;
  // Set once a slot save's hold ended inside such a screen: the menu actions
  // that come after it (the window's input waited for the writes) wait for
  // the screen too, as the held ones do.
  bool m_actions_wait_for_screen = false;
  void SuspendAction();
  void BookmarkAction();
  void QuickSaveAction();
  void QuickLoadAction();
  void ExportBacklogAction();
  void CopyTextAction();
};

/// The process-wide quit request: set by RequestQuit (a reload, the return
/// to the title, a quit from a script), and answered true too while the
/// pump's quit latch is raised (a close, SIGTERM). Every wait and the
/// scenario run leave on it; ClearQuitRequest does not lower the latch.
bool IsQuitRequested();
void RequestQuit();
/// Clears the quit request (runs that handled it).
void ClearQuitRequest();
/// Lets the window's waiting messages in between the steps of a script
/// run, in a blocking section: a quit among them, or SIGTERM, sets the quit
/// request. Answers the clock's ticks it took (microseconds); a pass of
/// 200 ms or more is logged. It runs after each host call (which also
/// refreshes a call burst and lets nothing in during one) and, about every
/// 20 ms, at the back-edges of loops (SetScriptLoopPump).
std::int64_t PumpScriptMessages();
/// The loop pump of the script language: PumpScriptMessages, except that
/// inside a call burst (a title being built is not drawn half made) only a
/// quit is looked for.
void LetScriptMessagesInAtLoop();
/// Lets a title button run again although a title handler is still on the
/// stack (the return to the title runs the title script inside one).
void ClearTitleActionBusy();

/// First non-blank line is a `//` comment whose first word is @torvex or @tjs.
bool HasScriptHeader(std::string_view text);
/// `function` as a whole word within the first 4096 bytes.
bool HasFunctionKeyword(std::string_view text);
/// "[Line " + call.line + "] " + message.
std::string FormatCallLineMessage(const SimpleScript::Call& call, std::string_view message);
/// The call name: method, or object + "." + method.
std::string ScriptCallName(const SimpleScript::Call& call);
/// The debug log's line for a script call that did nothing: its name and the answer that says why.
void LogFailedScriptCall(std::string_view name, std::string_view answer);

/// The parse cache, keyed by a digest of the text (the text is not kept).
std::shared_ptr<const StmtList> FindParsedProgram(const std::string& text);
void StoreParsedProgram(const std::string& text, std::shared_ptr<const StmtList> program);
std::size_t ParsedProgramCount();
/// Full-language parses done so far (the cache's misses).
std::uint64_t ScriptParseCount();
void NoteScriptParse();
/// Empties the parse cache (tests).
void ClearParsedProgramsForTesting();

/// The predefined object names of a full-language run.
/// The built-in objects' names and the modules' objects (when given).
void EnterPredefinedScriptNames(ScriptInterpreter& interpreter, const SubsystemModules* modules = nullptr);
/// The "[Script] TScript breakdown" report of a run.
void WriteRunProfileReport(const ScriptRunProfile& profile);

/// Run ids of the file runs, so that a title cancel action left behind by a
/// closed screen does not fire.
struct TitleHandlerScopes {
  int lastRunId = 0;
  int titleShownRunId = 0;
  std::vector<int> activeRuns;  ///< innermost last
  std::map<std::string, std::vector<int>> handlerRuns;
  void Clear() { handlerRuns.clear(); }
  /// Records the active runs for the id; `forget` erases it.
  void Bind(const std::string& id, bool forget);
  void MarkShown() { titleShownRunId = activeRuns.empty() ? 0 : activeRuns.back(); }
  bool IsReceiverOpen(const std::string& id) const;
};
TitleHandlerScopes& GetTitleHandlerScopes();

}  // namespace torvex
