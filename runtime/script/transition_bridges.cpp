#include "runtime/script/transition_bridges.h"

#include <string>
#include <vector>

#include "runtime/render/cutin_filter_state.h"
#include "runtime/effects/definition_tokens.h"
#include "runtime/save/host/script_accessors.h"
#include "runtime/scenario/transitions/eyecatch_definition.h"
#include "runtime/scenario/transitions/scene_trans_definition.h"
#include "runtime/scenario/transitions/transition_params.h"
#include "runtime/scenario/transitions/transition_players.h"
#include "runtime/core/debug_log.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxSceneTransTokens = 40;

std::string TextOf(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

void Log(const std::string& line) { DebugLog(line + "\n"); }

}  // namespace

int PlayEyecatchBridge(const char* name, bool definition, int second) {
  std::vector<std::string> arguments{TextOf(name)};
  if (second >= 0) arguments.push_back(std::to_string(second));
  EyecatchPlayRequest request;
  std::string error;
  if (!ParseEyecatchArgs(definition, arguments, EyecatchDefaults::Instance(), request, error)) {
    Log("[アイキャッチ] Eyecatch.play: " + error);
    return 0;
  }
  std::string message;
  const bool ok = PlayEyecatch(request, std::string(), 0, message);
  Log("[アイキャッチ] Eyecatch.play: " + message);
  return ok ? 1 : 0;
}

int EyecatchExistsBridge(const char* name) {
  EyecatchDefinition scratch;
  std::string error;
  if (LoadEyecatchDefinition(TextOf(name), scratch, error)) return 1;
  Log("[アイキャッチ] " + error);
  return 0;
}

int PlaySceneTransBridge(int kind, const char* arguments) {
  // One token past the parser's limit, so that too many arguments are
  // refused instead of cut off.
  std::vector<std::string> tokens;
  if (!TokenizeDefinitionLine(TextOf(arguments), tokens, kMaxSceneTransTokens + 1)) {
    Log("[画面遷移] SceneTrans.play: \" が閉じていません");
    return 0;
  }
  const int mode = kind == 1 || kind == 2 ? kind : 0;
  SceneTransParams params;
  std::string error;
  if (!ParseSceneTransArgsWithPresets(mode, tokens, SceneTransDefault::Instance(), params, error)) {
    Log("[画面遷移] SceneTrans.play: " + error);
    return 0;
  }
  std::string message;
  const bool ok = PlaySceneTrans(params, std::string(), 0, message);
  Log("[画面遷移] SceneTrans.play: " + message);
  return ok ? 1 : 0;
}

int SceneTransExistsBridge(const char* name) {
  SceneTransParams params;
  params.type = TextOf(name);
  if (params.type.empty()) return 0;
  std::string error;
  if (SceneTransCustomDefs::Instance().FindDefinition(params.type) != nullptr) {
    if (!ParseSceneTransArgsWithPresets(0, {params.type}, SceneTransDefault::Instance(), params, error)) {
      Log("[画面遷移] " + error);
      return 0;
    }
  }
  if (params.type == "rule" && params.rule.empty()) params.rule = "@iris";
  SceneTransDefinition scratch;
  if (!ResolveSceneTransType(params, false, scratch, error)) {
    Log("[画面遷移] " + error);
    return 0;
  }
  return 1;
}

int IsSceneTransCovered() { return GetSceneTransitionState().active ? 1 : 0; }

void ResetSceneTransitionState() { DropSceneTransitionCover(); }

}  // namespace torvex
