// Players of scene transitions and eyecatches as the scenario commands and
// the script objects call them: decide to play or skip, make the pictures,
// play them against the clock, change the scene and clean up.
#include "runtime/scenario/transitions/transition_players.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "platform/pump.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/eyecatch_count.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/user_config.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/render/render_target_flag.h"
#include "runtime/save/host/script_accessors.h"
#include "runtime/save/read_flags.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/scenario/transitions/eyecatch_play.h"
#include "runtime/scenario/transitions/transition_pictures.h"
#include "runtime/scenario/transitions/transition_playback.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_fade.h"
#include "runtime/text/message_window_services.h"
#include "runtime/text/nvl_page.h"

namespace torvex {
namespace {

// Stands for a hold that a click must release. The click handling tests for exactly this value, so
// a finite hold must not be given it.
constexpr std::int64_t kUntilClick = 1073741823;

// The cover that `scene_trans_in` leaves up.
struct HeldCover {
  // The other fields have meaning while this is true; the lists name the items and rule pictures
  // that the cover owns.
  bool held = false;
  SceneTransDefinition definition;
  SceneTransParams params;
  std::vector<std::string> fx_names;
  std::vector<std::string> rule_names;
};
// One cover exists for the whole process, created on first use.
HeldCover& Cover() {
  static HeldCover cover;
  return cover;
}

// Raises the eyecatch count for a timed part and lowers it on every way out,
// a cancelled or failed play included.
struct TransitionScope {
  TransitionScope() { RaiseEyecatchCount(); }
  ~TransitionScope() { LowerEyecatchCount(); }
  TransitionScope(const TransitionScope&) = delete;
  TransitionScope& operator=(const TransitionScope&) = delete;
};

// Sends the same message to the report and to the caller, and returns false so that a caller can
// refuse in one return statement.
bool Refuse(const std::string& message, std::string& result) {
  ReportSceneTransProblem(message);
  result = message;
  return false;
}

// A negative out point means that there is no separate out section, so the covered state lasts to
// the end of the line.
double OutPoint(const EyecatchDefinition& ec) { return ec.out >= 0 ? ec.out : ec.length; }

bool IsRead(const std::string& scope, const std::string& key) {
  // An empty scope has no read record: it counts as unread here, and MarkRead stores nothing for
  // it.
  return !scope.empty() && ReadFlags::IsRead(scope, key);
}
void MarkRead(const std::string& scope, const std::string& key) {
  if (!scope.empty()) ReadFlags::MarkRead(scope, key);
}

// What was on screen before a transition hid it.
struct ShownUi {
  bool window = false;
  bool render_target = false;
};

ShownUi HideUi(bool hide_window, bool hide_render_target, std::int32_t fade_ms) {
  // The state is taken before anything is hidden. Callers use it to bring back just what was
  // showing, so a window that was already hidden stays hidden.
  const ShownUi shown{IsMessageWindowVisible(), IsRenderTargetActive()};
  if (hide_window && shown.window) {
    if (fade_ms <= 0) {
      SetMessageWindowVisible(false);
      InvalidateMessageWindow();
    } else {
      FadeMessageWindow(false, fade_ms);
    }
  }
  if (hide_render_target && shown.render_target) SetRenderTargetActive(false);
  return shown;
}

void ShowWindowAgain(std::int32_t fade_ms) {
  if (fade_ms < 1) {
    SetMessageWindowVisible(true);
    InvalidateMessageWindow();
  } else {
    FadeMessageWindow(true, fade_ms);
  }
}

// Ends a window fade that still runs and empties the message text.
void ClearMessageText() {
  // The fade is finished first, so that the text is not emptied while the window is still
  // changing.
  if (IsMessageWindowFading()) FinishMessageWindowFade();
  ClearMessageOrNewPage();
}

void FinishPlay() {
  // Clicks left over from the play would otherwise reach the scenario and advance the next
  // message.
  DrainMouseClicks();
  KeepAliveIfStalled(0);
}

// kShowAndStop draws the given time as the last frame, while kStop leaves the previous frame
// standing and draws nothing more.
enum class FrameStep { kShowAndGo, kShowAndStop, kStop };

// Shows the time line at the time `frame` gives for the elapsed ms, once a
// frame, until `frame` stops; with `skip_allowed` a click or Ctrl stops it
// too (logging `click_log` when not empty). False when the application quits.
bool RunFrames(const SceneTransDefinition& def, const std::vector<std::string>& fx_names, bool skip_allowed,
               bool read, const char* click_log, const std::function<FrameStep(double, double&)>& frame) {
  TickingPause pause;
  InputHoldScope hold;
  const double start = TransitionTickMs();
  for (;;) {
    double t = 0;
    const FrameStep step = frame(TransitionTickMs() - start, t);
    if (step == FrameStep::kStop) return true;
    def.Apply(fx_names, t);
    RefreshTransitionScreen();
    if (step == FrameStep::kShowAndStop) return true;
    bool clicked = false;
    // A quit is the one way out that answers false; a skip counts as a normal end, so the caller
    // still finishes its work.
    if (!PumpTransitionFrame(clicked) || IsQuitRequested()) return false;
    RenderMessageWindowImage(true);
    KeepAliveIfStalled(16);
    if (skip_allowed && (clicked || IsCtrlSkipHeld(read))) {
      if (*click_log != '\0') TransitionLog(click_log);
      return true;
    }
  }
}

void RemoveAll(std::vector<std::string>& fx_names, std::vector<std::string>& rule_names) {
  // The pictures go first and the camera is restored after them, the same order as in
  // DropSceneTransitionCover.
  RemoveTransitionPictures(fx_names, rule_names);
  RestoreCameraAfterCover();
}

void LogLine(const std::string& head, bool read, SkipDecision decision, const std::string& tail) {
  TransitionLog(head + " 既読=" + (read ? "1" : "0") + " 判定=" + SkipDecisionWord(decision) + tail);
}

}  // namespace

SkipDecision DecideTransitionSkip(bool read, bool skip_allowed) {
  // A scene fast-forward skips even a transition whose own skip option is off.
  if (IsSceneFastForward()) return SkipDecision::kSkip;
  const bool skipping = GetSkipMode() || IsCtrlSkipHeld(read);
  if (!skipping || !skip_allowed) return SkipDecision::kPlay;
  // Skipping passes over what was read, or everything when the user setting allows it. An unread
  // transition is played instead, and the caller then turns skip mode off.
  return read || UserConfig::Instance().skip ? SkipDecision::kSkip : SkipDecision::kPlayStopSkip;
}

const char* SkipDecisionWord(SkipDecision decision) {
  switch (decision) {
    case SkipDecision::kPlay: return "play";
    case SkipDecision::kPlayStopSkip: return "play-stop-skip";
    case SkipDecision::kSkip: return "skip";
  }
  // Reached for a value outside the enumerators, which the switch does not catch.
  return "play";
}

// The arguments that put a cover up again: the type, then its times and options.
void RecordCoverArguments(const SceneTransParams& params, const std::vector<std::string>& fx_names) {
  SceneTransitionState& state = GetSceneTransitionState();
  state.active = true;
  state.definition = params.type;
  // For in_ms 300 and out_ms 500 the list starts with "in=300" and "out=500", followed by the
  // options as they were given.
  state.params = {"in=" + std::to_string(params.in_ms), "out=" + std::to_string(params.out_ms)};
  state.params.insert(state.params.end(), params.given_options.begin(), params.given_options.end());
  state.fx_items = fx_names;
}

// Takes over the name lists. The cover then owns the pictures until it is opened or dropped, so
// the caller must not remove them. Names already held are overwritten without removing their
// pictures, so an earlier cover has to be dropped first.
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

// Resets the recorded state alone; the held cover and its pictures stay, and callers deal with
// those themselves.
void ResetSceneTransitionCover(SceneTransitionState& state) {
  state.active = false;
  InitSceneTransCover(&state.cover);
  state.definition.clear();
  state.fx_items.clear();
  state.params.clear();
}

void DropSceneTransitionCover() {
  HeldCover& c = Cover();
  // This also works with no cover held: the lists are then empty and just the log line is left
  // out.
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
  // Parsed as mode 1, the covering form. A failure here returns before the old cover is touched.
  if (!ParseSceneTransArgsWithPresets(1, list, SceneTransDefault::Instance(), params, error)) return fail();
  // Putting a cover back is not a play: the sound is dropped and the menu bar is left as it is.
  params.skip = true;
  params.se.clear();
  params.hide_menubar = false;
  // The old cover must go before the new pictures are made, because both use the same name prefix.
  // A failure after this point leaves no cover up.
  if (Cover().held) DropSceneTransitionCover();
  SceneTransDefinition def;
  if (!ResolveSceneTransType(params, true, def, error)) return fail();
  std::vector<std::string> fx_names, rule_names;
  if (!PrepareTransitionPictures(def, params, "__scenetrans_", fx_names, rule_names, error)) {
    RemoveTransitionPictures(fx_names, rule_names);
    return fail();
  }
  // The out point is where the picture covers the screen, so the covered state appears at once
  // without playing the way in.
  def.Apply(fx_names, OutPoint(def.eyecatch));
  RefreshTransitionScreen();
  RecordCoverArguments(params, fx_names);
  // Replaces the type and options just recorded with the words this call was given, so that the
  // record repeats the original statement.
  GetSceneTransitionState().definition = head;
  GetSceneTransitionState().params = args;
  HoldCover(def, params, std::move(fx_names), std::move(rule_names));
  TransitionLog("[画面遷移] セーブの覆いを出し直した: " + head);
}

bool PlaySceneTrans(const SceneTransParams& params, const std::string& scenario, std::size_t statement,
                    std::string& result) {
  // The count is above 0 while another play is in its timed part, and a second one must not start
  // inside it.
  if (EyecatchCount() > 0) return Refuse("アイキャッチ・画面遷移の途中では画面遷移を出せません", result);
  if (params.mode == 2) return OpenSceneTransCover(params, scenario, statement, result);
  // With a cover up, mode 0 is refused, but another covering statement replaces the cover that is
  // there.
  if (Cover().held) {
    if (params.mode == 0) {
      return Refuse("scene_trans_in で覆っている間は scene_trans を使えません（先に scene_trans_out で開いてください）",
                    result);
    }
    DropSceneTransitionCover();
  }
  SceneTransDefinition def;
  std::string error;
  if (!ResolveSceneTransType(params, params.mode == 1, def, error)) return Refuse(error, result);
  const EyecatchDefinition& ec = def.eyecatch;
  const double out = OutPoint(ec);
  const std::string key = SceneTransSeenKey(statement, params);
  const bool read = IsRead(scenario, key);
  const SkipDecision decision = DecideTransitionSkip(read, params.skip);
  const bool game_anim = UserConfig::Instance().gameAnim;
  LogLine("[画面遷移] " + std::string(params.mode == 1 ? "in " : "") + params.type, read, decision,
          " length=" + std::to_string(ec.length) + " cover=" + std::to_string(def.cover) +
              " out=" + std::to_string(static_cast<int>(out)));
  // Mode 1 does not take this way out even when skipped: its cover has to stand until it is
  // opened, so it goes on and is put up instantly below.
  if (decision == SkipDecision::kSkip && params.mode == 0) {
    ApplySceneChange(params);
    // The old text is emptied when a new background was asked for; without one the message stays
    // as it was.
    if (!params.bg.empty()) ClearMessageOrNewPage();
    MarkRead(scenario, key);
    result = "scene_trans skipped: " + params.type;
    return true;
  }
  if (decision == SkipDecision::kPlayStopSkip) {
    SetSkipMode(false);
    TransitionLog("[画面遷移] 未読なのでスキップを止めて見せる");
  }
  std::vector<std::string> fx_names, rule_names;
  if (!PrepareTransitionPictures(def, params, "__scenetrans_", fx_names, rule_names, error)) {
    // A failed preparation can have made some of the items already, and their names are in the
    // lists.
    RemoveTransitionPictures(fx_names, rule_names);
    return Refuse(error, result);
  }
  ShownUi shown;
  bool alive = true;
  {
    // The scope ends before the closing steps, so the count is lowered again by the time the
    // window is shown and clicks are drained. The early returns for mode 1 lower it too.
    TransitionScope depth;
    shown = HideUi(params.hide_message, params.hide_menubar, params.msgfade_ms);
    if (!params.se.empty()) PlaySe(params.se);
    if (params.mode == 1) {
      // Instant still shows the covered state and pumps a frame; it leaves out just the movement
      // towards it.
      const bool instant = decision == SkipDecision::kSkip || !game_anim;
      alive = PlaySection(def, fx_names, params, 0, out, instant, read);
      if (params.hide_menubar && shown.render_target) SetRenderTargetActive(true);
      // On a quit the half-made cover is removed and nothing is recorded, held or marked as read.
      if (!alive) {
        RemoveAll(fx_names, rule_names);
        result.clear();
        return true;
      }
      ClearMessageText();
      // The record copies the item names, so it has to come before HoldCover, which moves the list
      // away.
      RecordCoverArguments(params, fx_names);
      HoldCover(def, params, std::move(fx_names), std::move(rule_names));
      MarkRead(scenario, key);
      TransitionLog("[画面遷移] 覆った（scene_trans_out まで出したまま）");
      result = "scene_trans_in ok: " + params.type;
      return true;
    }
    bool changed = false;
    if (game_anim) {
      alive = PlaySceneTransition(def, fx_names, params, read, {&changed, &params});
      // Ctrl or a click can end the play before the cover point. The scene still has to change
      // then, and the flag tells whether it did.
      if (alive && !changed) ApplySceneChange(params);
    } else {
      // The covered picture stands still for the covered part of the time line.
      alive = PlaySection(def, fx_names, params, def.cover, def.cover, true, read);
      ApplySceneChange(params);
      if (alive) {
        // With cover 500 and out 800 the still picture stands for 300 ms. The lower limit of 1
        // keeps the stretch from being empty when both points meet.
        const double hold_ms = std::max(out - def.cover, 1.0);
        // One millisecond before the out point, for example 799 for 800, so that the picture is
        // still in its covered state.
        const double frame_t = out > 0 ? out - 1 : 0;
        alive = RunFrames(def, fx_names, params.skip, read, "", [&](double elapsed, double& t) {
          t = frame_t;
          return elapsed >= hold_ms ? FrameStep::kStop : FrameStep::kShowAndGo;
        });
      }
    }
    RemoveAll(fx_names, rule_names);
    if (params.hide_menubar && shown.render_target) SetRenderTargetActive(true);
  }
  if (alive) {
    // After a background change the old text is emptied and the window is not raised here; without
    // one a window hidden above comes back with its text.
    if (!params.bg.empty()) {
      ClearMessageText();
    } else if (params.hide_message && shown.window) {
      ShowWindowAgain(params.msgfade_ms);
    }
    MarkRead(scenario, key);
  }
  FinishPlay();
  result = std::string("scene_trans ") + (alive ? "ok: " : "aborted: ") + params.type;
  return true;
}

bool OpenSceneTransCover(const SceneTransParams& params, const std::string& scenario, std::size_t statement,
                         std::string& result) {
  // PlaySceneTrans has checked this already, but the function can also be called directly.
  if (EyecatchCount() > 0) return Refuse("アイキャッチ・画面遷移の途中では画面遷移を出せません", result);
  HeldCover& cover = Cover();
  // Opening with nothing covered is no error: it answers true, and the statement is not marked as
  // read.
  if (!cover.held) {
    result = "scene_trans_out: 覆っていません（何もしない）";
    TransitionLog("[画面遷移] " + result);
    return true;
  }
  // These are copies, so a refusal during the rebuild leaves the held cover as it was.
  SceneTransDefinition def = cover.definition;
  std::vector<std::string> fx_names = cover.fx_names, rule_names = cover.rule_names;
  SceneTransParams working = cover.params;
  // A different type or a given direction, count, vagueness or rule needs new pictures. A new out
  // time alone does not; it is met by changing the speed.
  const bool rebuild = (!params.type.empty() && params.type != cover.params.type) || !params.dir.empty() ||
                       params.count != 0 || params.vague >= 0 || !params.rule.empty();
  double speed = 1;
  if (!rebuild && params.out_given) {
    const double d = def.eyecatch.length - OutPoint(def.eyecatch);
    // With length 1000 and out 600, 400 ms are left; an out_ms of 200 gives speed 2. An out_ms of
    // 0 gives a speed so high that the opening counts as instant, and a remainder under 1 ms keeps
    // normal speed.
    speed = params.out_ms == 0 ? 1e9 : d >= 1 && params.out_ms >= 1 ? d / params.out_ms : 1;
  }
  if (rebuild) {
    if (!params.type.empty()) working.type = params.type;
    if (!params.dir.empty()) working.dir = params.dir;
    if (params.count != 0) working.count = params.count;
    if (params.vague >= 0) working.vague = params.vague;
    if (!params.rule.empty()) working.rule = params.rule;
    // When rebuilding, the new out time goes into the definition itself, so the speed stays 1.
    if (params.out_given) {
      working.out_ms = params.out_ms;
      working.out_given = true;
    }
    // The caption is not carried over to the rebuilt cover.
    working.text.clear();
    SceneTransDefinition fresh;
    std::vector<std::string> fresh_fx, fresh_rules;
    std::string error;
    if (!ResolveSceneTransType(working, true, fresh, error) ||
        !PrepareTransitionPictures(fresh, working, "__scenetrans_o", fresh_fx, fresh_rules, error)) {
      RemoveTransitionPictures(fresh_fx, fresh_rules);
      return Refuse(error, result);
    }
    // The new items are set to their covered state before the old ones are removed, so the next
    // screen refresh finds a full cover.
    fresh.Apply(fresh_fx, OutPoint(fresh.eyecatch));
    RemoveTransitionPictures(fx_names, rule_names);
    def = std::move(fresh);
    fx_names = std::move(fresh_fx);
    rule_names = std::move(fresh_rules);
  }
  // The local lists own the pictures from here on. Emptying the held ones keeps the same names
  // from being removed a second time if the cover is dropped during the play.
  cover.fx_names.clear();
  cover.rule_names.clear();
  const std::string key = SceneTransSeenKey(statement, params);
  const bool read = IsRead(scenario, key);
  // Any kind of skipping counts here, read or not. Unlike when covering, an unread opening does
  // not turn skip mode off.
  const bool skipping = GetSkipMode() || IsSceneFastForward() || IsCtrlSkipHeld(read);
  const bool instant = (skipping && params.skip) || !UserConfig::Instance().gameAnim || speed >= 1e8;
  TransitionLog("[画面遷移] out " + working.type + (instant ? "（すぐ開く）" : ""));
  const double length = def.eyecatch.length;
  const double out = OutPoint(def.eyecatch);
  bool alive = true;
  {
    TransitionScope depth;
    if (!params.se.empty()) PlaySe(params.se);
    // A line with no section after its out point has nothing to play, so its end state is shown
    // directly.
    if (instant || length <= out) {
      def.Apply(fx_names, length);
      RefreshTransitionScreen();
    } else {
      alive = RunFrames(def, fx_names, params.skip, read, "[画面遷移] クリック: 開き終える",
                        [&](double elapsed, double& t) {
                          // With out 600 and speed 2, 100 ms of play give 800. The last frame is
                          // drawn at exactly the length before the loop stops.
                          t = std::min(length, elapsed * speed + out);
                          return t >= length ? FrameStep::kShowAndStop : FrameStep::kShowAndGo;
                        });
    }
    RemoveAll(fx_names, rule_names);
  }
  // The cover counts as gone even when a quit cut the opening short, because its pictures have
  // been removed; just the read mark depends on reaching the end.
  cover = HeldCover();
  ResetSceneTransitionCover(GetSceneTransitionState());
  if (alive) MarkRead(scenario, key);
  FinishPlay();
  result = std::string("scene_trans_out ") + (alive ? "ok" : "aborted");
  return true;
}

bool PlayEyecatch(const EyecatchPlayRequest& request, const std::string& scenario, std::size_t statement,
                  std::string& result) {
  if (EyecatchCount() > 0) {
    result = "アイキャッチの途中ではアイキャッチを出せません";
    return false;
  }
  const bool is_def = request.definition_form;
  SceneTransDefinition def;
  // A reference into `def`: what is loaded or changed through `ec` below is what Apply later
  // plays.
  EyecatchDefinition& ec = def.eyecatch;
  std::string error;
  if (is_def) {
    if (!LoadEyecatchDefinition(request.name, ec, error) || !UseBuiltinPictureNames(ec, error)) {
      ReportEyecatchProblem(error);
      result = error;
      return false;
    }
    if (request.rule_given && !request.rule.empty()) {
      // The fades of the given rule use 500 ms for the way in unless a time is given, and for the
      // way out the part of the line after the out point.
      ec.AddImageFades(request.rule, request.vague, request.in_given ? request.in_ms : 500,
                       request.out_given ? request.out_ms : ec.length - static_cast<std::int32_t>(OutPoint(ec)));
    }
  } else {
    ec = BuildImageEyecatch(request.name, request.in_ms, std::max(request.show_ms, 0), request.out_ms, request.rule,
                            request.vague);
  }
  // Set after the definition is complete, since the fades added above could still change the
  // points it is derived from.
  def.cover = static_cast<std::int32_t>(OutPoint(ec));
  const std::string key = EyecatchSeenKey(statement, request.name);
  const bool read = IsRead(scenario, key);
  const SkipDecision decision = DecideTransitionSkip(read, request.skip);
  LogLine("[アイキャッチ] " + std::string(is_def ? "定義 " : "絵 ") + request.name, read, decision,
          std::string(" keep=") + (request.keep ? "1" : "0"));
  // A skipped eyecatch leaves the same results as a played one: scene and text emptied unless
  // kept, the music applied and the statement marked as read.
  if (decision == SkipDecision::kSkip) {
    if (!request.keep) ClearSceneForEyecatch();
    request.ApplyBgm();
    if (!request.keep) ClearMessageWindow();
    MarkRead(scenario, key);
    result = "eyecatch skipped: " + request.name;
    return true;
  }
  if (decision == SkipDecision::kPlayStopSkip) {
    SetSkipMode(false);
    TransitionLog("[アイキャッチ] 未読なのでスキップを止めて見せる");
  }
  SceneTransParams pictures;  // seed and caption settings of the built-in pictures
  std::vector<std::string> fx_names, rule_names;
  bool made = false;
  if (is_def) {
    made = PrepareTransitionPictures(def, pictures, "__eyecatch_", fx_names, rule_names, error,
                                     "アイキャッチの絵が見つかりません: ");
  } else {
    // The possible picture names are tried in turn. A candidate that made no item gives way to the
    // next, but one that did make an item ends the search, so its own error is the one reported.
    for (const std::string& candidate : EyecatchImageCandidates(request.name)) {
      ec.parts[0].picture = candidate;
      made = PrepareTransitionPictures(def, pictures, "__eyecatch_", fx_names, rule_names, error);
      if (made || !fx_names.empty()) break;
      RemoveTransitionPictures(fx_names, rule_names);
    }
    if (!made && fx_names.empty()) error = "アイキャッチの絵が見つかりません: " + request.name;
  }
  if (!made) {
    RemoveTransitionPictures(fx_names, rule_names);
    ReportEyecatchProblem(error);
    result = error;
    return false;
  }

  // Held to the end of the function, so the count stays raised through the closing steps as well.
  TransitionScope depth;
  const EyecatchDefaults& registry = EyecatchDefaults::Instance();
  const ShownUi shown = HideUi(registry.hide_message, registry.hide_menubar, request.msgfade_ms);
  if (!request.se.empty()) PlaySe(request.se);
  request.FadeBgm(false);
  const double switch_at = request.BgmFadeMs();

  const double length = ec.length;
  const double out = OutPoint(ec);
  const double hold = ec.hold >= 0 ? ec.hold : out;
  const bool game_anim = UserConfig::Instance().gameAnim;
  const std::int64_t auto_delay = GetAutoMode() ? GetAutoDelay() : -1;
  // The image form already has its show time built into the line, so just a definition can be
  // stretched or cut short.
  const std::int64_t show_target = is_def ? request.show_ms : -1;
  std::int64_t extra = 0;
  double jump_at = -1;
  // With out 2000, a show time of 3000 adds 1000 ms at the hold point, while 1200 starts the out
  // section at 1200. A show time equal to out changes nothing.
  if (show_target >= 0 && show_target > out) extra = show_target - static_cast<std::int64_t>(out);
  if (show_target >= 0 && show_target < out) jump_at = static_cast<double>(show_target);
  if (request.wait == 1) {
    // Waiting lasts until a click, or in auto mode for the longer of the added time and the auto
    // delay. The early jump is cancelled, because it would cut the wait short.
    extra = auto_delay == -1 ? kUntilClick : std::max(extra, auto_delay);
    jump_at = -1;
  }
  const double show_time = is_def ? (show_target >= 0 ? static_cast<double>(show_target) : out)
                                  : std::max(request.show_ms, 0);
  bool alive = true, finished = false, in_out = false, cleared = false, switched = false;
  double out_start = 0;
  std::uint64_t frames = 0;
  int clicks = 0;
  const double start = TransitionTickMs();
  // The picture time at `now`; may begin the out section once `jump_at` is reached.
  auto picture_time = [&](double now) {
    const double elapsed = now - start;
    if (finished) return length;
    if (in_out) return now - out_start + out;
    if (jump_at >= 0 && elapsed >= jump_at) {
      in_out = true;
      // Counted from the planned moment rather than from this frame. With jump_at 1200 and out
      // 2000, a frame at 1210 shows 2010, so a late frame does not lengthen the play.
      out_start = start + jump_at;
      return elapsed - jump_at + out;
    }
    if (elapsed < hold) return elapsed;
    if (extra >= kUntilClick || elapsed < hold + static_cast<double>(extra)) return hold;
    return elapsed - static_cast<double>(extra);
  };
  {
    TickingPause pause;
    InputHoldScope input;
    for (;;) {
      const double now = TransitionTickMs();
      const double elapsed = now - start;
      double t = picture_time(now);
      if (t >= length) {
        finished = true;
        t = length;
      }
      // With game animation off, one still picture from just before the out point stands for the
      // show time, and the loop then ends without an out section.
      if (!game_anim) {
        if (elapsed >= show_time) break;
        t = std::max(out - 1, 0.0);
      }
      def.Apply(fx_names, t);
      RefreshTransitionScreen();
      // Clearing waits until the out section begins, because up to then the old scene is hidden
      // behind the picture.
      if (!cleared && !request.keep && (t >= out || finished)) {
        ClearSceneForEyecatch();
        cleared = true;
      }
      if (!switched && request.bgm != "keep" && elapsed >= switch_at) {
        request.ApplyBgm();
        switched = true;
      }
      if (finished) break;
      bool clicked = false;
      if (!PumpTransitionFrame(clicked) || IsQuitRequested()) {
        alive = false;
        break;
      }
      if (request.skip && IsCtrlSkipHeld(read)) {
        TransitionLog("[アイキャッチ] Ctrl で終える");
        break;
      }
      if (clicked) {
        ++clicks;
        const double click_now = TransitionTickMs();
        // Kept from before the call to picture_time below, which can itself enter the out section.
        // Without this copy, a first click at that moment would look like one made during the way
        // out.
        const bool was_out = in_out;
        double tc = -1;
        if (request.skip) {
          if (!game_anim) {
            TransitionLog("[アイキャッチ] クリック: 終える（ゲームアニメーション切）");
            break;
          }
          // With skip off, a click has an effect just when the endless hold has been reached and
          // the way out has not begun.
          tc = picture_time(click_now);
        } else if (!in_out && extra == kUntilClick && click_now - start >= hold) {
          tc = hold;
        }
        if (tc >= 0) {
          // A click before the out point starts the way out from now on. One made during the way
          // out, past that point, or on a line without an out section ends the play.
          const bool finish = tc >= length || was_out || tc > out || out >= length;
          TransitionLog(std::string("[アイキャッチ] クリック: ") + (finish ? "終える" : "出る区間へ"));
          if (finish) break;
          in_out = true;
          out_start = click_now;
        }
      }
      KeepAliveIfStalled(16);
      ++frames;
    }
  }
  // A loop ended early by Ctrl, a click or the show time may not have cleared the scene, so that
  // is made up for here while the pictures still cover it.
  if (alive && !request.keep && !cleared) ClearSceneForEyecatch();
  RemoveTransitionPictures(fx_names, rule_names);
  if (alive && !switched) request.ApplyBgm();
  if (registry.hide_menubar && shown.render_target) SetRenderTargetActive(true);
  if (alive) {
    // Without keep the scene is gone, so its text is emptied too; with keep a window hidden above
    // is shown again with its text. On a quit neither happens, and the eyecatch stays unread.
    if (!request.keep) {
      ClearMessageText();
    } else if (registry.hide_message && shown.window) {
      ShowWindowAgain(request.msgfade_ms);
    }
    MarkRead(scenario, key);
  }
  FinishPlay();
  char line[128];
  std::snprintf(line, sizeof line, "[アイキャッチ] 終わり (frames=%llu clicks=%d alive=%d ms=%d)",
                static_cast<unsigned long long>(frames), clicks, alive ? 1 : 0, static_cast<int>(TransitionTickMs() - start));
  TransitionLog(line);
  result = std::string("eyecatch ") + (alive ? "ok: " : "aborted: ") + request.name;
  return true;
}

}  // namespace torvex
