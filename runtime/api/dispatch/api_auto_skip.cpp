// The AutoSkip object: auto mode, skip mode, their delays and the auto
// speed-up. No method checks its argument count.
#include <algorithm>
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/auto_skip.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/scenario/saved_settings.h"

namespace torvex {
namespace {

AutoSkipState& S() { return GetAutoSkipState(); }

// An absent argument takes `absent`, an unreadable one `unreadable`.
bool Switch(const ApiCall& c, bool absent, bool unreadable) { return c.Has(0) ? c.Bool(0, unreadable) : absent; }

bool SetAutoModeRow(ApiCall& c) {
  const bool on = Switch(c, true, false);
  SetAutoMode(on);
  return c.Ok(on ? "automode on" : "automode off");
}
bool GetAutoModeRow(ApiCall& c) { return c.Ok(OneZero(GetAutoMode())); }

bool SetAutoDelay(ApiCall& c) {
  const int ms = c.Int(0, 3000);
  S().autoDelayMs = std::max(0, ms);
  ScenarioDefaults::Set(1, ms);
  return c.Ok("AutoSkip.setAutoDelay ok");
}
bool GetAutoDelayRow(ApiCall& c) { return c.Ok(std::to_string(GetAutoDelay())); }

bool SetAutoWaitVoice(ApiCall& c) {
  torvex::SetAutoWaitVoice(Switch(c, true, true));
  return c.Ok("AutoSkip.setAutoWaitVoice ok");
}

bool SetSkipModeRow(ApiCall& c) {
  const bool on = Switch(c, true, false);
  SetSkipMode(on);
  return c.Ok(on ? "skipmode on" : "skipmode off");
}
bool GetSkipModeRow(ApiCall& c) { return c.Ok(OneZero(GetSkipMode())); }

bool SetSkipDelay(ApiCall& c) {
  S().skipDelayMs = std::max(0, c.Int(0, 50));
  return c.Ok("AutoSkip.setSkipDelay ok");
}

bool SetAutoTurboEnabled(ApiCall& c) {
  const bool on = Switch(c, false, false);
  S().autoTurboEnabled = on;
  return c.Ok(on ? "turbo on" : "turbo off");
}
bool GetAutoTurboEnabled(ApiCall& c) { return c.Ok(OneZero(S().autoTurboEnabled)); }

bool SetAutoMaxSpeed(ApiCall& c) {
  S().autoMaxSpeed = std::max(2, c.Int(0, 4));
  return c.Ok("AutoSkip.setAutoMaxSpeed ok");
}
bool GetAutoMaxSpeed(ApiCall& c) { return c.Ok(std::to_string(S().autoMaxSpeed)); }
bool GetAutoSpeedLevel(ApiCall& c) { return c.Ok(std::to_string(S().autoSpeedLevel)); }

constexpr ApiMethod kAutoSkip[] = {
    // args: on: bool = true; answer: "automode on", or "automode off"; does: turns auto mode on or off (off also brings
    //   the auto speed back to its first step)
    {"setAutoMode", &SetAutoModeRow},
    // args: none; answer: "1" or "0"; does: whether auto mode is on
    {"getAutoMode", &GetAutoModeRow},
    // args: ms: int = 3000; answer: "AutoSkip.setAutoDelay ok"; does: how long auto mode waits after a line before it
    //   goes on
    {"setAutoDelay", &SetAutoDelay},
    // args: none; answer: "<ms>"; does: how long auto mode waits after a line, at its present speed
    {"getAutoDelay", &GetAutoDelayRow},
    // args: on: bool = true; answer: "AutoSkip.setAutoWaitVoice ok"; does: whether auto mode waits for the voice to end
    //   (the player's setting config.waitVoiceOnAuto)
    {"setAutoWaitVoice", &SetAutoWaitVoice},
    // args: on: bool = true; answer: "skipmode on", or "skipmode off"; does: turns skip mode on or off
    {"setSkipMode", &SetSkipModeRow},
    // args: none; answer: "1" or "0"; does: whether skip mode is on
    {"getSkipMode", &GetSkipModeRow},
    // args: ms: int = 50; answer: "AutoSkip.setSkipDelay ok"; does: how long skip mode waits on each line
    {"setSkipDelay", &SetSkipDelay},
    // args: on: bool = false; answer: "turbo on", or "turbo off"; does: whether the auto key pressed again speeds auto
    //   mode up in steps
    {"setAutoTurboEnabled", &SetAutoTurboEnabled},
    // args: none; answer: "1" or "0"; does: whether auto mode can be sped up in steps
    {"getAutoTurboEnabled", &GetAutoTurboEnabled},
    // args: n: int = 4; answer: "AutoSkip.setAutoMaxSpeed ok"; does: how many speed steps auto mode has (at least 2)
    {"setAutoMaxSpeed", &SetAutoMaxSpeed},
    // args: none; answer: "<n>"; does: how many speed steps auto mode has
    {"getAutoMaxSpeed", &GetAutoMaxSpeed},
    // args: none; answer: "<n>"; does: the speed step auto mode is at
    {"getAutoSpeedLevel", &GetAutoSpeedLevel},
};

}  // namespace

bool AutoSkipApiObject(ApiCall& c) { return RunMethodTable(kAutoSkip, c); }

}  // namespace torvex
