/*
 * Routes the scenario engine's screen and save calls through one table of function pointers. The
 * table starts as the service one and can be swapped, and ScenarioUi() reads the current pointer
 * on each call.
 */
#include "runtime/scenario/scenario_ui.h"

#include "runtime/api/scenario_host_services.h"
#include "runtime/effects/text_emotes.h"
#include "runtime/save/visual_state_services.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

// ScenarioVarMap uses its own hasher, which makes it a different map type, so the entries have to
// be copied over.
std::unordered_map<std::string, int> PlainVars(const ScenarioVarMap& vars) {
  return std::unordered_map<std::string, int>(vars.begin(), vars.end());
}

// Entries match the fields of ScenarioUiOps by position, so both must keep the same order.
const ScenarioUiOps kServiceOps = {
    &ClearSelect,
    &AppendSelectItem,
    &SetSelectItemReadByLabel,
    &SetSelectItemPosition,
    &SetSelectTimeLimit,
    [] {
      std::string label;
      ShowSelect(label);
      return label;
    },
    &SelectWasTimedOut,
    [](const std::string& text) { return ShowText(text, 0, 0); },
    &SetMessageButtonEnabled,
    [](const std::string& script, const std::string& label, const ScenarioVarMap& vars, std::size_t index) {
      SaveQuickResume(script, label, PlainVars(vars), index);
    },
    [](const std::string& series, const std::string& script, const std::string& label, const ScenarioVarMap& vars,
       std::size_t index) {
      // The published script engine's saves share its buffers.
      SystemScriptEngine* engine = SystemScriptEngine::Instance();
      SaveSeries(series, script, label, PlainVars(vars), index, engine != nullptr ? engine->SlotSaves() : nullptr);
    },
    &ScenarioClickWait,
    &emote::RunEmoteTextTag,
};
// Only the address is kept, so a replacement table must outlive its use here.
const ScenarioUiOps* g_ops = &kServiceOps;

}  // namespace

const ScenarioUiOps& ScenarioUi() { return *g_ops; }
const ScenarioUiOps& DefaultScenarioUiOps() { return kServiceOps; }
void SetScenarioUiOpsForTesting(const ScenarioUiOps* ops) { g_ops = ops != nullptr ? ops : &kServiceOps; }

}  // namespace torvex
