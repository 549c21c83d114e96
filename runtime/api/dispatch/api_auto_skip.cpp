// The AutoSkip object: auto and skip modes, their delays and the auto
// speed-up. Every method answers true.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/scenario_host_services.h"

namespace torvex {
namespace {

/// The argument as a truth value: `absent` when missing, `unreadable` when
/// it is not one.
bool BoolArg(const ApiCall& c, bool absent, bool unreadable) { return c.Has(0) ? c.Bool(0, unreadable) : absent; }

bool SetAutoModeMethod(ApiCall& c) {
  const bool on = BoolArg(c, true, false);
  SetAutoMode(on);
  return c.Ok(on ? "automode on" : "automode off");
}
bool GetAutoModeMethod(ApiCall& c) { return c.Ok(OneZero(GetAutoMode())); }

bool SetAutoDelayMethod(ApiCall& c) {
  SetAutoDelay(c.Int(0, 3000));
  return c.Ok("AutoSkip.setAutoDelay ok");
}
bool GetAutoDelayMethod(ApiCall& c) { return c.Ok(std::to_string(GetAutoDelay())); }

bool SetAutoWaitVoiceMethod(ApiCall& c) {
  SetAutoWaitVoice(BoolArg(c, true, true));
  return c.Ok("AutoSkip.setAutoWaitVoice ok");
}

bool SetSkipModeMethod(ApiCall& c) {
  const bool on = BoolArg(c, true, false);
  SetSkipMode(on);
  return c.Ok(on ? "skipmode on" : "skipmode off");
}
bool GetSkipModeMethod(ApiCall& c) { return c.Ok(OneZero(GetSkipMode())); }

bool SetSkipDelayMethod(ApiCall& c) {
  SetSkipDelay(c.Int(0, 50));
  return c.Ok("AutoSkip.setSkipDelay ok");
}

bool SetAutoTurboEnabledMethod(ApiCall& c) {
  const bool on = BoolArg(c, false, false);
  SetAutoTurboEnabled(on);
  return c.Ok(on ? "turbo on" : "turbo off");
}
bool GetAutoTurboEnabledMethod(ApiCall& c) { return c.Ok(OneZero(GetAutoTurboEnabled())); }

bool SetAutoMaxSpeedMethod(ApiCall& c) {
  SetAutoMaxSpeed(c.Int(0, 4));
  return c.Ok("AutoSkip.setAutoMaxSpeed ok");
}
bool GetAutoMaxSpeedMethod(ApiCall& c) { return c.Ok(std::to_string(GetAutoMaxSpeed())); }
bool GetAutoSpeedLevelMethod(ApiCall& c) { return c.Ok(std::to_string(GetAutoSpeedLevel())); }

constexpr ApiMethod kAutoSkip[] = {
    {"setAutoMode", &SetAutoModeMethod},
    {"getAutoMode", &GetAutoModeMethod},
    {"setAutoDelay", &SetAutoDelayMethod},
    {"getAutoDelay", &GetAutoDelayMethod},
    {"setAutoWaitVoice", &SetAutoWaitVoiceMethod},
    {"setSkipMode", &SetSkipModeMethod},
    {"getSkipMode", &GetSkipModeMethod},
    {"setSkipDelay", &SetSkipDelayMethod},
    {"setAutoTurboEnabled", &SetAutoTurboEnabledMethod},
    {"getAutoTurboEnabled", &GetAutoTurboEnabledMethod},
    {"setAutoMaxSpeed", &SetAutoMaxSpeedMethod},
    {"getAutoMaxSpeed", &GetAutoMaxSpeedMethod},
    {"getAutoSpeedLevel", &GetAutoSpeedLevelMethod},
};

}  // namespace

bool AutoSkipApiObject(ApiCall& c) { return RunMethodTable(kAutoSkip, c); }

}  // namespace torvex
