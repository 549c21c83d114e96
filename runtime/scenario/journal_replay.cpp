// Recording the models, particles and FX shapes that commands put on screen,
// and running the save's records again after a load: the models with their
// new instance ids, the particles, the FX shapes and the covering scene
// transition. The save's replay checks every command's family before it runs.
#include <cstdlib>

#include "runtime/render/cutin_filter_state.h"
#include "runtime/scenario/display_journal.h"
#include "runtime/scenario/scenario_private.h"
#include "runtime/scenario/scenario_restore.h"
#include "runtime/scenario/transitions/transition_players.h"

namespace torvex {
namespace {

SimpleScript::Call CallOf(const RecordedCommand& command) {
  SimpleScript::Call call;
  call.method = command.name;
  for (std::size_t i = 0; i < command.args.size(); ++i) {
    ScriptArg arg;
    arg.text = command.args[i];
    arg.raw = command.args[i];
    arg.quoted = i < command.flags.size() && command.flags[i] != 0;
    call.args.push_back(std::move(arg));
  }
  return call;
}

// The new id after "-> " in a create command's result, or from its variable.
std::int32_t CreatedId(const ScenarioVarMap& vars, const std::vector<std::string>& args, const std::string& result) {
  if (args.size() >= 2) {
    auto it = vars.find(args[1]);
    if (it != vars.end() && it->second > 0) return it->second;
  }
  if (result.size() > 2) {
    const std::size_t at = result.find("-> ");
    if (at != std::string::npos) return static_cast<std::int32_t>(std::atol(result.c_str() + at + 3));
  }
  return 0;
}

}  // namespace

void ScenarioScriptEngine::JournalModelCommand(const SimpleScript::Call& call, const std::string& name,
                                               const std::string& result) {
  const RecordedCommand command = RecordedCommandOf(call, name);
  AnimeMotionPart& live = GetAnimeMotionState().live;
  if (IsParticleCommand(name)) {
    RecordParticleCommand(live, command);
    return;
  }
  if (IsModelLayerCommand(name)) {
    RecordModelLayerCommand(live, command);
    return;
  }
  std::int32_t handle = call.args.empty() ? 0 : call.args[0].ToInt(0);
  if (handle == 0 && !call.args.empty()) {
    auto it = variables.find(call.args[0].text);
    if (it != variables.end()) handle = it->second;
  }
  std::int32_t created = 0;
  if (name == "animecreate" || name == "motioncreate") created = CreatedId(variables, command.args, result);
  RecordModelCommand(live, command, handle, created);
}

void ScenarioScriptEngine::ReshowSavedModels() {
  ReplaySavedModels(
      [this](const RecordedCommand& command, std::string* answer) {
        const SimpleScript::Call call = CallOf(command);
        if (!RunReplayCommand(*this, call, answer)) return false;
        JournalModelCommand(call, command.name, *answer);
        return true;
      },
      [this](const std::string& instance) {
        auto it = variables.find(instance);
        return it != variables.end() ? it->second : 0;
      });
}

void ScenarioScriptEngine::ReshowSavedShapeEffects() {
  ReplaySavedFxEffects([this](const RecordedCommand& command, std::string* answer) {
    if (!RunReplayCommand(*this, CallOf(command), answer)) return false;
    RecordFxCommand(GetFxRecordState().live, command);
    return true;
  });
}

void ScenarioScriptEngine::ReshowSavedSceneTransition() {
  std::string definition;
  std::vector<std::string> params;
  if (!TakePendingSceneTransition(GetSceneTransitionState(), &definition, &params)) return;
  RestoreSceneTransitionCover(definition, params);
}

}  // namespace torvex
