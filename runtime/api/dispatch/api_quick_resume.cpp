// The QuickResume, QuickSave, Suspend and Scenario objects: continuing a
// game from the resume point or the suspend file, and starting a scenario.
#include <string>
#include <unordered_map>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/text/backlog.h"

namespace torvex {
namespace {

// Hands the saved position to the scenario side and runs it; the loader's
// text and answer are the call's.
bool RunFromResume(ApiCall& c, ResumeState& state, const std::string& verb) {
  // The fade runs before any saved state is handed over, so both resume paths share the order
  // fade, screen, variables, loader.
  RunLoadFade();
  ScenarioRunState& run = GetScenarioRunState();
  // Moves the screen data out of the caller's state, so state.visualBlob must not be read after
  // this; scriptPath stays intact for the loader call below.
  run.pendingVisualState = std::move(state.visualBlob);
  // Without a scenario engine the label, variables and line index are dropped, yet the loader
  // still runs with the saved path.
  if (ScenarioScriptEngine* scenario = c.engine.scenarioEngine) {
    ScenarioVarMap vars(state.variables.begin(), state.variables.end());
    scenario->ReceiveVarSnapshot(state.label, vars, state.lineIndex, 0);
  }
  return handleLoadScenario(c.engine, c.call, verb, state.scriptPath, c.result);
}

bool QuickResumeExists(ApiCall& c) { return c.Bare(OneZero(QuickResume::Exists())); }

bool SetClearOnEnd(ApiCall& c) {
  // A call without an argument turns the setting on, and any nonzero number counts as on: 2 gives
  // true, 0 gives false.
  const bool on = c.Int(0, 1) != 0;
  SetQuickResumeClearOnEnd(on);
  return c.Ok(std::string("QuickResume.setClearOnEnd ") + OneZero(on));
}

bool GetClearOnEnd(ApiCall& c) { return c.Bare(OneZero(GetQuickResumeClearOnEnd())); }

bool QuickResumeClear(ApiCall& c) {
  // Having nothing to delete is not a failed call: it still goes through Ok, with "none" as the
  // answer.
  return c.Ok(std::string("QuickResume.clear ") + (QuickResume::Delete() ? "ok" : "none"));
}

bool QuickResumeSave(ApiCall& c) {
  const ScenarioScriptEngine* scenario = c.engine.scenarioEngine;
  if (scenario == nullptr) return c.Fail("QuickResume.save: scenarioEngine_ is null");
  const bool ok = SaveQuickResumeState(scenario->scriptPath, scenario->currentLabel,
                                       ResumeVariables(scenario->variables.begin(), scenario->variables.end()),
                                       static_cast<std::uint32_t>(scenario->currentIndex));
  // The backlog goes to its own file, apart from the resume state, and is written even when saving
  // that state failed.
  Backlog::SaveToFile();
  // Ok only sets the answer text here; the return value comes from ok, so "QuickResume.save
  // failed" is also a failed call.
  c.Ok(std::string("QuickResume.save ") + (ok ? "ok" : "failed"));
  return ok;
}

bool QuickResumeLoad(ApiCall& c) {
  ResumeState state;
  if (!LoadQuickResume(&state)) return c.Fail("QuickResume.load: no data");
  // Reached only once the resume state has loaded, so a "no data" answer leaves the current
  // backlog alone.
  Backlog::LoadFromFile();
  return RunFromResume(c, state, "QuickResume.load");
}

bool QuickSaveExistsRow(ApiCall& c) { return c.Bare(OneZero(QuickSaveExists())); }
bool SuspendExistsRow(ApiCall& c) { return c.Bare(OneZero(SuspendExists())); }

bool SuspendLoad(ApiCall& c) {
  ResumeState state;
  if (!LoadSuspend(&state)) return c.Fail("Suspend.load: no data");
  // Here the backlog travels inside the suspend state instead of a separate file; an empty blob
  // keeps the backlog as it is.
  if (!state.backlogBlob.empty()) Backlog::DeserializeFromBlob(state.backlogBlob);
  // A suspend is resumed once.
  Suspend::Delete();
  return RunFromResume(c, state, "Suspend.load");
}

bool ScenarioLoad(ApiCall& c) {
  // The verb is built from the called name because two table rows share this function: a play call
  // without arguments answers "Scenario.play requires 1 argument".
  const std::string verb = "Scenario." + c.call.method;
  if (c.Count() != 1) return c.Fail(verb + " requires 1 argument");
  return handleLoadScenario(c.engine, c.call, verb, c.Text(0), c.result);
}

constexpr ApiMethod kQuickResume[] = {
    {"exists", &QuickResumeExists}, {"setClearOnEnd", &SetClearOnEnd}, {"getClearOnEnd", &GetClearOnEnd},
    {"clear", &QuickResumeClear},   {"save", &QuickResumeSave},        {"load", &QuickResumeLoad},
};
constexpr ApiMethod kQuickSave[] = {{"exists", &QuickSaveExistsRow}};
constexpr ApiMethod kSuspend[] = {{"exists", &SuspendExistsRow}, {"load", &SuspendLoad}};
constexpr ApiMethod kScenario[] = {{"load", &ScenarioLoad}, {"play", &ScenarioLoad}};

}  // namespace

bool QuickResumeApiObject(ApiCall& c) { return RunMethodTable(kQuickResume, c); }
bool QuickSaveApiObject(ApiCall& c) { return RunMethodTable(kQuickSave, c); }
bool SuspendApiObject(ApiCall& c) { return RunMethodTable(kSuspend, c); }
bool ScenarioApiObject(ApiCall& c) { return RunMethodTable(kScenario, c); }

}  // namespace torvex
