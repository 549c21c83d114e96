// Stand-in players until the transition players draw frame-exact pictures of
// their own: they resolve, prepare and play the time line with the loops of
// the scenario engine.
#include "runtime/scenario/transitions/transition_players.h"

#include "runtime/core/stand_in_log.h"
#include "runtime/effects/cutin_filter_state.h"
#include "runtime/effects/fx_items.h"
#include "runtime/save/host/script_accessors.h"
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

// The arguments that put a cover up again: the type, then its times and options.
void RecordCoverArguments(const SceneTransParams& params, const std::vector<std::string>& fx_names) {
  SceneTransitionState& state = GetSceneTransitionState();
  state.active = true;
  state.definition = params.type;
  state.params = {"in=" + std::to_string(params.in_ms), "out=" + std::to_string(params.out_ms)};
  state.params.insert(state.params.end(), params.given_options.begin(), params.given_options.end());
  state.fx_items = fx_names;
}

void HoldCover(const SceneTransDefinition& def, const SceneTransParams& params, std::vector<std::string> fx_names,
               std::vector<std::string> rule_names) {
  HeldCover& cover = Cover();
  cover.held = true;
  cover.definition = def;
  cover.params = params;
  cover.fx_names = std::move(fx_names);
  cover.rule_names = std::move(rule_names);
}

bool IsSceneTransCoverHeld() { return Cover().held; }

void ResetSceneTransitionCover(SceneTransitionState& state) {
  state.active = false;
  InitSceneTransCover(&state.cover);
  state.definition.clear();
  state.fx_items.clear();
  state.params.clear();
}

void DropSceneTransitionCover() {
  HeldCover& c = Cover();
  RemoveTransitionPictures(c.fx_names, c.rule_names);
  if (c.held) TransitionLog("[画面遷移] 覆いを捨てた");
  c = HeldCover();
  ResetSceneTransitionCover(GetSceneTransitionState());
  RestoreCameraAfterCover();
}

void RestoreSceneTransitionCover(const std::string& head, const std::vector<std::string>& args) {
  std::vector<std::string> list{head};
  list.insert(list.end(), args.begin(), args.end());
  SceneTransParams params;
  std::string error;
  auto fail = [&error] { TransitionLog("[画面遷移] セーブの覆いを戻せません: " + error); };
  if (!ParseSceneTransArgsWithPresets(1, list, SceneTransDefault::Instance(), params, error)) return fail();
  params.skip = true;
  params.se.clear();
  params.hide_menubar = false;
  if (Cover().held) DropSceneTransitionCover();
  SceneTransDefinition def;
  if (!ResolveSceneTransType(params, true, def, error)) return fail();
  std::vector<std::string> fx_names, rule_names;
  if (!PrepareTransitionPictures(def, params, "__scenetrans_", fx_names, rule_names, error)) {
    RemoveTransitionPictures(fx_names, rule_names);
    return fail();
  }
  def.Apply(fx_names, def.eyecatch.out >= 0 ? def.eyecatch.out : def.eyecatch.length);
  RefreshTransitionScreen();
  RecordCoverArguments(params, fx_names);
  GetSceneTransitionState().definition = head;
  GetSceneTransitionState().params = args;
  HoldCover(def, params, std::move(fx_names), std::move(rule_names));
  TransitionLog("[画面遷移] セーブの覆いを出し直した: " + head);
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
    RecordCoverArguments(params, fx_names);
    HoldCover(def, params, std::move(fx_names), std::move(rule_names));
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
