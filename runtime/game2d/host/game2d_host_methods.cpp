// The Game2D methods that open, show, drive and close a game, read what a
// run left, feed it events and seeds and set the display and sound options
// of every mode, as rows of the 2D script methods' registry. A refusal
// answers 0 with a log line (the host's own, or "[Game2D] " + the full name
// + ": " + why); the call succeeds.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/text.h"
#include "runtime/core/stand_in_log.h"

#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_method_rows.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_se_gate.h"
#include "runtime/game2d/host/host_method_args.h"
#include "runtime/game2d/save_policy.h"
#include "runtime/game2d/worlds/event_actions.h"
#include "runtime/game2d/worlds/mode_worlds.h"

namespace torvex {
namespace {

using Game2DValue = Game2DScriptBinding::Value;

using Game2DScriptBinding::ArgBool;
using Game2DScriptBinding::ArgInt;
using Game2DScriptBinding::ArgNumber;
using Game2DScriptBinding::ArgString;

// Both halves are needed: the mode field keeps a value while no game is open (it starts as the
// shoot-'em-up), so Mode() alone can't tell an RPG game in play from one that has ended. The
// methods below use this test before they forward to a mode family or touch the free mode's
// objects, and a bare Mode() where the platform and shoot-'em-up worlds may be reached without an
// open game.
bool Game2DActiveIn(Game2DModeKind kind) {
  const Game2DHost& host = Game2DHost::Instance();
  return host.IsActive() && host.Mode() == kind;
}

// Starts a game in the mode word (any case; "shmup" when missing or empty);
// sizes and rate are the host's to clamp.
bool Game2DBeginMethod(const std::string& fullName, const std::vector<Game2DValue>& args, Game2DValue& out) {
  Game2DHost& host = Game2DHost::Instance();
  // The mode is the fourth argument although it is read first; width, height and rate come before
  // it. The default covers only a missing argument, so an empty word gets its own test below.
  const std::string mode = AsciiToLower(ArgString(args, 3, "shmup"));
  const std::int32_t width = ArgInt(args, 0, 1280), height = ArgInt(args, 1, 720), rate = ArgInt(args, 2, 60);
  if (mode.empty() || mode == "shmup") return out.SetBool(host.Begin(width, height, rate));
  if (mode == "platform") return out.SetBool(host.BeginMode(width, height, rate, kGame2DPlatform));
  if (mode == "rpg") {
    // With a begin hook installed, the RPG family opens the game and gets the arguments as the
    // script gave them, so it must read the size and rate itself; width, height and rate from
    // above serve only the plain start after this branch. The tactics branch works the same way.
    if (Game2DScriptBinding::InstalledFamilyHooks().rpgBegin != nullptr) {
      return Game2DScriptBinding::BeginRpg(fullName, args, out);
    }
    return out.SetBool(host.BeginMode(width, height, rate, kGame2DRpg));
  }
  if (mode == "tactics") {
    if (Game2DScriptBinding::InstalledFamilyHooks().tacticsBegin != nullptr) {
      return Game2DScriptBinding::BeginTactics(fullName, args, out);
    }
    return out.SetBool(host.BeginMode(width, height, rate, kGame2DTactics));
  }
  if (mode == "free") return out.SetBool(host.BeginMode(width, height, rate, kGame2DFree));
  // Reached only when no word matched, so no game has been started or changed here. The message
  // shows the word in lower case, as it was compared.
  Game2DScriptBinding::Log(
      fullName, "知らない 2D のモードの種類です（\"shmup\"・\"platform\"・\"rpg\"・\"tactics\"・\"free\"）: " + mode);
  return out.SetNumber(0);
}

// The answer is 1 whether or not a game was open, so a script can't learn from it if anything was
// closed; isActive before the call tells that. detach answers the same way.
bool Game2DEndMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& /*args*/, Game2DValue& out) {
  Game2DHost::Instance().End();
  return out.SetNumber(1);
}

// Unlike detach, this passes on the host's own answer, so a script can tell a refused layer from
// an attached one. A missing layer number means layer 5.
bool Game2DAttachMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  return out.SetBool(Game2DHost::Instance().Attach(ArgInt(args, 0, 5)));
}

bool Game2DDetachMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& /*args*/, Game2DValue& out) {
  Game2DHost::Instance().Detach();
  return out.SetNumber(1);
}

bool Game2DIsActiveMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& /*args*/, Game2DValue& out) {
  return out.SetBool(Game2DHost::Instance().IsActive());
}

// A constant that asks neither the host nor the platform. It doesn't promise a picture:
// RebuildSpriteBatch lets a game go on without a sprite batch when the platform gives none.
bool Game2DIsAvailableMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& /*args*/,
                             Game2DValue& out) {
  return out.SetNumber(1);
}

bool Game2DWorldKindMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& /*args*/,
                           Game2DValue& out) {
  const Game2DHost& host = Game2DHost::Instance();
  // The empty string stands for no open game; without this test the switch would name whatever
  // mode the host still holds.
  if (!host.IsActive()) return out.SetString("");
  switch (host.Mode()) {
    case kGame2DRpg: return out.SetString("rpg");
    case kGame2DTactics: return out.SetString("tactics");
    case kGame2DFree: return out.SetString("free");
    case kGame2DPlatform: return out.SetString("platform");
    // The shoot-'em-up has no case of its own, so a mode kind added without a case here would be
    // reported as "shmup". The words are the ones begin accepts and should change together with
    // them.
    default: return out.SetString("shmup");
  }
}

bool Game2DRunMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  return out.SetString(Game2DHost::Instance().Run(ArgInt(args, 0, 0)));
}

bool Game2DLastEventMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  return out.SetString(Game2DHost::Instance().LastEvent(ArgInt(args, 0, 0)));
}

bool Game2DLastEventCountMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& /*args*/,
                                Game2DValue& out) {
  return out.SetNumber(Game2DHost::Instance().LastEventCount());
}

bool Game2DLastResultMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& /*args*/,
                            Game2DValue& out) {
  return out.SetString(Game2DHost::Instance().ResultWord());
}

bool Game2DResultCodeMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& /*args*/,
                            Game2DValue& out) {
  return out.SetNumber(Game2DHost::Instance().ResultCode());
}

bool Game2DSetResultMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  Game2DHost::Instance().SetResult(ArgString(args, 0, ""));
  return out.SetNumber(1);
}

// Each mode's own clock: the RPG field world's, the free mode's, the
// platform world's in the platform mode and the shoot-'em-up world's in any
// other.
bool Game2DElapsedMethod(const std::string& fullName, const std::vector<Game2DValue>& args, Game2DValue& out) {
  // Only an open RPG game is forwarded. Once it has ended, the call falls through to the host's
  // clock like that of the other modes.
  if (Game2DActiveIn(kGame2DRpg)) return Game2DScriptBinding::ForwardToRpg("elapsed", fullName, args, out);
  return out.SetNumber(Game2DHost::Instance().WorldElapsedSeconds());
}

// The absolute value, fraction dropped; not a number seeds 0 and 2^64 or
// more the largest seed.
std::uint64_t Game2DSeedOf(double number) {
  // Infinity is caught here along with not-a-number and seeds 0, so the limit below sees finite
  // numbers only.
  if (!std::isfinite(number)) return 0;
  // The sign is dropped before the fraction: -12.9 becomes 12, the same seed as 12. Script numbers
  // are doubles, so above 2^53 neighbouring whole numbers can fall together and give one seed.
  const double whole = std::trunc(std::fabs(number));
  // The limit is 2^64 itself, which a double holds exactly, while the largest 64-bit integer would
  // round up to it. The test must come before the cast, because converting a double outside the
  // target's range is undefined in C++.
  if (whole >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(whole);
}

// The host keeps the seed (the free mode's and a recording's); the world of
// the mode draws from it at once, so one seed repeats one game.
bool Game2DSetSeedMethod(const std::string& fullName, const std::vector<Game2DValue>& args, Game2DValue& out) {
  Game2DHost& host = Game2DHost::Instance();
  const std::uint64_t seed = Game2DSeedOf(ArgNumber(args, 0, 0));
  // This comes before the mode is looked at, so the host has the seed whichever branch returns. In
  // the free mode nothing more is done.
  host.SetSeed(seed);
  if (Game2DActiveIn(kGame2DFree)) return out.SetNumber(1);
  // The RPG family gets the original arguments, not the seed computed above, so it turns the
  // number into a seed by its own rule.
  if (Game2DActiveIn(kGame2DRpg)) return Game2DScriptBinding::ForwardToRpg("setSeed", fullName, args, out);
  if (host.Mode() == kGame2DPlatform) {
    host.PlatformHost().world.SetSeed(seed);
  } else {
    host.ShmupWorld().Seed(seed);
  }
  return out.SetNumber(1);
}

// Binds an action list to an event word, in the world of the mode (whose
// messages the script sees) and in the host's own table.
bool Game2DOnMethod(const std::string& fullName, const std::vector<Game2DValue>& args, Game2DValue& out) {
  Game2DHost& host = Game2DHost::Instance();
  const std::string word = ArgString(args, 0, ""), actions = ArgString(args, 1, "");
  // The RPG family's answer is the one the script sees. The host's table still gets the list,
  // after the forward and whatever that returned, so the two registrations stay paired as in the
  // other modes.
  if (Game2DActiveIn(kGame2DRpg)) {
    const bool served = Game2DScriptBinding::ForwardToRpg("on", fullName, args, out);
    host.RegisterEventActions(word, actions);
    return served;
  }
  // Outside the platform mode the list is parsed into the shoot-'em-up world's map, the free mode
  // included; that parse is what supplies the messages and the answer.
  EventActionMap& map =
      host.Mode() == kGame2DPlatform ? host.PlatformHost().world.eventActions : host.ShmupWorld().eventActions;
  std::string errors;
  const bool parsed = ParseEventActionList(map, word, actions, errors);
  // The host's table gets the list even when the parse above failed. The log line depends on the
  // message text and the answer on the parse result, so the two are decided separately.
  host.RegisterEventActions(word, actions);
  if (!errors.empty()) Game2DScriptBinding::Log(fullName, errors);
  return out.SetBool(parsed);
}

// The script's own events and timers: the shoot-'em-up world, the
// platform world and the free mode keep them.
bool Game2DScriptEventsOnPlatform() { return Game2DHost::Instance().Mode() == kGame2DPlatform; }

// The RPG and free branches need an open game, while the last two look at the mode alone, so a
// call with no game open still lands in the platform or shoot-'em-up world. The second argument is
// true when missing; the free mode's store takes it as 1 or 0, the worlds as a bool.
bool Game2DPushEventMethod(const std::string& fullName, const std::vector<Game2DValue>& args, Game2DValue& out) {
  if (Game2DActiveIn(kGame2DRpg)) return Game2DScriptBinding::ForwardToRpg("pushEvent", fullName, args, out);
  if (Game2DActiveIn(kGame2DFree)) {
    Game2DHost::Instance().Objects().PushEvent(ArgString(args, 0, ""), ArgBool(args, 1, true) ? 1 : 0);
  } else if (Game2DScriptEventsOnPlatform()) {
    Game2DHost::Instance().PlatformHost().world.PushScriptEvent(ArgString(args, 0, ""), ArgBool(args, 1, true));
  } else {
    Game2DHost::Instance().ShmupWorld().PushScriptEvent(ArgString(args, 0, ""), ArgBool(args, 1, true));
  }
  return out.SetNumber(1);
}

// The branches stand in the same order as in pushEvent and must stay so, or a script's timers and
// its events would end up in different worlds. A missing second argument is 1 and a missing third
// false in the three worlds handled here.
bool Game2DAddTimerMethod(const std::string& fullName, const std::vector<Game2DValue>& args, Game2DValue& out) {
  if (Game2DActiveIn(kGame2DRpg)) return Game2DScriptBinding::ForwardToRpg("addTimer", fullName, args, out);
  if (Game2DActiveIn(kGame2DFree)) {
    Game2DHost::Instance().Objects().AddTimer(ArgString(args, 0, ""), static_cast<float>(ArgNumber(args, 1, 1)),
                                              ArgBool(args, 2, false));
  } else if (Game2DScriptEventsOnPlatform()) {
    Game2DHost::Instance().PlatformHost().world.SetTimer(ArgString(args, 0, ""),
                                                         static_cast<float>(ArgNumber(args, 1, 1)), ArgBool(args, 2, false));
  } else {
    Game2DHost::Instance().ShmupWorld().AddTimer(ArgString(args, 0, ""), static_cast<float>(ArgNumber(args, 1, 1)),
                                                 ArgBool(args, 2, false));
  }
  return out.SetNumber(1);
}

bool Game2DScoreMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& /*args*/, Game2DValue& out) {
  return out.SetNumber(static_cast<double>(Game2DHost::Instance().Score()));
}

bool Game2DPreloadSeMethod(const std::string& fullName, const std::vector<Game2DValue>& args, Game2DValue& out) {
  const std::string alias = ArgString(args, 0, "");
  // The test is on the number of arguments, not on the text: with one argument the alias doubles
  // as the file, but a second argument given as an empty string is passed on empty.
  const std::string file = args.size() < 2 ? alias : ArgString(args, 1, "");
  const bool loaded = Game2DHost::Instance().PreloadSe(alias, file);
  if (!loaded) Game2DScriptBinding::Log(fullName, "先読みできません: " + file);
  return out.SetBool(loaded);
}

// A sound-effect rule (interval ms, same-name limit, seconds of an effect
// of unknown length) for one name, or for every other name when the name
// is missing, empty or "*".
bool Game2DSetSeGateMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  // The rule is built afresh on each call, so arguments left out take the defaults and not the
  // values of an earlier call: ("hit", 100) hands over an interval of 100 ms, a limit of 4 and a
  // length of 0.3 s.
  Game2DSeGateRule rule;
  rule.intervalMs = ArgInt(args, 1, 50);
  rule.sameNameLimit = ArgInt(args, 2, 4);
  rule.duration = static_cast<float>(ArgNumber(args, 3, 0.3));
  // Priority and the limit per instant are fixed for every rule made here; a script has no
  // argument for them.
  rule.priority = 64;
  rule.perInstantLimit = 1;
  const std::string name = ArgString(args, 0, "");
  Game2DSeGate& gate = Game2DHost::Instance().SeGate();
  if (name.empty() || name == "*") {
    gate.SetDefaultRule(rule);
  } else {
    gate.SetNamed(name, rule);
  }
  return out.SetNumber(1);
}

bool Game2DShakeMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  Game2DHost::Instance().Shake(static_cast<float>(ArgNumber(args, 0, 300)), static_cast<float>(ArgNumber(args, 1, 8)));
  return out.SetNumber(1);
}

bool Game2DSetSavePolicyMethod(const std::string& fullName, const std::vector<Game2DValue>& args, Game2DValue& out) {
  const std::string word = AsciiToLower(ArgString(args, 0, "default"));
  std::int32_t code = 0;
  // The word is checked before the mode is chosen, so an unknown one is refused alike in every
  // mode and leaves the policy as it was. A missing word means "default", but an empty one goes
  // through the parser as it is.
  if (!ParseSavePolicy(word, &code)) {
    Game2DScriptBinding::Log(fullName,
                             "知らない方針です（\"none\" / \"checkpoint\" / \"field\" / \"default\"）: " + word);
    return out.SetNumber(0);
  }
  // The families receive the parsed code in place of the script's word, so the words are known in
  // one place only. With no RPG or tactics game open, the host keeps the code itself.
  const std::vector<Game2DValue> policy = {Game2DValue::Number(code)};
  if (Game2DActiveIn(kGame2DRpg)) return Game2DScriptBinding::ForwardToRpg("setSavePolicy", fullName, policy, out);
  if (Game2DActiveIn(kGame2DTactics)) return Game2DScriptBinding::ForwardToTactics("setSavePolicy", fullName, policy, out);
  Game2DHost::Instance().SetSavePolicyCode(code);
  return out.SetNumber(1);
}

// The sheet from its picture and definition; a failure is logged.
bool Game2DLoadAtlasMethod(const std::string& fullName, const std::vector<Game2DValue>& args, Game2DValue& out) {
  std::string error;
  const bool loaded = Game2DHost::Instance().LoadAtlas(ArgString(args, 0, ""), ArgString(args, 1, ""),
                                                       ArgString(args, 2, ""), &error);
  if (!loaded) Game2DScriptBinding::Log(fullName, error);
  return out.SetBool(loaded);
}

// 0xRRGGBB, its number truncated (what lies outside 32 bits reads as 0).
bool Game2DSetClearColorMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args,
                               Game2DValue& out) {
  const double colour = std::trunc(ArgNumber(args, 0, 0));
  // Not-a-number fails both comparisons and so also reads as 0, which keeps the cast within its
  // range. Truncating first lets -0.5 pass as 0; 16711680 gives 0xFF0000.
  const std::uint32_t rgb = colour >= 0 && colour <= 4294967295.0 ? static_cast<std::uint32_t>(colour) : 0;
  Game2DHost::Instance().SetClearColor(PackRgbAlpha(rgb, static_cast<float>(ArgNumber(args, 1, 1))));
  return out.SetNumber(1);
}

bool Game2DSetLagModeMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  Game2DHost::Instance().SetLagMode(ArgInt(args, 0, 0));
  return out.SetNumber(1);
}

bool Game2DSetPlayfieldMethod(const std::string& fullName, const std::vector<Game2DValue>& args, Game2DValue& out) {
  Game2DHost& host = Game2DHost::Instance();
  // The platform mode is turned away here, before the shoot-'em-up world is touched; the other
  // modes all set that world's field.
  if (host.Mode() == kGame2DPlatform) return Game2DScriptBinding::ModeGuard(fullName, false, out, false);
  // Missing third and fourth values are the game's size at the moment of the call, and the first
  // two aren't subtracted from them: in a 1280 by 720 game, (100, 50) passes 100, 50, 1280, 720.
  host.ShmupWorld().SetPlayfield({static_cast<float>(ArgNumber(args, 0, 0)), static_cast<float>(ArgNumber(args, 1, 0)),
                                  static_cast<float>(ArgNumber(args, 2, host.Width())),
                                  static_cast<float>(ArgNumber(args, 3, host.Height()))});
  return out.SetNumber(1);
}

bool Game2DCanSaveMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& /*args*/, Game2DValue& out) {
  return out.SetBool(CanSaveNow());
}

bool Game2DSetPixelScaleMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args,
                               Game2DValue& out) {
  return out.SetBool(Game2DHost::Instance().SetPixelScale(ArgInt(args, 0, 1)));
}

bool Game2DSetFilterMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  return out.SetBool(Game2DHost::Instance().SetFilter(ArgString(args, 0, ""), ArgInt(args, 1, 0)));
}

bool Game2DSetPauseScreenMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args,
                                Game2DValue& out) {
  Game2DHost::Instance().SetPauseScreen(ArgString(args, 0, ""), ArgInt(args, 1, 0));
  return out.SetNumber(1);
}

// Starts (or, with an empty name, stops) the falling weather; a failure is
// logged.
bool Game2DSetWeatherMethod(const std::string& fullName, const std::vector<Game2DValue>& args, Game2DValue& out) {
  std::string error;
  const bool set = Game2DHost::Instance().LoadWeather(ArgString(args, 0, ""), &error);
  if (!set) Game2DScriptBinding::Log(fullName, error);
  return out.SetBool(set);
}

}  // namespace

// The functions above have internal linkage, so these rows are the way other code reaches them: a
// new method needs a row here as well as its function, with the shared signature of full name,
// arguments and answer. The table is static because the returned span only points at it; a plain
// local array would be gone when the caller reads it.
std::span<const Game2DMethodRow> Game2DStartRunRows() {
  static constexpr Game2DMethodRow kRows[] = {
      {"begin", &Game2DBeginMethod},
      {"end", &Game2DEndMethod},
      {"attach", &Game2DAttachMethod},
      {"detach", &Game2DDetachMethod},
      {"isActive", &Game2DIsActiveMethod},
      {"isAvailable", &Game2DIsAvailableMethod},
      {"worldKind", &Game2DWorldKindMethod},
      {"run", &Game2DRunMethod},
      {"lastEvent", &Game2DLastEventMethod},
      {"lastEventCount", &Game2DLastEventCountMethod},
      {"lastResult", &Game2DLastResultMethod},
      {"resultCode", &Game2DResultCodeMethod},
      {"setResult", &Game2DSetResultMethod},
      {"score", &Game2DScoreMethod},
      {"elapsed", &Game2DElapsedMethod},
      {"setSeed", &Game2DSetSeedMethod},
      {"on", &Game2DOnMethod},
      {"pushEvent", &Game2DPushEventMethod},
      {"addTimer", &Game2DAddTimerMethod},
      {"preloadSe", &Game2DPreloadSeMethod},
      {"setSeGate", &Game2DSetSeGateMethod},
      {"shake", &Game2DShakeMethod},
      {"setSavePolicy", &Game2DSetSavePolicyMethod},
      {"loadAtlas", &Game2DLoadAtlasMethod},
      {"setClearColor", &Game2DSetClearColorMethod},
      {"setLagMode", &Game2DSetLagModeMethod},
      {"setPlayfield", &Game2DSetPlayfieldMethod},
      {"setPauseScreen", &Game2DSetPauseScreenMethod},
      {"canSave", &Game2DCanSaveMethod},
      {"setPixelScale", &Game2DSetPixelScaleMethod},
      {"setFilter", &Game2DSetFilterMethod},
      {"setWeather", &Game2DSetWeatherMethod},
  };
  // The span takes its length from the array, so adding a row needs no count to be changed.
  return kRows;
}

}  // namespace torvex
