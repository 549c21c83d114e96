// Stand-in players until the transition players draw frame-exact pictures of
// their own: they resolve, prepare and play the time line with the loops of
// the scenario engine.
#include "runtime/scenario/transitions/transition_players.h"

#include "runtime/core/stand_in_log.h"
#include "runtime/effects/fx_items.h"
#include "runtime/scenario/transitions/eyecatch_play.h"
#include "runtime/scenario/transitions/transition_pictures.h"
#include "runtime/scenario/transitions/transition_playback.h"

namespace torvex {
namespace {

// The cover that `scene_trans_in` leaves up.
struct HeldCover {
  bool held = false;
  SceneTransDefinition definition;
  SceneTransParams params;
  std::vector<std::string> fx_names;
  std::vector<std::string> rule_names;
};
HeldCover& Cover() {
  static HeldCover cover;
  return cover;
}

// Lowers the transition depth when a player returns.
struct TransitionScope {
  TransitionScope() { BeginTransitionScope(); }
  ~TransitionScope() { EndTransitionScope(); }
  TransitionScope(const TransitionScope&) = delete;
  TransitionScope& operator=(const TransitionScope&) = delete;
};

bool Refuse(const std::string& message, std::string& result) {
  ReportSceneTransProblem(message);
  result = message;
  return false;
}

}  // namespace

bool IsSceneTransCoverHeld() { return Cover().held; }

void DropSceneTransitionCover() {
  HeldCover& c = Cover();
  RemoveTransitionPictures(c.fx_names, c.rule_names);
  RestoreCameraAfterCover();
  c = HeldCover();
}

bool PlaySceneTrans(const SceneTransParams& params, const std::string& scenario, std::size_t statement,
                    std::string& result) {
  (void)scenario;
  LogStandInOnce("画面遷移の再生");
  const char* command = params.mode == 1 ? "scene_trans_in" : params.mode == 2 ? "scene_trans_out" : "scene_trans";
  if (TransitionDepth() > 0) return Refuse("画面遷移の途中では画面遷移を出せません", result);
  TransitionScope scope;
  HeldCover& cover = Cover();
  if (params.mode == 2) {
    if (!cover.held) {
      result = std::string(command) + " ok";
      return true;
    }
    const EyecatchDefinition& ec = cover.definition.eyecatch;
    const double from = ec.out >= 0 ? ec.out : ec.length;
    const bool alive = PlaySection(cover.definition, cover.fx_names, params, from, ec.length, false, false);
    DropSceneTransitionCover();
    result = std::string(command) + " ok";
    return alive;
  }
  if (cover.held) DropSceneTransitionCover();
  SceneTransDefinition def;
  std::string error;
  if (!ResolveSceneTransType(params, params.mode != 0, def, error)) return Refuse(error, result);
  std::vector<std::string> fx_names, rule_names;
  if (!PrepareTransitionPictures(def, params, "__scenetrans_", fx_names, rule_names, error)) {
    RemoveTransitionPictures(fx_names, rule_names);
    return Refuse(error, result);
  }
  TransitionLog("[画面遷移] " + std::string(command) + " " + params.type + " (文 " + std::to_string(statement) + ")");
  bool alive = true;
  if (params.mode == 0) {
    bool changed = false;
    alive = PlaySceneTransition(def, fx_names, params, false, {&changed, &params});
    if (alive && !changed) ApplySceneChange(params);
    RemoveTransitionPictures(fx_names, rule_names);
    RestoreCameraAfterCover();
  } else {
    alive = PlaySection(def, fx_names, params, 0, def.cover, false, false);
    ApplySceneChange(params);
    cover.held = true;
    cover.definition = def;
    cover.params = params;
    cover.fx_names = std::move(fx_names);
    cover.rule_names = std::move(rule_names);
  }
  DrainMouseClicks();
  result = std::string(command) + " ok";
  return alive;
}

bool PlayEyecatch(const EyecatchPlayRequest& request, const std::string& scenario, std::size_t statement,
                  std::string& result) {
  (void)scenario;
  (void)statement;
  LogStandInOnce("アイキャッチの再生");
  const char* command = request.definition_form ? "eyecatch_def" : "eyecatch";
  if (TransitionDepth() > 0) {
    result = "アイキャッチの途中ではアイキャッチを出せません";
    return false;
  }
  TransitionScope scope;
  SceneTransDefinition def;
  std::string error;
  if (request.definition_form) {
    if (!LoadEyecatchDefinition(request.name, def.eyecatch, error)) {
      ReportEyecatchProblem(error);
      result = std::string(command) + ": " + error;
      return false;
    }
  } else {
    def.eyecatch = BuildImageEyecatch(request.name, request.in_ms, request.show_ms < 0 ? 0 : request.show_ms,
                                      request.out_ms, request.rule, request.vague);
  }
  def.cover = def.eyecatch.out >= 0 ? def.eyecatch.out : def.eyecatch.length;
  request.FadeBgm(false);
  if (!request.keep) ClearSceneForEyecatch();
  request.ApplyBgm();
  SceneTransParams params;
  params.skip = request.skip;
  params.wait_click = request.wait == 1;
  std::vector<std::string> fx_names, rule_names;
  bool alive = true;
  if (PrepareTransitionPictures(def, params, "__eyecatch_", fx_names, rule_names, error)) {
    bool changed = true;
    alive = PlaySceneTransition(def, fx_names, params, false, {&changed, nullptr});
  } else {
    ReportEyecatchProblem(error);
  }
  RemoveTransitionPictures(fx_names, rule_names);
  DrainMouseClicks();
  result = std::string(command) + " ok";
  return alive;
}

}  // namespace torvex
