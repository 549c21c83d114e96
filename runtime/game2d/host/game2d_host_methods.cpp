// The Game2D methods that open, show, drive and close a game, as rows of
// the 2D script methods' registry. A refusal answers 0 (the host logged
// why); the call itself succeeds.
#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/host_method_args.h"
#include "runtime/game2d/worlds/event_actions.h"
#include "runtime/game2d/worlds/mode_worlds.h"

namespace torvex {
namespace {

using Game2DValue = Game2DScriptBinding::Value;

bool Game2DBeginMethod(const std::vector<Game2DValue>& args, Game2DValue* out) {
  Game2DHost& host = Game2DHost::Instance();
  const std::int32_t width = HostArgInt(args, 0, 0), height = HostArgInt(args, 1, 0), rate = HostArgInt(args, 2, 0);
  const std::string mode = HostArgText(args, 3);
  bool begun = false;
  if (mode.empty() || mode == "shmup") {
    begun = host.Begin(width, height, rate);
  } else if (mode == "platform") {
    begun = host.BeginMode(width, height, rate, kGame2DPlatform);
  } else if (mode == "rpg") {
    begun = host.BeginMode(width, height, rate, kGame2DRpg);
  } else if (mode == "tactics") {
    begun = host.BeginMode(width, height, rate, kGame2DTactics);
  } else if (mode == "free") {
    begun = host.BeginMode(width, height, rate, kGame2DFree);
  } else {
    Game2DLog("Game2D.begin: モードの言葉が違います: " + mode);
  }
  *out = Game2DValue::Number(begun ? 1 : 0);
  return true;
}

bool Game2DAttachMethod(const std::vector<Game2DValue>& args, Game2DValue* out) {
  *out = Game2DValue::Number(Game2DHost::Instance().Attach(HostArgInt(args, 0, -1)) ? 1 : 0);
  return true;
}

bool Game2DEndMethod(const std::vector<Game2DValue>& /*args*/, Game2DValue* out) {
  Game2DHost::Instance().End();
  *out = Game2DValue::Number(0);
  return true;
}

bool Game2DRunMethod(const std::vector<Game2DValue>& args, Game2DValue* out) {
  *out = Game2DValue::Text(Game2DHost::Instance().Run(HostArgInt(args, 0, 0)));
  return true;
}

bool Game2DResultCodeMethod(const std::vector<Game2DValue>& /*args*/, Game2DValue* out) {
  *out = Game2DValue::Number(Game2DHost::Instance().ResultCode());
  return true;
}

bool Game2DSetSeedMethod(const std::vector<Game2DValue>& args, Game2DValue* out) {
  const std::int64_t seed = HostArgWhole(args, 0, 0);
  Game2DHost::Instance().SetSeed(static_cast<std::uint64_t>(seed));
  *out = Game2DValue::Number(1);
  return true;
}

// Binds an action list to an event word, in the world of the mode (whose
// messages the script sees) and in the host's own table.
bool Game2DOnMethod(const std::vector<Game2DValue>& args, Game2DValue* out) {
  Game2DHost& host = Game2DHost::Instance();
  const std::string word = HostArgText(args, 0), actions = HostArgText(args, 1);
  bool parsed = true;
  std::string errors;
  if (!(host.IsActive() && host.Mode() == kGame2DRpg)) {
    EventActionMap& map =
        host.Mode() == kGame2DPlatform ? host.PlatformHost().eventActions : host.ShmupWorld().eventActions;
    parsed = ParseEventActionList(map, word, actions, errors);
  }
  host.RegisterEventActions(word, actions);
  if (!errors.empty()) Game2DLog("Game2D.on: " + errors);
  *out = Game2DValue::Number(parsed ? 1 : 0);
  return true;
}

// The sheet from its picture and definition; a failure is logged.
bool Game2DLoadAtlasMethod(const std::vector<Game2DValue>& args, Game2DValue* out) {
  std::string error;
  const bool loaded =
      Game2DHost::Instance().LoadAtlas(HostArgText(args, 0), HostArgText(args, 1), HostArgText(args, 2), &error);
  if (!loaded) Game2DLog("Game2D.loadAtlas: " + error);
  *out = Game2DValue::Number(loaded ? 1 : 0);
  return true;
}

// A sprite object of the free mode; outside it and on failure a line is
// logged and the answer is 0.
bool Game2DAddSpriteMethod(const std::vector<Game2DValue>& args, Game2DValue* out) {
  Game2DHost& host = Game2DHost::Instance();
  *out = Game2DValue::Number(0);
  if (!host.IsActive() || host.Mode() != kGame2DFree) {
    Game2DLog("Game2D.addSprite: この 2D のモードでは使えません（フリーモードの関数。begin(…, \"free\") の後で使います）");
    return true;
  }
  std::string error;
  if (!host.AddSprite(HostArgText(args, 0), HostArgText(args, 1), HostArgReal(args, 2, 0), HostArgReal(args, 3, 0),
                      HostArgInt(args, 4, 0), &error)) {
    Game2DLog("Game2D.addSprite: " + error);
    return true;
  }
  *out = Game2DValue::Number(1);
  return true;
}

// Starts (or, with an empty name, stops) the falling weather; a failure is
// logged.
bool Game2DSetWeatherMethod(const std::vector<Game2DValue>& args, Game2DValue* out) {
  std::string error;
  const bool set = Game2DHost::Instance().SetWeather(HostArgText(args, 0), &error);
  if (!set) Game2DLog("Game2D.setWeather: " + error);
  *out = Game2DValue::Number(set ? 1 : 0);
  return true;
}

}  // namespace

void RegisterGame2DHostMethods() {
  Game2DScriptBinding::Register("Game2D.begin", &Game2DBeginMethod);
  Game2DScriptBinding::Register("Game2D.attach", &Game2DAttachMethod);
  Game2DScriptBinding::Register("Game2D.end", &Game2DEndMethod);
  Game2DScriptBinding::Register("Game2D.run", &Game2DRunMethod);
  Game2DScriptBinding::Register("Game2D.resultCode", &Game2DResultCodeMethod);
  Game2DScriptBinding::Register("Game2D.setSeed", &Game2DSetSeedMethod);
  Game2DScriptBinding::Register("Game2D.on", &Game2DOnMethod);
  Game2DScriptBinding::Register("Game2D.loadAtlas", &Game2DLoadAtlasMethod);
  Game2DScriptBinding::Register("Game2D.addSprite", &Game2DAddSpriteMethod);
  Game2DScriptBinding::Register("Game2D.setWeather", &Game2DSetWeatherMethod);
}

}  // namespace torvex
