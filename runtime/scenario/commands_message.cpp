// The message command: one line of story text from filter to backlog, read
// decision, system buttons, display, quick resume and auto-save history,
// click wait and read mark. The fallback for a stray line of story text
// takes the same road.
#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/text_emotes.h"
#include "runtime/genres/game_state_tags.h"
#include "runtime/save/visual_state_services.h"
#include "runtime/scenario/choice_commands.h"
#include "runtime/scenario/read_marks.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_ui.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/screens/character_services.h"
#include "runtime/text/nvl_page.h"
#include "runtime/script/scenario_digest.h"
#include "runtime/core/debug_log.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_services.h"

namespace torvex {

bool voicePlayedForLine = false;

namespace {

std::uint32_t g_message_counter = 0;

bool IsSkipping() { return IsSceneFastForward() || GetSkipMode(); }

// Takes the emote tags out of the text and starts each when the typewriter
// reaches its place: the pauses before it plus the characters at the speed.
void ScheduleTextEmotes(std::string* text) {
  std::vector<emote::TextEmote> emotes;
  *text = emote::ExtractEmoteTags(*text, &emotes);
  const int speed = std::max(0, GetTextSpeed());
  for (const emote::TextEmote& tag : emotes) {
    std::vector<std::pair<std::string, int>> pauses;
    const std::string plain = ExtractWaitTags(tag.before, &pauses);
    long long delay = 0;
    for (const auto& pause : pauses) delay += pause.second;
    for (unsigned char c : plain) {
      if (c < 0x80 || c >= 0xC0) delay += speed;
    }
    ScenarioUi().runEmoteTextTag(tag.items, static_cast<int>(std::min(delay, 60000LL)));
  }
}

std::unordered_map<std::string, int> PlainVars(const ScenarioVarMap& vars) {
  return std::unordered_map<std::string, int>(vars.begin(), vars.end());
}

void UpdateBacklogAfterAdvance() {
  std::string title;
  std::string style;
  if (SystemScriptEngine* sys = SystemScriptEngine::Instance()) {
    title = sys->GetVarString("scene.title");
    style = sys->GetVarString("bl.confirmStyle");
  }
  Backlog::SetDetailStyle(style == "detail");
  // The click wait starts the thumbnail once the line has been shown whole.
  Backlog::AfterLineShown(title, false);
  ++clickWaitGeneration;
}

// `raw` identifies the line for the read marks; `display` is shown. A
// `stray` line is story text that the parser took for an unknown command: it
// shows as a line without the message command's log lines, leaves a playing
// voice and the read state the Ctrl skip goes by to the last message, and
// writes its resume point before the click wait also while skipping.
bool ShowMessageLine(CommandContext& ctx, const std::string& raw, std::string display, bool stray) {
  ScenarioScriptEngine& engine = ctx.engine;
  const ScenarioUiOps& ui = ScenarioUi();
  UserConfig& config = UserConfig::Instance();
  auto has_tag = [&display] {
    const std::size_t lt = display.find('<');
    return lt != std::string::npos && lt + 1 < display.size();
  };
  std::vector<std::pair<std::string, int>> marks;
  if (has_tag()) ScheduleTextEmotes(&display);
  if (has_tag()) display = ExtractWaitTags(display, &marks);
  const std::string speaker = GetSpeakerName();
  Backlog::Push(speaker, display, engine.scriptPath, engine.currentLabel, PlainVars(engine.variables),
               engine.currentIndex);
  if (!stray) {
    const std::string_view head = CutUtf8(display, 60);
    DebugLog("[メッセージ] 表示: \"" + std::string(head) + (head.size() < display.size() ? "..." : "") + "\"\n");
  }

  const bool read = IsLineRead(engine.scriptPath, engine.calls, engine.currentIndex, raw);
  if (!stray) {
    currentLineRead = read;
    messageShown = true;
  }
  const bool may_skip = read || config.skip;
  if (!stray && ++g_message_counter % 20 == 1) {
    char line[160];
    std::snprintf(line, sizeof line, "[既読] 既読=%d 未読もスキップ設定=%d -> スキップ=%d 送り=%d\n", read ? 1 : 0,
                  config.skip ? 1 : 0, may_skip ? 1 : 0, read ? 1 : 0);
    DiagLog::Write(line);
  }
  ui.setMessageButtonEnabled("skip", may_skip);
  ui.setMessageButtonEnabled("forward", read);
  ui.setMessageButtonEnabled("forward_last", read);
  const bool can_back = CanGoBackScene();
  ui.setMessageButtonEnabled("back", can_back);
  ui.setMessageButtonEnabled("back_first", can_back);
  if (!may_skip) {
    if (GetSkipMode()) {
      SetSkipMode(false);
      DebugLog("[メッセージ] 未読テキスト到達、スキップモード解除\n");
    }
    if (IsSceneFastForward()) {
      SetSceneSkip(false);
      DebugLog("[メッセージ] 未読テキスト到達、シーン早送り解除\n");
    }
  }
  const bool voice_played = voicePlayedForLine;
  voicePlayedForLine = false;
  if (config.voiceStopOnText && !voice_played && !stray) StopVoice();
  GetMessageFace().OnSpeaker(speaker);
  ReadingSettings::Instance().SetCurrentLineRead(read);
  std::size_t source_line = 0;
  if (engine.currentIndex < engine.calls.size()) {
    source_line = engine.calls[engine.currentIndex].line;
    if (source_line < engine.expandedLineMap.size()) source_line = engine.expandedLineMap[source_line];
  }
  SetMessageSource(engine.scriptPath, source_line);
  const bool shown = ui.showText(display);
  if (!marks.empty()) SetTextWaitMarks(marks);
  ReadingSettings::Instance().SetCurrentLineRead(false);
  ReadAloud(speaker, display, voice_played, IsCtrlSkipActive(GetSkipMode(), read));
  if (!stray) DebugLog(std::string("[メッセージ] ShowText 結果=") + (shown ? "成功" : "失敗") + "、クリック待ち\n");

  const bool timed = IsSkipping();
  const std::uint64_t t0 = timed ? NowMs() : 0;
  FlushPersistentState();
  const std::uint64_t t1 = timed ? NowMs() : 0;
  const bool autosave = !engine.scriptPath.empty() && config.autoSave;
  if (autosave && (stray || !IsSkipping())) {
    ui.saveQuickResume(engine.scriptPath, engine.currentLabel, engine.variables, engine.currentIndex);
  }
  const std::uint64_t t2 = timed ? NowMs() : 0;
  if (autosave && !engine.pendingSceneTitle.empty()) {
    const std::string reason = std::move(engine.pendingSceneTitle);
    engine.pendingSceneTitle.clear();
    AddAutosaveHistory(engine, reason);
  }
  const std::uint64_t t3 = timed ? NowMs() : 0;
  ui.clickWait();
  SetMessageSource({}, 0);
  UpdateBacklogAfterAdvance();
  if (timed) {
    if (autosave && !stray && !IsSkipping()) {
      ui.saveQuickResume(engine.scriptPath, engine.currentLabel, engine.variables, engine.currentIndex);
    }
    const std::uint64_t t4 = NowMs();
    char line[192];
    std::snprintf(line, sizeof line, "[送り内訳] 計%llums 旗=%llu 再開点=%llu 自動保存=%llu 待ち=%llu\n",
                  static_cast<unsigned long long>(t4 - t0), static_cast<unsigned long long>(t1 - t0),
                  static_cast<unsigned long long>(t2 - t1), static_cast<unsigned long long>(t3 - t2),
                  static_cast<unsigned long long>(t4 - t3));
    DiagLog::Write(line);
  }
  if (!read) MarkLineRead(engine.scriptPath, engine.calls, engine.currentIndex, raw);
  // A wait ended by a quit leaves the line current: the quit's resume point
  // shows it again, so the page it keeps must not hold it already.
  if (!IsQuitRequested()) NvlPageState::ClearFlag();
  // Skip mode that goes on past the line keeps its button lit, and pressed
  // to turn it off, through the waits before the next line (a choice too).
  ui.setMessageButtonEnabled("skip", GetSkipMode());
  ui.setMessageButtonEnabled("forward", false);
  ui.setMessageButtonEnabled("forward_last", false);
  if (!stray) DebugLog("[メッセージ] クリック受付、次へ\n");
  return ctx.Reply(true, "message: " + display);
}

bool MessageCommand(CommandContext& ctx) {
  if (ctx.ArgCount() == 0) return ctx.Reply(false, "message requires 1 argument");
  return ShowMessageLine(ctx, ctx.Arg(0), ApplyTextFilters(ctx.Arg(0)), false);
}

// name [text...]: the speaker of the following lines; no argument clears it.
bool NameCommand(CommandContext& ctx) {
  std::string name;
  for (std::size_t i = 0; i < ctx.ArgCount(); ++i) {
    const std::string part = ctx.Arg(i);
    if (part.empty()) continue;
    if (!name.empty()) name += ' ';
    name += part;
  }
  if (name.find("<gs=") != std::string::npos) name = ExpandGameStateTags(name, true);
  name = ExpandPlayerNameTags(name);
  if (name.empty()) {
    ClearSpeakerName();
  } else {
    SetSpeakerName(name);
  }
  return ctx.Reply(true, "name ok");
}

constexpr std::array<ScenarioCommandEntry, 2> kMessageCommands = {{
    // args: text: text; answer: what the line of text answers; does: shows the text in the message window and waits for
    //   the player to go on, as a line of bare text does
    {"message", &MessageCommand},
    // args: name: text = none; answer: "name ok"; does: the speaker's name shown with the next lines; no name clears it
    {"name", &NameCommand},
}};

}  // namespace

bool IsCtrlSkipActive(bool skip_mode, bool line_read) {
  return skip_mode || IsSceneFastForward() || IsCtrlSkipHeld(line_read);
}

std::string ExtractWaitTags(const std::string& text, std::vector<std::pair<std::string, int>>* marks) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<' && text.size() - i >= 6 && EqualsNoCase(std::string_view(text).substr(i, 6), "<wait=")) {
      std::size_t j = i + 6;
      std::size_t digits = 0;
      long long value = 0;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9' && digits < 9) {
        value = value * 10 + (text[j] - '0');
        ++j;
        ++digits;
      }
      if (digits >= 1 && digits <= 8 && j < text.size() && text[j] == '>' && value > 0) {
        marks->emplace_back(out, static_cast<int>(value));
        i = j + 1;
        continue;
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

bool ShowTextLine(CommandContext& ctx) {
  std::string text = ctx.call.method;
  for (const ScriptArg& arg : ctx.call.args) text += " " + arg.text;
  return ShowMessageLine(ctx, text, ApplyTextFilters(text), true);
}

std::span<const ScenarioCommandEntry> MessageCommands() { return kMessageCommands; }

}  // namespace torvex
