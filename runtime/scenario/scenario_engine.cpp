/*
 * Keeps a pointer to the current scenario engine and stores what callers want the run to do next.
 * The request methods move nothing themselves: each records a target, a pending flag or both, for
 * the run loop to act on later. RunningCommandLineScope marks the line of the command at work, and
 * ReceiveVarSnapshot reads that mark to tell a command's own jump from a load.
 */
#include "runtime/scenario/scenario_engine.h"

#include <utility>

#include "runtime/effects/battle_fx_host.h"
#include "runtime/scenario/scenario_private.h"
#include "runtime/scenario/var_snapshot.h"
#include "runtime/core/debug_log.h"

namespace torvex {
namespace {

ScenarioScriptEngine* g_current = nullptr;

}  // namespace

bool messageShown = false;
bool skipCancelRequested = false;

void SetCurrentScenarioEngine(ScenarioScriptEngine* engine) { g_current = engine; }

RunningCommandLineScope::RunningCommandLineScope(ScenarioScriptEngine* engine, std::size_t line) : m_engine(engine) {
  // Keeps the outer line so that nested scopes unwind in order: with 12 running, an inner scope
  // for 0 puts 12 back when it ends.
  if (m_engine != nullptr) m_outer = std::exchange(m_engine->runningCommandLine, line);
}

RunningCommandLineScope::~RunningCommandLineScope() {
  if (m_engine != nullptr) m_engine->runningCommandLine = m_outer;
}

ScenarioScriptEngine::ScenarioScriptEngine() {
  labels.max_load_factor(1.0f);
  labels.rehash(8);
  choiceTargets.max_load_factor(1.0f);
  choiceTargets.rehash(8);
}

ScenarioScriptEngine::~ScenarioScriptEngine() {
  // An engine that is no longer the current one must leave the pointer and the effects host to its
  // successor.
  if (g_current == this) {
    g_current = nullptr;
    SetBattleFxHost(nullptr);
  }
}

ScenarioScriptEngine* ScenarioScriptEngine::Current() { return g_current; }

CrossFileJump ScenarioScriptEngine::TakeCrossFileJump() {
  CrossFileJump jump;
  jump.script = std::move(crossFileScript);
  jump.label = std::move(crossFileLabel);
  jump.variables = std::move(crossFileVariables);
  jump.index = crossFileIndex;
  // A moved-from string or map has unspecified contents, so each is emptied explicitly.
  crossFileScript.clear();
  crossFileLabel.clear();
  crossFileVariables.clear();
  crossFileJumpPending = false;
  return jump;
}

void ScenarioScriptEngine::RequestSceneJump(const std::string& label, const ScenarioVarMap& vars,
                                            std::size_t index) {
  sceneJumpPending = true;
  if (&label != &sceneJumpLabel) sceneJumpLabel = label;
  if (&vars != &sceneJumpVariables) sceneJumpVariables = vars;
  sceneJumpIndex = index;
}

void ScenarioScriptEngine::ReceiveVarSnapshot(const std::string& label, const ScenarioVarMap& vars,
                                              std::size_t index, int jump_flag) {
  resumePending = true;
  // Copied before resumeLabel changes, so `label` may refer to that very field. One star goes:
  // "*start" becomes "start".
  std::string name = label;
  if (!name.empty() && name.front() == '*') name.erase(0, 1);
  resumeLabel = std::move(name);
  if (&vars != &resumeVariables) resumeVariables = vars;
  // Loads bring their snapshots back; jumps hand over the current variables.
  ExtractVarSnapshots(GetVarSnapStore(), resumeVariables, jump_flag == 0);
  resumeIndex = index;
  // A jump made by a scenario command names its line, should the label
  // be missing from the file it goes to.
  const bool by_command = jump_flag != 0 && runningCommandLine != 0;
  // Written on each call, so a load also wipes the origin an earlier jump left.
  jumpOriginPath = by_command ? scriptPath : std::string();
  jumpOriginLine = by_command ? runningCommandLine : 0;
  DebugLog("[シナリオ] 変数の控えをロードから受け取った: " + std::to_string(GetVarSnapStore().table.size()) + " 個\n");
}

void ScenarioScriptEngine::SetStartLine(std::size_t line) { startLine = line; }

bool ScenarioScriptEngine::RequestJumpToLabel(const std::string& label) {
  // An unknown label leaves an earlier pending jump untouched.
  if (labels.find(label) == labels.end()) return false;
  jumpPending = true;
  jumpLabel = label;
  return true;
}

}  // namespace torvex
