/*
 * Owns the single pair of script engines and runs the start-up scripts through it. A script name
 * is turned into a one-line `Scripts.execStorage` call, which the system engine executes.
 * InstallSystemScriptHooks ties these steps to the application's start-up, frame and shutdown
 * hooks. File-level flags carry results between steps: whether Config was already tried, the
 * chosen start-up name, and the first scenario reported missing while the start-up scripts ran.
 * RunStartupScripts reads them at its end to decide whether a player's run may go on.
 */
#include "runtime/script/system_script_startup.h"
#include "runtime/script/game2d_map_test_launcher.h"

#include <memory>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/bind/store_cap.h"
#include "runtime/core/shell/engine_app.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/command_line.h"
#include "runtime/core/diag_log.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/log_excerpt.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/user_config.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_persist.h"
#include "runtime/script/script_parser.h"
#include "runtime/script/system_script_files.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/script/system_script_wait.h"
#include "runtime/storage/pack_archive.h"

namespace torvex {
namespace {

// Member order matters: members are destroyed in reverse, so the system engine goes before the
// scenario engine it points to. `modules` is borrowed, never freed here.
struct ScriptBundle {
  std::unique_ptr<ScenarioScriptEngine> scenario;
  std::unique_ptr<SystemScriptEngine> system;
  const SubsystemModules* modules = nullptr;
};

ScriptBundle& Bundle() {
  static ScriptBundle bundle;
  return bundle;
}

// Marks that Config was attempted, not that it succeeded; RunStartupScripts won't try it again
// after a failure.
bool g_config_ran = false;
bool g_startup_config_running = false;
std::string g_startup_script_name;
// Registration ids of the two frame callers; 0 in the first slot means not registered yet.
int g_frame_callers[2] = {0, 0};
// The first scenario a play asked for while the start-up scripts ran, and
// its name when it was not found.
bool g_first_scenario_asked = false;
std::string g_first_scenario_missing;
bool g_first_scenario_too_large = false;

// Runs one system script by name through its generated text.
bool RunScriptByName(const std::string& name, bool optional, std::string* error) {
  // A missing optional script counts as success, leaving `error` untouched, so a caller that cares
  // must test for existence itself.
  if (optional && !SystemScriptExists(name)) {
    DiagLog::Write("[Startup] スクリプトなし（飛ばす）: " + name);
    return true;
  }
  std::string script;
  if (!BuildExecStorageScript(name, &script)) {
    if (error != nullptr) *error = "スクリプト名に使えない文字があります: " + name;
    return false;
  }
  // From here on the return value is true even when the script fails: false means only that no
  // call could be built from the name. A script's own failure shows solely as text in `error`.
  SystemScriptEngine& engine = EnsureScriptBundle();
  std::string result;
  bool ok = engine.ExecuteString(script, result);
  if (!result.empty()) DiagLog::Write("[Startup] " + name + ": " + result);
  if (!ok && error != nullptr) *error = result;
  return true;
}

// The view need not end in a null byte, so it is copied to a string before being passed as a C
// string.
void OnStartupReport(std::string_view text) { DebugLogStartupReport(std::string(text).c_str()); }

}  // namespace

SystemScriptEngine& EnsureScriptBundle() {
  ScriptBundle& b = Bundle();
  // After DestroyScriptBundle the next call builds a fresh pair, again with the stored modules.
  if (!b.system) {
    b.scenario = std::make_unique<ScenarioScriptEngine>();
    b.system = std::make_unique<SystemScriptEngine>();
    b.system->SetScenarioEngine(b.scenario.get());
    b.system->SetModules(b.modules);
  }
  return *b.system;
}

void SetScriptBundleModules(const SubsystemModules* modules) {
  ScriptBundle& b = Bundle();
  b.modules = modules;
  if (b.system) b.system->SetModules(modules);
}

void DestroyScriptBundle() {
  ScriptBundle& b = Bundle();
  // The system engine holds a raw pointer to the scenario engine, so it must go first. `modules`
  // stays set for a later bundle.
  b.system.reset();
  b.scenario.reset();
}

bool BuildExecStorageScript(std::string_view name, std::string* script) {
  if (name.empty()) return false;
  std::string clean(name);
  for (char& c : clean) {
    // Backslashes become slashes, so `system\Config` yields
    // `Scripts.execStorage("system/Config");`. A quote would end the string literal early and is
    // refused; bytes from 0x80 up pass, so UTF-8 names work.
    if (c == '\\') c = '/';
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || u < 0x20 || u == 0x7F) return false;
  }
  *script = "Scripts.execStorage(\"" + clean + "\");";
  return true;
}

// The limit counts bytes, so 86 three-byte UTF-8 characters (258 bytes) fit and 87 do not. An
// empty name is accepted and leads to "startup". A refused name keeps the previous one.
bool SetStartupScriptName(std::string_view name) {
  if (name.size() > 260) return false;
  for (unsigned char c : name) {
    if (c < 0x20) return false;
  }
  g_startup_script_name = std::string(name);
  return true;
}

bool ReadSystemConfigText(std::string* text) {
  text->clear();
  if (!SystemScriptExists("system/Config")) return false;
  std::string name = PickSystemScriptName("system/Config");
  std::u16string path;
  return ReadScriptForCurrentLanguage("system/Config", name, path, *text);
}

// The packs to blame when the Config script is missing or unreadable: those
// that could not be opened, else the mounted ones when the script is not a
// loose file. Empty when no pack is involved.
std::string DescribePacksForConfig() {
  PackArchive& packs = PackArchive::Instance();
  std::string text;
  for (const PackLoadFailure& failure : packs.GetPackLoadFailures()) {
    text += (text.empty() ? "" : "、") + GetFileName(failure.path) + "（" + failure.message + "）";
  }
  if (!text.empty()) return "読めなかったパック: " + text;
  const std::u16string loose = BuildScriptPath(PickSystemScriptName("system/Config"));
  // A loose Config file clears the mounted packs of blame, as does having no active pack.
  if (!packs.IsActive() || (!loose.empty() && FileExists(WideToUtf8(loose)))) return {};
  for (const std::string& path : packs.GetMountedPackPaths()) text += (text.empty() ? "" : "、") + GetFileName(path);
  return text.empty() ? text : "壊れているかもしれないパック: " + text;
}

bool RunSystemConfigScript(std::string* error) {
  g_config_ran = true;
  auto fail = [error](const std::string& what) {
    if (error == nullptr) return false;
    const std::string packs = DescribePacksForConfig();
    *error = packs.empty() ? what : what + "（" + packs + "）";
    return false;
  };
  if (!SystemScriptExists("system/Config")) return fail("system/Config が見つかりません");
  // A Config that is there but cannot be read must not let the game start
  // without its configuration.
  std::string text;
  const bool readable = ReadSystemConfigText(&text);
  // The text was read only to prove that it can be; its bytes are wiped before the outcome is
  // judged.
  SecureZero(text.data(), text.size());
  if (!readable) return fail("system/Config を読めません");
  g_startup_config_running = true;
  const bool ok = RunScriptByName("system/Config", false, error);
  g_startup_config_running = false;
  return ok;
}

bool IsStartupConfigRun() { return g_startup_config_running; }

bool RunPreInitializeScript(std::string* error) { return RunScriptByName("system/PreInitialize", true, error); }

void NoteScenarioNotFound(const std::string& name, bool too_large) {
  // Only the first report during start-up counts. Later ones are dropped, so the message names the
  // scenario that stopped the game, not a follow-up.
  if (!AreStartupScriptsRunning() || g_first_scenario_asked) return;
  g_first_scenario_asked = true;
  g_first_scenario_missing = name;
  g_first_scenario_too_large = too_large;
}

bool RunStartupScripts(std::string* error) {
  Game2DMapTestLauncher::Prepare();
  if (!g_config_ran && SystemScriptExists("system/Config")) {
    g_config_ran = true;
    g_startup_config_running = true;
    RunScriptByName("system/Config", false, error);
    g_startup_config_running = false;
  }
  RunScriptByName("system/Initialize", true, error);
  std::string name = g_startup_script_name;
  if (name.empty() || !SystemScriptExists(name)) name = "startup";
  // Needed because running a missing optional script reports success.
  const bool present = SystemScriptExists(name);
  // Cleared after system/Initialize, so a scenario missed there is not taken for the game's first.
  g_first_scenario_asked = false;
  g_first_scenario_missing.clear();
  std::string result;
  // `result` gets the script's error text even though `ok` is true; the checks below search it for
  // a parse error.
  const bool ok = RunScriptByName(name, true, &result);
  Game2DMapTestLauncher::DropUntaken();
  if (!ok && error != nullptr) *error = result;
  // The author's run shows these on the debug notice over the window; a
  // player's run would show a black window and say nothing.
  if (!ok || IsDebugMode()) return ok;
  std::string failure;
  if (!present) {
    // The first matching cause wins: missing script, then parse error, then missing scenario. An
    // error text without a parse line does not by itself fail the start.
    failure = "起動スクリプトが無いので起動できません: script/" + name + ".txt";
  } else if (const std::int64_t line = ParseErrorLine(result); line > 0) {
    constexpr std::string_view kParseError = "Parse error: ";
    const std::size_t at = result.find(kParseError);
    // Cuts everything through the 13-character prefix; with the prefix at offset 0, the message
    // starts at offset 13.
    const std::string message = at == std::string::npos ? result : result.substr(at + kParseError.size());
    failure = "起動スクリプトに構文エラーがあるので起動できません: " + PickSystemScriptName(name) + " " +
              std::to_string(line) + " 行目: " + LogExcerpt(message, 200);
  } else if (!g_first_scenario_missing.empty()) {
    failure = std::string(g_first_scenario_too_large ? "最初のシナリオが大きすぎるので起動できません: "
                                                     : "最初のシナリオが無いので起動できません: ") +
              LogExcerpt(g_first_scenario_missing, 120);
  }
  if (failure.empty()) return true;
  if (error != nullptr) *error = failure;
  return false;
}

void InstallSystemScriptHooks(EngineHooks& hooks) {
  SetStartupReportSink(&OnStartupReport);
  hooks.set_start_position = [](const CommandLineOptions& options) {
    SetStartPosition(options.start_scenario ? options.start_scenario->c_str() : nullptr,
                     options.start_label ? options.start_label->c_str() : nullptr,
                     options.start_line.value_or(0));
  };
  hooks.init_script_system = [](std::string*) {
    EnsureScriptBundle();
    // Keeps a repeated init from adding the callers twice. They stay registered when the bundle is
    // destroyed.
    if (g_frame_callers[0] == 0) {
      g_frame_callers[0] = FrameTickCallers::Add(FrameStage::kDeferredActions, "RunDeferredActionsFromFrame",
                                                 [](const FrameTime&) { RunDeferredActionsFromFrame(); });
      g_frame_callers[1] = FrameTickCallers::Add(FrameStage::kAnimators, "FlushPendingDebugLog",
                                                 [](const FrameTime&) { FlushPendingDebugLog(); });
    }
    return true;
  };
  hooks.stop_script_system = [] { DestroyScriptBundle(); };
  hooks.run_config_script = [](std::string* error) { return RunSystemConfigScript(error); };
  hooks.run_generated_script = [](const std::string& text) {
    std::string result;
    bool ok = EnsureScriptBundle().ExecuteString(text, result);
    if (!result.empty()) DiagLog::Write("[Startup] config.ini: " + result);
    return ok;
  };
  hooks.run_preinitialize_script = [](std::string* error) { return RunPreInitializeScript(error); };
  hooks.run_startup_scripts = [](std::string* error) { return RunStartupScripts(error); };
  hooks.save_scripts_for_lost_display = [] {
    // Tests the bundle directly instead of calling EnsureScriptBundle, which would create engines
    // just to save nothing.
    if (Bundle().system) SaveRunningScenarioOnQuit(*Bundle().system);
    FlushScriptPersistentState();
    TellStoreRefusalCounts();
  };
  // The bundle is destroyed last, after the state and the log, including lines the earlier steps
  // add, have been flushed.
  hooks.flush_script_state = [] {
    FlushScriptPersistentState();
    TellStoreRefusalCounts();
    ForceFlushDebugLog();
    DestroyScriptBundle();
  };
}

}  // namespace torvex
