// Replaying the display journals after a load: the models with their new
// instance ids, the particles and the shape effects. Only the command
// families the journals hold are run again.
#include <cstdlib>

#include "platform/text.h"
#include "runtime/scenario/display_journal.h"
#include "runtime/scenario/scenario_private.h"
#include "runtime/scenario/scenario_restore.h"
#include "runtime/script/system_script_debug_log.h"

namespace torvex {
namespace {

SimpleScript::Call CallOf(const JournalEntry& entry) {
  SimpleScript::Call call;
  call.method = entry.name;
  for (std::size_t i = 0; i < entry.args.size(); ++i) {
    ScriptArg arg;
    arg.text = entry.args[i];
    arg.raw = entry.args[i];
    arg.quoted = i < entry.quoted.size() && entry.quoted[i];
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
  JournalEntry entry;
  entry.name = name;
  for (const ScriptArg& arg : call.args) {
    entry.args.push_back(arg.text);
    entry.quoted.push_back(arg.quoted);
  }
  ModelJournal& journal = GetModelJournal();
  if (IsParticleCommand(name)) {
    journal.RecordParticle(entry);
    return;
  }
  if (IsModelLayerCommand(name)) {
    journal.RecordModelLayer(entry);
    return;
  }
  std::int32_t handle = call.args.empty() ? 0 : call.args[0].ToInt(0);
  if (handle == 0 && !call.args.empty()) {
    auto it = variables.find(call.args[0].text);
    if (it != variables.end()) handle = it->second;
  }
  std::int32_t created = 0;
  if (name == "animecreate" || name == "motioncreate") created = CreatedId(variables, entry.args, result);
  journal.RecordAnimeMotion(entry, handle, created);
}

std::string ScenarioScriptEngine::ReplayJournalEntry(const JournalEntry& entry) {
  // A save names its commands; only the journaled families are run again.
  if (!IsAnimeMotionCommand(entry.name) && !IsParticleCommand(entry.name) && !IsModelLayerCommand(entry.name)) {
    DebugLog("[シナリオ実行] モデルの控えに無い種類の命令は出し直しません: " + entry.name + "\n");
    return std::string();
  }
  const SimpleScript::Call call = CallOf(entry);
  std::string result;
  if (!RunReplayCommand(*this, call, &result)) {
    DebugLog("[シナリオ実行] モデルを出し直せませんでした: " + entry.name + " " + result + "\n");
    return std::string();
  }
  JournalModelCommand(call, entry.name, result);
  return result;
}

void ScenarioScriptEngine::ReshowSavedModels() {
  ModelJournalState saved;
  if (!GetModelJournal().TakePending(&saved)) return;
  DebugLog("[シナリオ実行] セーブのモデルを出し直す: モデル " + std::to_string(saved.loads.size()) + "・インスタンス " +
           std::to_string(saved.instances.size()) + "\n");
  if (!saved.animeLayer.name.empty()) ReplayJournalEntry(saved.animeLayer);
  if (!saved.motionLayer.name.empty()) ReplayJournalEntry(saved.motionLayer);
  for (const JournalEntry& load : saved.loads) ReplayJournalEntry(load);
  for (const ModelInstance& instance : saved.instances) {
    const std::string result = ReplayJournalEntry(instance.create);
    const std::int32_t n = CreatedId(variables, instance.create.args, result);
    if (n <= 0) continue;
    const std::string old_id = std::to_string(instance.id);
    for (const auto& [key, sub] : instance.subs) {
      JournalEntry entry = sub;
      if (!entry.args.empty() && instance.id > 0 && entry.args[0] == old_id) entry.args[0] = std::to_string(n);
      ReplayJournalEntry(entry);
    }
  }
  auto replay_pair = [this](const JournalEntry& load, const JournalEntry& play) {
    if (play.name.empty()) return;
    if (play.name == "particle_play" && !load.name.empty()) ReplayJournalEntry(load);
    ReplayJournalEntry(play);
  };
  replay_pair(saved.particleLoad, saved.particle);
  for (const ParticleSlot& slot : saved.particleSlots) replay_pair(slot.load, slot.play);
}

void ScenarioScriptEngine::ReshowSavedShapeEffects() {
  ShapeEffectJournalState saved;
  if (!GetShapeEffectJournal().TakePending(&saved)) return;
  DebugLog("[シナリオ実行] セーブの図形の演出を出し直す: " + std::to_string(saved.items.size()) + " 個\n");
  std::vector<JournalEntry> list;
  if (!saved.design.name.empty()) list.push_back(saved.design);
  for (const ShapeEffectItem& item : saved.items) list.insert(list.end(), item.commands.begin(), item.commands.end());
  for (const JournalEntry& entry : list) {
    if (!IsShapeEffectCommand(entry.name)) {
      DebugLog("[シナリオ実行] 図形の演出の控えに無い種類の命令は出し直しません: " + entry.name + "\n");
      continue;
    }
    std::string result;
    if (RunReplayCommand(*this, CallOf(entry), &result)) {
      GetShapeEffectJournal().Record(entry);
    } else {
      DebugLog("[シナリオ実行] 図形の演出を出し直せませんでした: " + entry.name + " " + result + "\n");
    }
  }
}

}  // namespace torvex
