// Message window commands: clearing, window fades, NVL pages, text speed,
// the window title, the scene-fast-forward stop and the menu-bar flag; and
// what the window shows around the text: speaker name, face, player names,
// achievements and tips.
#include <algorithm>
#include <array>

#include "runtime/api/host/text_input.h"
#include "runtime/api/host/window_settings.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/genres/game_state_tags.h"
#include "runtime/render/render_target_flag.h"
#include "runtime/save/visual_state_services.h"
#include "runtime/scenario/choice_commands.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/scenario/service_calls.h"
#include "runtime/screens/achievements.h"
#include "runtime/screens/tips_glossary.h"
#include "runtime/core/debug_log.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_extras.h"
#include "runtime/text/player_name.h"
#include "runtime/text/message_window_fade.h"
#include "runtime/text/message_window_services.h"
#include "runtime/text/nvl_page.h"
#include "runtime/text/vertical_writing.h"

namespace torvex {
namespace {

constexpr int kTextSpeedSlot = 0;

bool MsgClearCommand(CommandContext& ctx) {
  if (IsNvlMode()) {
    SERVICE(NvlNewPage);
  } else {
    SERVICE(ClearMessageWindow);
  }
  return ctx.Ok();
}

bool IsNoWaitOption(std::string_view word) { return word == "nowait" || word == "async" || word == "wait=0"; }

// msgshow / msghide [ms] [nowait]: the last number wins.
bool MsgFadeCommand(CommandContext& ctx) {
  const bool show = ctx.name == "msgshow";
  bool no_wait = false;
  int duration = 0;
  for (std::size_t i = 0; i < ctx.ArgCount(); ++i) {
    if (IsNoWaitOption(ctx.LowerArg(i))) {
      no_wait = true;
    } else {
      duration = ctx.Int(i, 0);
    }
  }
  duration = std::clamp(duration, 0, 60000);
  SERVICE(FadeMessageWindow, show, static_cast<double>(duration));
  if (duration > 0 && !no_wait && IsMessageWindowFading()) {
    SERVICE(ScenarioWaitMs, duration);
    SERVICE(FinishMessageWindowFade);
  }
  std::string text = ctx.name + " ok";
  if (duration > 0) text += " " + std::to_string(duration) + "ms";
  return ctx.Reply(true, text);
}

bool NvlOnCommand(CommandContext& ctx) {
  SERVICE(NvlSetEnabled, true);
  return ctx.Ok();
}

bool NvlOffCommand(CommandContext& ctx) {
  SERVICE(NvlSetEnabled, false);
  return ctx.Ok();
}

bool NvlClearCommand(CommandContext& ctx) {
  SERVICE(NvlNewPage);
  return ctx.Ok();
}

bool NvlVerticalCommand(CommandContext& ctx) {
  bool on = GetVerticalWriting().on;
  if (ctx.ArgCount() > 0) {
    const std::string word = ctx.LowerArg(0);
    on = word == "on" || word == "1" || word == "true" || word == "yes";
  }
  SERVICE(SetVerticalWritingOn, on);
  return ctx.Reply(true, GetVerticalWriting().on ? "nvl_vertical on" : "nvl_vertical off");
}

bool TextSpeedCommand(CommandContext& ctx) {
  if (IsDefaultWord(ctx.Arg(0))) {
    const int speed = ScenarioSavedSettings::GetSavedSetting(kTextSpeedSlot, GetTextSpeed());
    SERVICE(SetTextSpeed, speed);
    return ctx.Reply(true, "textspeed default: " + std::to_string(speed));
  }
  ScenarioSavedSettings::SaveSettingOnce(kTextSpeedSlot, GetTextSpeed());
  SERVICE(SetTextSpeed, ctx.Int(0, 0));
  return ctx.Ok();
}

std::string JoinArgs(const CommandContext& ctx, std::size_t from, bool skip_empty) {
  std::string text;
  for (std::size_t i = from; i < ctx.ArgCount(); ++i) {
    if (skip_empty && ctx.Arg(i).empty()) continue;
    if (!text.empty() || (!skip_empty && i > from)) text += ' ';
    text += ctx.Arg(i);
  }
  return text;
}

bool TitleCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "title requires 1 argument");
  SERVICE(SetWindowTitle, JoinArgs(ctx, 0, false));
  return ctx.OkFailed(true);
}

bool JumpStopCommand(CommandContext& ctx) {
  PushSceneBackPoint(ctx.engine, ctx.engine.currentIndex, true);
  if (IsSceneFastForward()) {
    SERVICE(SetSceneSkip, false);
    DebugLog("[シナリオ] jumpstop: シーン早送り停止\n");
  }
  return ctx.Reply(true, "jumpstop");
}

bool MenuBarCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "menubar requires on/off");
  const std::string word = ctx.LowerArg(0);
  if (word == "on" || word == "1" || word == "true") {
    SERVICE(SetRenderTargetActive, true);
    return ctx.Reply(true, "menubar on");
  }
  if (word == "off" || word == "0" || word == "false") {
    SERVICE(SetRenderTargetActive, false);
    return ctx.Reply(true, "menubar off");
  }
  return ctx.Reply(false, "menubar: unknown arg '" + word + "' (use on/off)");
}

// ---- Name, face, player names, achievements, tips ----

std::string ExpandNameText(const std::string& text) {
  const std::string states = text.find("<gs=") != std::string::npos ? ExpandGameStateTags(text, true) : text;
  return ExpandPlayerNameTags(states);
}

bool NameCommand(CommandContext& ctx) {
  const std::string name = ctx.ArgCount() == 0 ? std::string() : ExpandNameText(JoinArgs(ctx, 0, true));
  if (name.empty()) {
    SERVICE(ClearNameBoxText);
  } else {
    SERVICE(SetNameBoxText, name);
  }
  return ctx.Ok();
}

bool FaceCommand(CommandContext& ctx) {
  const std::string spec = ctx.name == "face" ? ctx.Arg(0) : std::string();
  if (spec.empty()) {
    SERVICE(HideMessageFace);
    return ctx.Reply(true, "face hidden");
  }
  SERVICE(ShowMessageFace, spec);
  return ctx.Reply(true, "face: " + GetMessageFaceName());
}

bool FaceLinkCommand(CommandContext& ctx) {
  const std::string word = ctx.ArgCount() == 0 ? std::string("on") : ctx.LowerArg(0);
  bool on = true;
  if (word == "default") {
    on = GetMessageFaceLinkDefault();
  } else if (word == "off" || word == "0" || word == "false") {
    on = false;
  }
  SERVICE(SetMessageFaceLink, on);
  return ctx.Reply(true, GetMessageFaceLink() ? "face_link on" : "face_link off");
}

bool AchieveCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "achieve requires 1 argument (id)");
  std::string list;
  for (std::size_t i = 0; i < ctx.ArgCount(); ++i) {
    const std::string& id = ctx.Arg(i);
    if (id.empty()) continue;
    const bool fresh = SERVICE(UnlockAchievement, id);
    if (!list.empty()) list += ", ";
    list += id;
    if (fresh) list += "(new)";
  }
  return ctx.Reply(true, "achieve " + list);
}

bool PlayerNameKeyOk(CommandContext& ctx) {
  if (IsPlayerNameKey(ctx.Arg(0))) return true;
  return ctx.Reply(false, ctx.name + " requires a key (letters, digits and _ ; up to 32)");
}

bool NameSetCommand(CommandContext& ctx) {
  if (!PlayerNameKeyOk(ctx)) return false;
  const std::string& key = ctx.Arg(0);
  SERVICE(PlayerName::Set, key, JoinArgs(ctx, 1, true));
  return ctx.Reply(true, "name_set " + key + " = " + PlayerName::Get(key));
}

bool NameInputCommand(CommandContext& ctx) {
  if (!PlayerNameKeyOk(ctx)) return false;
  const std::string& key = ctx.Arg(0);
  const PlayerName& panel = GetPlayerName();
  const int max_chars = std::clamp(ctx.Int(2, panel.maxLength), 1, 64);
  if (!ctx.Arg(1).empty()) SERVICE(PlayerName::SetDefault, key, ctx.Arg(1));
  const std::string initial = CleanPlayerName(PlayerName::Get(key), max_chars);
  std::string value = CleanPlayerName(SERVICE(ShowTextInput, panel.panelImage, panel.panelX, panel.panelY,
                                              panel.panelWidth, panel.panelHeight, initial, max_chars),
                                      max_chars);
  if (value.empty()) value = initial;
  SERVICE(PlayerName::Set, key, value);
  DebugLog("[名前] " + key + " = \"" + value + "\"\n");
  return ctx.Reply(true, "name_input " + key + " = " + value);
}

bool TipsCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "tips requires 1 argument (id)");
  std::string list;
  for (std::size_t i = 0; i < ctx.ArgCount(); ++i) {
    const std::string& id = ctx.Arg(i);
    if (id.empty()) continue;
    // The data script runs before the check, so a word it defines is not
    // reported as unregistered on the first use.
    GetTipsData().EnsureLoaded();
    if (GetTipsData().FindIndex(id) < 0) DebugLog("[TIPS] 登録されていない言葉: " + id + "\n");
    SERVICE(UnlockTip, id);
    if (!list.empty()) list += ' ';
    list += id;
  }
  SERVICE(FlushPersistentState);
  return ctx.Reply(true, "tips: " + list);
}

constexpr std::array<ScenarioCommandEntry, 20> kWindowCommands = {{
    // args: none; answer: "msgclear ok"; does: clears the message window's text (in NVL mode: starts a new page)
    {"msgclear", &MsgClearCommand},
    // args: ms: int = 0, "nowait"; answer: "msgshow ok", or "msgshow ok <ms>ms"; does: fades the message window in over
    //   ms (at most 60000) and waits for it unless "nowait" is given
    {"msgshow", &MsgFadeCommand},
    // args: ms: int = 0, "nowait"; answer: "msghide ok", or "msghide ok <ms>ms"; does: fades the message window out
    //   over ms (at most 60000) and waits for it unless "nowait" is given
    {"msghide", &MsgFadeCommand},
    // args: none; answer: "nvl_on ok"; does: writes the following text over the whole screen, page by page (NVL mode)
    {"nvl_on", &NvlOnCommand},
    // args: none; answer: "nvl_off ok"; does: goes back to the message window (ADV mode)
    {"nvl_off", &NvlOffCommand},
    // args: none; answer: "nvl_clear ok"; does: clears the NVL page
    {"nvl_clear", &NvlClearCommand},
    // args: switch: text = none; answer: "nvl_vertical on", or "nvl_vertical off"; does: writes the NVL page from top
    //   to bottom ("on", "1", "true", "yes") or across; no argument keeps it as it is
    {"nvl_vertical", &NvlVerticalCommand},
    // args: ms: int = 0, or "default"; answer: "textspeed ok", or "textspeed default: <ms>"; does: milliseconds per
    //   character for the text's typing; "default" goes back to the speed before the scenario first changed it
    {"textspeed", &TextSpeedCommand},
    // args: title: text; answer: "title ok", else "title failed"; does: sets the window's title to the words
    {"title", &TitleCommand},
    // args: none; answer: "jumpstop"; does: as in Choice: marks a scene-back point and ends a scene skip
    {"jumpstop", &JumpStopCommand},
    // args: none; answer: "jumpstop"; does: as jumpstop
    {"scenestop", &JumpStopCommand},
    // args: switch: text; answer: "menubar on", or "menubar off"; does: shows ("on", "1", "true") or hides ("off", "0",
    //   "false") the window's menu bar
    {"menubar", &MenuBarCommand},
    // args: name: text = none; answer: "name ok"; does: as in Message: the speaker's name shown with the next lines
    {"name", &NameCommand},
    // args: face: text = none; answer: "face: <face>", or "face hidden"; does: shows the face picture beside the
    //   message text; no face hides it
    {"face", &FaceCommand},
    // args: none; answer: "face hidden"; does: hides the face picture beside the message text
    {"face_hide", &FaceCommand},
    // args: switch: text = "on"; answer: "face_link on", or "face_link off"; does: whether the face picture follows the
    //   speaking character's picture; "off", "0" and "false" turn it off
    {"face_link", &FaceLinkCommand},
    // args: ids: text, one or more; answer: "achieve <ids>"; does: unlocks the achievements (new ones are marked
    //   "(new)" in the answer)
    {"achieve", &AchieveCommand},
    // args: key: text, value: text; answer: "name_set <key> = <value>"; does: sets the name kept under the key
    {"name_set", &NameSetCommand},
    // args: key: text, default: text = none, maxLength: int = none; answer: "name_input <key> = <value>"; does: asks
    //   the player to type a name, kept under the key (written in text as the key's name)
    {"name_input", &NameInputCommand},
    // args: ids: text, one or more; answer: "tips: <ids>"; does: unlocks the tips (glossary words) of the ids
    {"tips", &TipsCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> WindowCommands() { return kWindowCommands; }

}  // namespace torvex
