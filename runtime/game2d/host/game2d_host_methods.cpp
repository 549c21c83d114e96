// The Game2D methods that open, show, drive and close a game, as rows of
// the 2D script methods' registry. A refusal answers 0 (the host logged
// why); the call itself succeeds.
#include <charconv>
#include <string>
#include <vector>

#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_method_rows.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_se_gate.h"
#include "runtime/game2d/host/host_method_args.h"
#include "runtime/game2d/worlds/event_actions.h"
#include "runtime/game2d/worlds/mode_worlds.h"

namespace torvex {
namespace {

using Game2DValue = Game2DScriptBinding::Value;

bool Game2DBeginMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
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
  out = Game2DValue::Number(begun ? 1 : 0);
  return true;
}

bool Game2DAttachMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  out = Game2DValue::Number(Game2DHost::Instance().Attach(HostArgInt(args, 0, -1)) ? 1 : 0);
  return true;
}

bool Game2DEndMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& /*args*/, Game2DValue& out) {
  Game2DHost::Instance().End();
  out = Game2DValue::Number(0);
  return true;
}

bool Game2DRunMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  out = Game2DValue::Text(Game2DHost::Instance().Run(HostArgInt(args, 0, 0)));
  return true;
}

bool Game2DResultCodeMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& /*args*/, Game2DValue& out) {
  out = Game2DValue::Number(Game2DHost::Instance().ResultCode());
  return true;
}

bool Game2DSetSeedMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  const std::int64_t seed = HostArgWhole(args, 0, 0);
  Game2DHost::Instance().SetSeed(static_cast<std::uint64_t>(seed));
  out = Game2DValue::Number(1);
  return true;
}

// Binds an action list to an event word, in the world of the mode (whose
// messages the script sees) and in the host's own table.
bool Game2DOnMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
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
  out = Game2DValue::Number(parsed ? 1 : 0);
  return true;
}

// The sheet from its picture and definition; a failure is logged.
bool Game2DLoadAtlasMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  std::string error;
  const bool loaded =
      Game2DHost::Instance().LoadAtlas(HostArgText(args, 0), HostArgText(args, 1), HostArgText(args, 2), &error);
  if (!loaded) Game2DLog("Game2D.loadAtlas: " + error);
  out = Game2DValue::Number(loaded ? 1 : 0);
  return true;
}

// A sprite object of the free mode; outside it and on failure a line is
// logged and the answer is 0.
bool Game2DAddSpriteMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  Game2DHost& host = Game2DHost::Instance();
  out = Game2DValue::Number(0);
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
  out = Game2DValue::Number(1);
  return true;
}

// A sound-effect rule (interval ms, same-name limit, seconds of an effect
// of unknown length) for one name, or for every other name when the name
// is missing, empty or "*".
bool Game2DSetSeGateMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  Game2DSeGateRule rule;
  rule.intervalMs = HostArgInt(args, 1, rule.intervalMs);
  rule.sameNameLimit = HostArgInt(args, 2, rule.sameNameLimit);
  rule.duration = HostArgReal(args, 3, rule.duration);
  const std::string name = HostArgText(args, 0);
  Game2DSeGate& gate = Game2DHost::Instance().SeGate();
  if (name.empty() || name == "*") {
    gate.SetDefaultRule(rule);
  } else {
    gate.SetNamed(name, rule);
  }
  out = Game2DValue::Number(1);
  return true;
}

// The methods of the free mode's objects: outside it a line is logged and
// the answer is 0.
bool FreeModeRefused(const char* method, Game2DValue& out) {
  Game2DHost& host = Game2DHost::Instance();
  out = Game2DValue::Number(0);
  if (host.IsActive() && host.Mode() == kGame2DFree) return false;
  Game2DLog(std::string("Game2D.") + method +
            ": この 2D のモードでは使えません（フリーモードの関数。begin(…, \"free\") の後で使います）");
  return true;
}

// A colour 0xRRGGBB: a number as it is, a text in "#" or "0x" hex; the
// fallback when unreadable or negative, 0xFFFFFF above it.
std::uint32_t HostArgColour(const std::vector<Game2DValue>& args, std::size_t i, std::uint32_t fallback) {
  if (i >= args.size()) return fallback;
  double value = args[i].number;
  if (args[i].isString) {
    const std::string& text = args[i].text;
    std::size_t skip = text.rfind('#', 0) == 0 ? 1 : (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) ? 2 : 0;
    std::uint32_t parsed = 0;
    const char* end = text.data() + text.size();
    const auto read = std::from_chars(text.data() + skip, end, parsed, skip == 0 ? 10 : 16);
    if (read.ec != std::errc() || read.ptr != end || text.size() == skip) return fallback;
    value = parsed;
  }
  if (!(value >= 0)) return fallback;
  return value > 16777215.0 ? 0xFFFFFFu : static_cast<std::uint32_t>(value);
}

bool Game2DAddRectMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  if (FreeModeRefused("addRect", out)) return true;
  std::string error;
  if (!Game2DHost::Instance().Objects().AddRect(HostArgText(args, 0), HostArgReal(args, 1, 0), HostArgReal(args, 2, 0),
                                                HostArgReal(args, 3, 0), HostArgReal(args, 4, 0),
                                                HostArgColour(args, 5, 0xFFFFFF), HostArgReal(args, 6, 1),
                                                HostArgInt(args, 7, 0), &error)) {
    Game2DLog("Game2D.addRect: " + error);
    return true;
  }
  out = Game2DValue::Number(1);
  return true;
}

bool Game2DSetSpriteMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  if (FreeModeRefused("setSprite", out)) return true;
  const std::string name = HostArgText(args, 0), property = HostArgText(args, 1);
  const std::int32_t code = FreePropertyCode(property);
  const float value = code == 7 ? static_cast<float>(HostArgColour(args, 2, 0)) : HostArgReal(args, 2, 0);
  if (!Game2DHost::Instance().Objects().SetValue(name, code, value)) {
    Game2DLog("Game2D.setSprite: 変えられません: " + name + " " + property);
    return true;
  }
  out = Game2DValue::Number(1);
  return true;
}

// A missing object or an unreadable property answers 0.
bool Game2DSpriteMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  if (FreeModeRefused("sprite", out)) return true;
  float value = 0;
  if (!Game2DHost::Instance().Objects().GetValue(HostArgText(args, 0), FreePropertyCode(HostArgText(args, 1)),
                                                 &value)) {
    value = 0;
  }
  out = Game2DValue::Number(value);
  return true;
}

bool Game2DSetResultMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  Game2DHost::Instance().SetResult(HostArgText(args, 0));
  out = Game2DValue::Number(1);
  return true;
}

bool Game2DElapsedMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& /*args*/, Game2DValue& out) {
  Game2DHost& host = Game2DHost::Instance();
  out = Game2DValue::Number(host.IsActive() ? host.ElapsedSeconds() : 0);
  return true;
}

// Starts (or, with an empty name, stops) the falling weather; a failure is
// logged.
bool Game2DSetWeatherMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  std::string error;
  const bool set = Game2DHost::Instance().SetWeather(HostArgText(args, 0), &error);
  if (!set) Game2DLog("Game2D.setWeather: " + error);
  out = Game2DValue::Number(set ? 1 : 0);
  return true;
}

}  // namespace

std::span<const Game2DMethodRow> Game2DStartRunRows() {
  static constexpr Game2DMethodRow kRows[] = {
    {"begin", &Game2DBeginMethod},
    {"attach", &Game2DAttachMethod},
    {"end", &Game2DEndMethod},
    {"run", &Game2DRunMethod},
    {"resultCode", &Game2DResultCodeMethod},
    {"setSeed", &Game2DSetSeedMethod},
    {"on", &Game2DOnMethod},
    {"loadAtlas", &Game2DLoadAtlasMethod},
    {"setSeGate", &Game2DSetSeGateMethod},
    {"setWeather", &Game2DSetWeatherMethod},
    {"setResult", &Game2DSetResultMethod},
    {"elapsed", &Game2DElapsedMethod},
  };
  return kRows;
}

std::span<const Game2DMethodRow> Game2DFreeObjectRows() {
  static constexpr Game2DMethodRow kRows[] = {
    {"addSprite", &Game2DAddSpriteMethod},
    {"addRect", &Game2DAddRectMethod},
    {"setSprite", &Game2DSetSpriteMethod},
    {"sprite", &Game2DSpriteMethod},
  };
  return kRows;
}

}  // namespace torvex
