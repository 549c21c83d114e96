// The ConfigState object: the player's settings by their bare key.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/system_variables.h"
#include "runtime/core/config_state.h"
#include "runtime/core/user_config.h"
#include "runtime/script/engine_queries.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

bool Get(ApiCall& c) {
  if (c.Count() == 0) return c.Fail("ConfigState.get requires key");
  const std::string key = c.Text(0);
  return c.Ok("ConfigState.get: " + key + "=" + std::to_string(UserConfigValueByName(UserConfig::Instance(), key)));
}

bool ConfigSet(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("ConfigState.set requires key, value");
  const std::string key = c.Text(0);
  const std::int32_t value = c.Int(1, 0);
  EngineOf(c).intVars["config." + key] = value;
  UserConfig::Instance().SetFromVar("config." + key, value);
  return c.Ok("ConfigState.set: " + key + "=" + std::to_string(value));
}

bool Reset(ApiCall& c) {
  UserConfig& config = UserConfig::Instance();
  ResetUserSettings(&config);
  const int screen_mode = ScreenModeCode(GetConfigState().GetDisplayConfig().screen_mode);
  config.ExportToVars([&c](const std::string& name, std::int32_t value) { EngineOf(c).intVars[name] = value; },
                      GetConfigState().GetWindowConfig().top_most, screen_mode);
  ApiVariableStore& store = GetApiVariableStore(EngineOf(c));
  store.SetSeeding();
  store.ApplyAuthorConfigDefaults();
  return c.Ok("ConfigState.reset: all settings restored to defaults");
}

constexpr ApiMethod kConfigState[] = {
    // args: key: text; answer: "ConfigState.get: <key>=<value>"; does: the player's setting of the key
    {"get", &Get},
    // args: key: text, value: int = 0; answer: "ConfigState.set: <key>=<value>"; does: sets the player's setting of the
    //   key (and its config.<key> variable)
    {"set", &ConfigSet},
    // args: none; answer: "ConfigState.reset: all settings restored to defaults"; does: gives every player setting its
    //   default back
    {"reset", &Reset},
};

}  // namespace

bool ConfigStateApiObject(ApiCall& c) { return RunMethodTable(kConfigState, c); }

}  // namespace torvex
