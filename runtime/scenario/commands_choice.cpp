// Choice commands (`select`/`choice`, `select_view`, `select_add`,
// `select_show`, `select_clear`), their one-shot layout and time limit
// (`select_layout`, `select_timeout`), and the auto-save history commands
// (`autosave`, `scenetitle`).
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/text.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/scene_checkpoints.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/common/whole_screen_effects.h"
#include "runtime/genres/game_state_tags.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/save/read_flags.h"
#include "runtime/scenario/choice_commands.h"
#include "runtime/scenario/resume_points.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_ui.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/core/debug_log.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) { return std::min(std::max(v, lo), hi); }

std::string ExpandNameText(const std::string& text) {
  std::string out = text.size() >= 4 && text.find("<gs=") != std::string::npos ? ExpandGameStateTags(text, true)
                                                                                : text;
  return ExpandPlayerNameTags(out);
}

// False when a disabled entry is hidden by the layout in force.
bool AddSelectItem(const std::string& text, const std::string& label, int enabled) {
  if (enabled == 0 && GetChoiceSettings().EffectiveArrangement().hideDisabled) return false;
  SelectItem item;
  item.label = label;
  item.text = text;
  item.enabled = enabled != 0 ? 1 : 0;
  ScenarioUi().appendSelectItem(item);
  return true;
}

std::string ChoiceReadKey(const std::string& text) { return "@choice@" + text; }

bool IsChoiceRead(const ScenarioScriptEngine& engine, const std::string& text) {
  if (engine.scriptPath.empty() || text.empty()) return false;
  return ReadFlags::IsRead(engine.scriptPath, ChoiceReadKey(text));
}

void MarkChoiceRead(const ScenarioScriptEngine& engine, const std::string& text) {
  if (engine.scriptPath.empty() || text.empty()) return;
  ReadFlags::MarkRead(engine.scriptPath, ChoiceReadKey(text));
}

void ChoiceArrival(CommandContext& ctx, const std::string& name) {
  UserConfig& config = UserConfig::Instance();
  AddAutosaveHistory(ctx.engine, "選択肢");
  PushSceneBackPoint(ctx.engine, ctx.engine.currentIndex, true);
  if (IsSceneFastForward()) {
    SetSceneSkip(false);
    DebugLog("[シナリオ] " + name + ": シーン早送り停止\n");
  }
  if (config.choiceSkipCancel && GetSkipMode()) {
    SetSkipMode(false);
    DebugLog("[シナリオ] " + name + ": 選択肢到達、スキップモード解除（choiceSkipCancel）\n");
  }
  if (config.choiceAutoCancel && GetAutoMode()) {
    SetAutoMode(false);
    DebugLog("[シナリオ] " + name + ": 選択肢到達、オートモード解除（choiceAutoCancel）\n");
  }
  StandShiftForChoice(true, false);
}

void AfterChoice(CommandContext& ctx, const std::string& label) {
  const bool timed_out = ScenarioUi().selectWasTimedOut();
  if (!label.empty() || timed_out) ClearChoiceRecord(ctx.engine.variables);
  ChoiceSettings& s = GetChoiceSettings();
  s.arrangementOverrideSet = false;
  s.anchorOverrideSet = false;
  StandShiftForChoice(false, label.empty() && !timed_out);
}

std::string ApplyPendingTimeLimit(ScenarioScriptEngine& engine) {
  std::string label;
  ChoiceTimeoutRecord& pending = engine.selectTimeout;
  if (pending.limitMs > 0) {
    if (GetChoiceTimeLimit().enabled) {
      const std::int64_t effective = EffectiveChoiceTimeLimit(pending.limitMs);
      ScenarioUi().setSelectTimeLimit(effective, pending.defaultIndex);
      label = pending.timeoutLabel;
      DebugLog("[シナリオ] 選択肢の制限時間 " + std::to_string(effective) + "ms（書いた値 " +
               std::to_string(pending.limitMs) + "ms）\n");
    } else {
      DebugLog("[シナリオ] 選択肢の制限時間: 設定で切（制限なし）\n");
    }
  }
  pending = ChoiceTimeoutRecord{};
  return label;
}

// True when the time limit ended the choice and a label took it over.
bool TimeoutJump(CommandContext& ctx, const std::string& label, const std::string& name, bool* ok) {
  if (!ScenarioUi().selectWasTimedOut()) return false;
  DebugLog("[シナリオ] " + name + ": 時間切れ\n");
  if (label.empty()) return false;
  if (ctx.engine.RequestJumpToLabel(label)) {
    *ok = ctx.Reply(true, name + " -> 時間切れ (*" + label + ")");
  } else {
    *ok = ctx.Reply(false, name + " failed: 時間切れの飛び先が無い (*" + label + ")");
  }
  return true;
}

std::string StripStar(const std::string& label) {
  return !label.empty() && label.front() == '*' ? label.substr(1) : label;
}

bool SelectCommand(CommandContext& ctx) {
  const bool view = ctx.name == "select_view";
  const std::string name = view ? "select_view" : "select";
  // The arguments are checked before the arrival steps, so a malformed
  // choice leaves skip, auto, the stand shift and the history untouched.
  if (ctx.ArgCount() < 2 || ctx.ArgCount() % 2 != 0) {
    return ctx.Reply(false, name + " requires pairs of (text, label)");
  }
  ChoiceArrival(ctx, ctx.name);
  if (view) {
    SetColorAdjust(-0.3, 1.0, 0.8);
    ScenarioWaitMs(100);
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t i = 0; i + 1 < ctx.ArgCount(); i += 2) pairs.emplace_back(ctx.Arg(i), StripStar(ctx.Arg(i + 1)));
  ScenarioUi().clearSelect();
  for (const auto& [text, label] : pairs) {
    AddSelectItem(ExpandNameText(text), label, 1);
    ScenarioUi().setSelectItemReadByLabel(label, IsChoiceRead(ctx.engine, text));
  }
  const std::string timeout_label = ApplyPendingTimeLimit(ctx.engine);
  const std::string picked = ScenarioUi().showSelect();
  AfterChoice(ctx, picked);
  if (view) SetColorAdjust(0.0, 1.0, 1.0);
  bool ok = true;
  if (TimeoutJump(ctx, timeout_label, name, &ok)) return ok;
  if (picked.empty()) return ctx.Reply(true, name + " cancelled");
  const bool timed_out = ScenarioUi().selectWasTimedOut();
  std::string text;
  for (const auto& [t, label] : pairs) {
    if (label == picked) {
      text = t;
      break;
    }
  }
  if (!timed_out) MarkChoiceRead(ctx.engine, text);
  if (!ctx.engine.RequestJumpToLabel(picked)) return JumpFailedReply(ctx, name + " failed: label not found: " + picked);
  return ctx.Reply(true, name + " -> " + text + " (*" + picked + ")" + (timed_out ? " 時間切れ" : ""));
}

bool SelectAddCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "select_add requires text and label");
  const std::string& text = ctx.Arg(0);
  const std::string label = StripStar(ctx.Arg(1));
  const int enabled = ctx.ArgCount() >= 3 ? ctx.call.args[2].ToInt(1) : 1;
  const bool added = AddSelectItem(ExpandNameText(text), label, enabled);
  if (ctx.ArgCount() >= 5 && added) {
    const int x = ctx.call.args[3].ToInt(-1);
    const int y = ctx.call.args[4].ToInt(-1);
    if (x >= 0 || y >= 0) ScenarioUi().setSelectItemPosition(-1, x < 0 ? -1 : x, y < 0 ? -1 : y);
  }
  ScenarioUi().setSelectItemReadByLabel(label, IsChoiceRead(ctx.engine, text));
  ctx.engine.choiceTargets[label] = text;
  RecordChoiceAdd(ctx.engine.variables, ctx.call);
  return ctx.Reply(true, "select_add: " + text + " -> *" + label);
}

bool SelectShowCommand(CommandContext& ctx) {
  ChoiceArrival(ctx, "select_show");
  const std::string timeout_label = ApplyPendingTimeLimit(ctx.engine);
  const std::string picked = ScenarioUi().showSelect();
  AfterChoice(ctx, picked);
  bool ok = true;
  if (TimeoutJump(ctx, timeout_label, "select", &ok)) return ok;
  if (picked.empty()) return ctx.Reply(true, "select_show cancelled");
  const bool timed_out = ScenarioUi().selectWasTimedOut();
  if (!timed_out) {
    auto it = ctx.engine.choiceTargets.find(picked);
    if (it != ctx.engine.choiceTargets.end()) MarkChoiceRead(ctx.engine, it->second);
  }
  if (!ctx.engine.RequestJumpToLabel(picked)) {
    return JumpFailedReply(ctx, "select_show failed: label not found: " + picked);
  }
  return ctx.Reply(true, "select_show -> *" + picked + (timed_out ? " 時間切れ" : ""));
}

bool SelectClearCommand(CommandContext& ctx) {
  ScenarioUi().clearSelect();
  ctx.engine.choiceTargets.clear();
  ClearChoiceAdds(ctx.engine.variables);
  return ctx.Reply(true, "select_clear ok");
}

// A decimal integer from the start of the text; 0 when none.
std::int32_t LeadingInt(const std::string& text) {
  ScriptArg arg;
  std::size_t end = 0;
  if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  arg.text = text.substr(0, end);
  return arg.ToInt(0);
}

bool SetOneShotChoiceAnchor(const std::string& word, std::int32_t margin) {
  int anchor = 0;
  if (!ParseChoiceAnchor(word, &anchor)) return false;
  ChoiceSettings& s = GetChoiceSettings();
  s.anchorOverride = s.anchor;
  s.anchorOverride.anchor = anchor;
  if (margin >= 0) s.anchorOverride.margin = std::min(margin, 400);
  s.anchorOverrideSet = true;
  return true;
}

// The one-shot arrangement starts from the persistent one of the Select
// object and is in force until the next choice has been shown.
bool SelectLayoutCommand(CommandContext& ctx) {
  ChoiceSettings& s = GetChoiceSettings();
  ChoiceArrangement layout = s.arrangement;
  std::string anchor_word;
  bool has_anchor = false;
  std::int32_t margin = -1;
  std::string ignored;
  for (const ScriptArg& arg : ctx.call.args) {
    const std::size_t eq = arg.text.find('=');
    if (eq == std::string::npos) {
      ignored += " " + arg.text;
      continue;
    }
    const std::string key = AsciiToLower(TrimSpacesTabs(arg.text.substr(0, eq)));
    const std::string value = TrimSpacesTabs(arg.text.substr(eq + 1));
    const std::int32_t number = LeadingInt(value);
    if (key == "cols") layout.columns = number;
    else if (key == "colgap") layout.columnGap = number;
    else if (key == "rowgap") layout.rowGap = number;
    else if (key == "width") layout.itemWidth = number;
    else if (key == "minw") layout.minFitWidth = number;
    else if (key == "x") layout.overrideX = number;
    else if (key == "y") layout.overrideY = number;
    else if (key == "margin") margin = number;
    else if (key == "fit") layout.fit = number != 0 ? 1 : 0;
    else if (key == "hide") layout.hideDisabled = number != 0;
    else if (key == "last") layout.lastRowAlign = EqualsNoCase(value, "left") ? 0 : 1;
    else if (key == "anchor") {
      anchor_word = AsciiToLower(value);
      has_anchor = true;
    } else {
      ignored += " " + arg.text;
    }
  }
  layout.Normalise();
  s.arrangementOverride = layout;
  s.arrangementOverrideSet = true;
  if (has_anchor || margin >= 0) {
    const std::string word = has_anchor ? anchor_word : SelectLayoutAnchorName(s.anchor);
    if (!SetOneShotChoiceAnchor(word, margin)) ignored += " anchor=" + word;
  }
  RecordChoiceLayout(ctx.engine.variables, ctx.call);
  if (!ignored.empty()) return ctx.Reply(true, "select_layout: 知らない指定を無視しました:" + ignored);
  return ctx.Reply(true, "select_layout cols=" + std::to_string(layout.columns));
}

bool SelectTimeoutCommand(CommandContext& ctx) {
  if (ctx.ArgCount() == 0) return ctx.Reply(false, "select_timeout requires ms");
  ChoiceTimeoutRecord record;
  record.limitMs = ctx.call.args[0].ToInt(0);
  if (ctx.ArgCount() >= 2) {
    const std::string& second = ctx.Arg(1);
    if (!second.empty() && second.front() == '*') {
      record.timeoutLabel = second.substr(1);
    } else {
      record.defaultIndex = std::max(0, ctx.call.args[1].ToInt(1) - 1);
    }
  }
  if (record.limitMs < 1) record = ChoiceTimeoutRecord{};
  ctx.engine.selectTimeout = record;
  if (record.limitMs < 1) {
    ForgetChoiceTimeout(ctx.engine.variables);
    return ctx.Reply(true, "select_timeout off");
  }
  RecordChoiceTimeout(ctx.engine.variables, ctx.call);
  const std::string target =
      record.timeoutLabel.empty() ? std::to_string(record.defaultIndex + 1) : "*" + record.timeoutLabel;
  return ctx.Reply(true, "select_timeout " + std::to_string(record.limitMs) + "ms -> " + target);
}

bool AutosaveCommand(CommandContext& ctx) {
  AddAutosaveHistory(ctx.engine, "autosave コマンド");
  return ctx.Reply(true, "autosave");
}

bool SceneTitleCommand(CommandContext& ctx) {
  std::string title;
  for (std::size_t i = 0; i < ctx.ArgCount(); ++i) title += (i == 0 ? "" : " ") + ctx.Arg(i);
  if (SystemScriptEngine* sys = SystemScriptEngine::Instance()) sys->SetVarString("scene.title", title);
  ctx.engine.pendingSceneTitle = "scenetitle";
  return ctx.Reply(true, "scenetitle: " + title);
}

// jumpstop / scenestop: a point to go back to, and the end of a scene skip.
bool JumpStopCommand(CommandContext& ctx) {
  PushSceneBackPoint(ctx.engine, ctx.engine.currentIndex, true);
  if (IsSceneFastForward()) {
    SetSceneSkip(false);
    DebugLog("[シナリオ] jumpstop: シーン早送り停止\n");
  }
  return ctx.Reply(true, "jumpstop");
}

constexpr std::array<ScenarioCommandEntry, 12> kChoiceCommands = {{
    // args: text: text, label: text, and more pairs; answer: "select -> <text> (*<label>)", or "select cancelled";
    //   does: shows the choices (text, then the label it jumps to) and jumps to the label of the one the player picks
    {"select", &SelectCommand},
    // args: text: text, label: text, and more pairs; answer: "select -> <text> (*<label>)", or "select cancelled";
    //   does: as select
    {"choice", &SelectCommand},
    // args: text: text, label: text, and more pairs; answer: "select_view -> <text> (*<label>)", or "select_view
    //   cancelled"; does: as select, with the scene behind the choices darkened while they are shown
    {"select_view", &SelectCommand},
    // args: text: text, label: text, enabled: int = 1, x: int = -1, y: int = -1; answer: "select_add: <text> ->
    //   *<label>"; does: adds a choice to the list that select_show shows; x and y -1 place it by the layout
    {"select_add", &SelectAddCommand},
    // args: none; answer: "select_show -> *<label>", or "select_show cancelled"; does: shows the choices select_add
    //   listed and jumps to the label of the one picked
    {"select_show", &SelectShowCommand},
    // args: none; answer: "select_clear ok"; does: empties the list of choices of select_add
    {"select_clear", &SelectClearCommand},
    // args: key=value words (cols, colgap, rowgap, width, minw, x, y); answer: "select_layout cols=<cols>"; does: how
    //   the next choices are laid out: columns, gaps, width, least width and position
    {"select_layout", &SelectLayoutCommand},
    // args: ms: int, then an entry number (from 1) or a *label; answer: "select_timeout <ms>ms -> <choice>", or
    //   "select_timeout off"; does: gives the next choice a time limit: when it runs out, the entry or label given is
    //   taken
    {"select_timeout", &SelectTimeoutCommand},
    // args: none; answer: "autosave"; does: writes an automatic save now, into the auto-save history
    {"autosave", &AutosaveCommand},
    // args: title: text; answer: "scenetitle: <title>"; does: the title of the scene, kept in the variable scene.title
    //   and given to the next automatic save
    {"scenetitle", &SceneTitleCommand},
    // args: none; answer: "jumpstop"; does: marks a point that the scene-back of the backlog returns to, and ends a
    //   scene skip running
    {"jumpstop", &JumpStopCommand},
    // args: none; answer: "jumpstop"; does: as jumpstop
    {"scenestop", &JumpStopCommand},
}};

}  // namespace

bool ParseChoiceAnchor(const std::string& word, int* anchor) {
  if (word.empty() || word == "center" || word == "default") *anchor = 0;
  else if (word == "bottom") *anchor = 1;
  else if (word == "msgcenter") *anchor = 2;
  else if (word == "top") *anchor = 3;
  else return false;
  return true;
}

std::string SelectLayoutAnchorName(const ChoiceAnchor& anchor) {
  switch (anchor.anchor) {
    case 1: return "bottom";
    case 2: return "msgcenter";
    case 3: return "top";
    default: return "center";
  }
}

std::int64_t EffectiveChoiceTimeLimit(std::int64_t limit_ms) {
  const std::int64_t ms = std::clamp<std::int64_t>(limit_ms, 0, std::numeric_limits<int>::max());
  return GetChoiceTimeLimit().Apply(static_cast<int>(ms));
}

void StandShiftForChoice(bool down, bool immediate) {
  ChoiceSettings& s = GetChoiceSettings();
  const std::int32_t target = down ? 1000 : 0;
  if (s.standShiftProgress == target) return;
  const bool at_once = immediate || s.standShiftDy == 0 || s.standShiftMs <= 0 || GetSkipMode() ||
                       IsSceneFastForward() || IsQuitRequested();
  if (!at_once) {
    const std::int32_t start = s.standShiftProgress;
    const std::int32_t steps = std::max(1, s.standShiftMs / 16);
    const std::int32_t step_ms = std::max(1, s.standShiftMs / steps);
    for (std::int32_t i = 1; i < steps && !IsQuitRequested(); ++i) {
      s.standShiftProgress = Clamp(start + (target - start) * i / steps, 0, 1000);
      RebuildSystemUiSprites();
      ScenarioWaitMs(step_ms);
    }
  }
  s.standShiftProgress = target;
  if (s.standShiftDy != 0) {
    RebuildSystemUiSprites();
    DebugLog(std::string("[シナリオ] 選択肢の間の立ち絵: ") + (down ? "下げた " : "戻した ") +
             std::to_string(s.standShiftDy) + "px" + (immediate ? "（すぐ）" : "") + "\n");
  }
}

void AddAutosaveHistory(ScenarioScriptEngine& engine, const std::string& reason) {
  if (engine.scriptPath.empty() || !UserConfig::Instance().autoSave) return;
  if (engine.autosaveCommandCount != 0 &&
      (engine.commandCount == engine.autosaveCommandCount || engine.commandCount == engine.autosaveCommandCount + 1)) {
    return;
  }
  engine.autosaveCommandCount = engine.commandCount;
  engine.autosaveScript = engine.scriptPath;
  engine.autosaveIndex = static_cast<std::int64_t>(engine.currentIndex);
  ScenarioUi().saveSeries("autosave", engine.scriptPath, engine.currentLabel, engine.variables, engine.currentIndex);
  DebugLog("[オートセーブ] 履歴へ追加: " + reason + "\n");
}

void PushSceneBackPoint(ScenarioScriptEngine& engine, std::size_t index, bool with_visual_state) {
  SceneCheckpoint point;
  point.scriptPath = engine.scriptPath;
  point.label = engine.currentLabel;
  point.variables.insert(engine.variables.begin(), engine.variables.end());
  point.index = index;
  if (with_visual_state) point.visual = VisualState::Serialize();
  point.returnStack.assign(engine.returnStack.begin(), engine.returnStack.end());
  SceneCheckpoints::Record(point);
}

std::span<const ScenarioCommandEntry> ChoiceCommands() { return kChoiceCommands; }

}  // namespace torvex
