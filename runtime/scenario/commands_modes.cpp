// Mode, wait and system commands: text and pictures outside the message
// flow, timed and click waits, screen fades, auto and skip mode, system
// scripts run from the scenario, preloading and system-script variables.
#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include "runtime/api/host/splash_and_text.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/render/image/image_preload.h"
#include "runtime/scenario/scenario_private.h"
#include "runtime/scenario/resume_points.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/scenario/service_calls.h"
#include "runtime/screens/character_services.h"
#include "runtime/text/nvl_page.h"
#include "runtime/script/system_script_persist.h"
#include "runtime/script/system_script_wait.h"
#include "runtime/text/message_window_fade.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

constexpr int kAutoDelaySlot = 1;
constexpr int kHoldUntilNextFade = 86400000;
constexpr std::size_t kMaxPreloadNames = 32;

struct SavedSlot {
  bool saved = false;
  int value = 0;
};
std::array<SavedSlot, 2> g_saved_settings;

bool ShowTextCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "showtext requires at least 1 argument");
  const std::string text = ApplyTextFilters(ctx.Arg(0));
  SERVICE(ShowText, text, ctx.Int(1, 0), ctx.Int(2, 0));
  SERVICE(NvlPageState::ClearFlag);
  return ctx.Reply(true, "showtext: " + text);
}

bool ShowImageCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "showimage requires at least 1 argument");
  const std::string& file = ctx.Arg(0);
  // The picture covers the window; the position is not used by the service.
  if (AcceptAssetName("showimage", file)) SERVICE(Common::ShowImage, file);
  return ctx.Reply(true, "showimage: " + file);
}

bool WaitCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "wait requires 1 argument (ms)");
  const int ms = ctx.Int(0, 0);
  if (ms > 0) SERVICE(ScenarioWaitMs, ms);
  return ctx.Reply(true, "wait ok: " + std::to_string(ms) + "ms");
}

bool ClickCommand(CommandContext& ctx) {
  SERVICE(ScenarioClickWait);
  return ctx.Reply(true, "click ok");
}

bool FadeInCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "fadein requires 1 argument (ms)");
  const int ms = std::max(0, ctx.Int(0, 0));
  const bool ok = SERVICE(FadeToBlack, 0, 0, ms);
  if (ok && ms > 0) SERVICE(ScenarioWaitMs, ms);
  if (ok && ms == 0) SERVICE(ClearFade);
  return ctx.OkFailed(ok);
}

bool FadeOutCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "fadeout requires 1 argument (ms)");
  const int ms = std::max(0, ctx.Int(0, 0));
  const bool ok = SERVICE(FadeToBlack, ms, kHoldUntilNextFade, 0);
  if (ok && ms > 0) SERVICE(ScenarioWaitMs, ms);
  return ctx.OkFailed(ok);
}

bool FadeColorCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "fadecolor requires at least 2 arguments (type, ms)");
  const int ms = ctx.Int(1, 0);
  const int r = ctx.Int(2, 255);
  const int g = ctx.Int(3, 255);
  const int b = ctx.Int(4, 255);
  const bool out = ctx.Arg(0) == "out";
  const bool ok = out ? SERVICE(FadeToColor, ms, kHoldUntilNextFade, 0, r, g, b) : SERVICE(FadeToColor, 0, 0, ms, r, g, b);
  if (ok && ms > 0) SERVICE(ScenarioWaitMs, ms);
  if (ok && !out && ms == 0) SERVICE(HideCommonImage);
  return ctx.OkFailed(ok);
}

bool AutoModeCommand(CommandContext& ctx) {
  SERVICE(SetAutoMode, ctx.ArgCount() == 0 ? !GetAutoMode() : ctx.Switch(0, false));
  return ctx.Reply(true, GetAutoMode() ? "automode on" : "automode off");
}

bool SkipModeCommand(CommandContext& ctx) {
  SERVICE(SetSkipMode, ctx.ArgCount() == 0 ? !GetSkipMode() : ctx.Switch(0, false));
  return ctx.Reply(true, GetSkipMode() ? "skipmode on" : "skipmode off");
}

bool AutoDelayCommand(CommandContext& ctx) {
  if (ctx.ArgCount() > 0) {
    if (IsDefaultWord(ctx.Arg(0))) {
      SERVICE(SetAutoDelay, ScenarioSavedSettings::GetSavedSetting(kAutoDelaySlot, GetAutoDelay()));
    } else {
      ScenarioSavedSettings::SaveSettingOnce(kAutoDelaySlot, GetAutoDelay());
      SERVICE(SetAutoDelay, ctx.Int(0, 3000));
    }
  }
  return ctx.Ok();
}

bool SkipDelayCommand(CommandContext& ctx) {
  if (ctx.ArgCount() > 0) SERVICE(SetSkipDelay, std::max(0, ctx.Int(0, 50)));
  return ctx.Ok();
}

bool StaffRollCommand(CommandContext& ctx) {
  const std::string name = SystemScriptName(ctx.ArgCount() > 0 ? ctx.Arg(0) : std::string("StaffRoll"));
  return ctx.OkFailed(SERVICE(RunScriptFile, name.c_str()));
}

void RecordResumeAt(ScenarioScriptEngine& engine, std::size_t index) {
  const auto label = engine.currentLabel.empty() ? engine.labels.end() : engine.labels.find(engine.currentLabel);
  RecordResumePoint(engine.variables, engine.calls, index,
                    label == engine.labels.end() ? static_cast<std::size_t>(-1) : label->second);
}

bool SysScriptCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "sysscript requires 1 argument (name)");
  ScenarioScriptEngine& engine = ctx.engine;
  const std::string name = SystemScriptName(ctx.Arg(0));
  const std::size_t index = engine.currentIndex;
  const std::string script = engine.scriptPath;
  // In a 2D game a save taken while the script runs resumes after this line.
  const bool moved = Game2DHost::Instance().IsActive() && index + 1 < engine.calls.size();
  if (moved) {
    engine.currentIndex = index + 1;
    RecordResumeAt(engine, engine.currentIndex);
  }
  bool ok = false;
  {
    // A screen's set-up goes over frames under what shows until the screen does.
    const SetUpFrames set_up;
    ok = SERVICE(RunScriptFile, name.c_str());
  }
  if (moved && engine.currentIndex == index + 1 && engine.scriptPath == script) {
    engine.currentIndex = index;
    RecordResumeAt(engine, index);
  }
  return ctx.Reply(ok, (ok ? "sysscript ok: " : "sysscript failed: ") + name);
}

bool ModePreloadCommand(CommandContext& ctx) {
  std::vector<std::string> names;
  for (const ScriptArg& arg : ctx.call.args) {
    if (names.size() == kMaxPreloadNames) break;
    if (!arg.text.empty() && AcceptAssetName("preload", arg.text)) names.push_back(arg.text);
  }
  const int queued = SERVICE(Preload::Images, names);
  return ctx.Reply(true, "preload " + std::to_string(queued));
}

bool IsValidSysVarName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name.rfind("config.", 0) == 0) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A base-10 integer with an optional sign, clamped to 32 bits.
bool ReadClampedInt(const std::string& text, int* value) {
  std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    if (v <= INT_MAX) v = v * 10 + (text[i] - '0');
  }
  if (text[0] == '-') v = -v;
  *value = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
  return true;
}

bool SysVarCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "sysvar requires name [value]");
  const std::string& name = ctx.Arg(0);
  if (!IsValidSysVarName(name)) {
    return ctx.Reply(false, "sysvar: name must be [A-Za-z0-9._-]{1,64} and not config.*: " + name);
  }
  int value = 1;
  if (ctx.ArgCount() >= 2 && !ReadClampedInt(ctx.Arg(1), &value)) {
    return ctx.Reply(false, "sysvar: value must be an integer: " + ctx.Arg(1));
  }
  SERVICE(SetScriptVarInt, name.c_str(), value);
  return ctx.Reply(true, "sysvar " + name + "=" + std::to_string(value));
}

constexpr std::array<ScenarioCommandEntry, 15> kModeCommands = {{
    // args: text: text, x: int = 0, y: int = 0; answer: "showtext: <text>"; does: writes the text into the message
    //   window while System.messageWindow.bindShowText is on (as while a scenario plays): at 0, 0 always, showing the
    //   window; at any other x, y while the window is visible and y lies in the range of
    //   System.messageWindow.setCaptureRange (any y before one is set). Otherwise the text is drawn nowhere, at x, y
    //   neither, and the answer is the same; debug mode says so and why
    {"showtext", &ShowTextCommand},
    // args: file: text, x: int = 0, y: int = 0; answer: "showimage: <file>"; does: shows the picture over the screen at
    //   x, y
    {"showimage", &ShowImageCommand},
    // args: ms: int = 0; answer: "wait ok: <ms>ms"; does: waits the milliseconds
    {"wait", &WaitCommand},
    // args: none; answer: "click ok"; does: waits for a click (or key) of the player
    {"click", &ClickCommand},
    // args: ms: int = 0; answer: "fadein ok", else "fadein failed"; does: fades the screen in from black over ms and
    //   waits for it
    {"fadein", &FadeInCommand},
    // args: ms: int = 0; answer: "fadeout ok", else "fadeout failed"; does: fades the screen out to black over ms,
    //   waits for it, and holds the black until the next fade
    {"fadeout", &FadeOutCommand},
    // args: type: text, ms: int = 0, r: int = 255, g: int = 255, b: int = 255; answer: "fadecolor ok", else "fadecolor
    //   failed"; does: "out" fades the screen to the colour over ms and holds it; any other type fades back from it;
    //   waits for the fade
    {"fadecolor", &FadeColorCommand},
    // args: switch: bool = none; answer: "automode on", or "automode off"; does: turns auto mode on or off; no argument
    //   toggles it
    {"automode", &AutoModeCommand},
    // args: switch: bool = none; answer: "skipmode on", or "skipmode off"; does: turns skip mode on or off; no argument
    //   toggles it
    {"skipmode", &SkipModeCommand},
    // args: ms: int = 3000, or "default"; answer: "auto_delay ok"; does: how long auto mode waits after a line before
    //   it goes on
    {"auto_delay", &AutoDelayCommand},
    // args: ms: int = 50; answer: "skip_delay ok"; does: how long skip mode waits on each line
    {"skip_delay", &SkipDelayCommand},
    // args: script: text = "StaffRoll"; answer: "staffroll ok", else "staffroll failed"; does: runs the staff-roll
    //   system script
    {"staffroll", &StaffRollCommand},
    // args: name: text; answer: "sysscript ok: <name>", else "sysscript failed: <name>"; does: runs the named system
    //   script, then goes on with the scenario
    {"sysscript", &SysScriptCommand},
    // args: files: text, one or more; answer: "preload <n>"; does: reads the pictures ahead of their first use; n is
    //   how many were queued
    {"preload", &ModePreloadCommand},
    // args: name: text, value: int = 1; answer: "sysvar <name>=<value>"; does: sets a system script variable (a name of
    //   letters, digits, "." "_" "-", up to 64, not config.*)
    {"sysvar", &SysVarCommand},
}};

}  // namespace

std::string SystemScriptName(const std::string& name) {
  return name.find_first_of("/\\") == std::string::npos ? "system/" + name : name;
}

void ScenarioSavedSettings::SaveSettingOnce(int slot, int value) {
  SavedSlot& s = g_saved_settings.at(static_cast<std::size_t>(slot));
  if (s.saved) return;
  s.saved = true;
  s.value = value;
}

bool ScenarioSavedSettings::TryGetSavedSetting(int slot, int* value) {
  const SavedSlot& s = g_saved_settings.at(static_cast<std::size_t>(slot));
  if (s.saved) *value = s.value;
  return s.saved;
}

int ScenarioSavedSettings::GetSavedSetting(int slot, int d) {
  int value = d;
  TryGetSavedSetting(slot, &value);
  return value;
}

void ScenarioSavedSettings::ResetForTesting() { g_saved_settings = {}; }

std::span<const ScenarioCommandEntry> ModeCommands() { return kModeCommands; }

}  // namespace torvex
