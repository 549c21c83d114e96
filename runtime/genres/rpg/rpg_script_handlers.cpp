// The RPG script functions' table and conventions: the argument readers,
// the error line, the mode guard, the start of the RPG mode, and the Rpg
// functions of the database, the scenes and the UI settings.
#include "runtime/genres/rpg/rpg_script_handlers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "platform/text.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/state/host_access.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_state.h"

namespace torvex::game2d {
namespace {

constexpr std::int32_t kRpgScriptBattleScene = 1, kRpgScriptMenuScene = 2, kRpgScriptShopScene = 3;

// A text's leading number as Value reads it; 0 when none reads.
double RpgScriptLeadingNumber(const std::string& text) { return RpgScriptValue::Text(text).ToNumber(0); }

// The pages of setMenuItems' texts: split at "," and ";", trimmed, empty
// pieces dropped.
std::vector<std::string> RpgScriptMenuPages(const RpgScriptArgs& args) {
  std::vector<std::string> pages;
  for (const RpgScriptValue& arg : args) {
    const std::string text = arg.ToString();
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find_first_of(",;", start), text.size());
      std::string piece = Trim(text.substr(start, end - start));
      if (!piece.empty()) pages.push_back(std::move(piece));
      start = end + 1;
    }
  }
  return pages;
}

bool RpgScriptNoHost(const std::string& fullName, RpgScriptValue& out, bool textResult) {
  ReportScriptError(fullName, "RPG のモードがありません");
  return textResult ? out.SetString(std::string()) : out.SetNumber(0);
}

}  // namespace

// ---- readers, reports and the guard ----

std::string ArgStringOr(const RpgScriptArgs& args, std::size_t i, const std::string& fallback) {
  return i < args.size() ? args[i].ToString() : fallback;
}

int ArgIntOr(const RpgScriptArgs& args, std::size_t i, int fallback) {
  return i < args.size() ? args[i].ToInt(fallback) : fallback;
}

float ArgFloatOr(const RpgScriptArgs& args, std::size_t i, float fallback) {
  return i < args.size() ? static_cast<float>(args[i].ToNumber(fallback)) : fallback;
}

bool ArgFlagOr(const RpgScriptArgs& args, std::size_t i, bool fallback) {
  if (i >= args.size()) return fallback;
  const RpgScriptValue& value = args[i];
  if (!value.isString) return value.number != 0;  // NaN counts as set
  const std::string word = AsciiToLower(value.text);
  if (word == "true" || word == "show" || word == "yes") return true;
  if (word == "false" || word == "no" || word.empty()) return false;
  return RpgScriptLeadingNumber(value.text) != 0;
}

bool ArgBoolOr(const RpgScriptArgs& args, std::size_t i, bool fallback) {
  return Game2DScriptBinding::ArgBool(args, i, fallback);
}

void ReportScriptError(const std::string& fullName, const std::string& message) {
  Game2DScriptBinding::Log(fullName, message);
}

bool RpgModeGuard(const std::string& fullName, RpgScriptValue& out, bool textResult) {
  if (Game2DScriptBinding::NoteModeWarning(fullName)) {
    ReportScriptError(fullName,
                      "この 2D のモードでは使えません（RPG の関数。Game2D.begin の 4 つ目に \"rpg\" を渡したモードで使います）");
  }
  return textResult ? out.SetString(std::string()) : out.SetNumber(0);
}

Game2DRpgHost* ScriptRpgHost() { return dynamic_cast<Game2DRpgHost*>(Game2DHost::Instance().RpgHost()); }

// ---- the table ----

namespace {

// The entries in registration order: the nine Game2D field functions, then
// the Rpg functions.
constexpr RpgScriptFunction kRpgScriptFunctionTable[] = {
    // args: actor: text; answer: 1 or 0; does: the party member the RPG field shows as the player; 0 for an
    //   actor not in the tables
    {"Game2D", "setFieldPlayer", &RpgScriptHandlers::SetFieldPlayer},
    // args: name: text, value: text; answer: 1 or 0; does: sets an option of the RPG field ("encounter" turns the
    //   encounters on or off); an unknown name or unreadable value is logged
    {"Game2D", "setFieldParam", &RpgScriptHandlers::SetFieldParam},
    // args: name: text; answer: text; does: an option of the RPG field, empty for an unknown name
    {"Game2D", "fieldParam", &RpgScriptHandlers::FieldParam},
    // args: none; answer: number; does: the column of the RPG field player's cell
    {"Game2D", "playerTileX", &RpgScriptHandlers::PlayerTileX},
    // args: none; answer: number; does: the row of the RPG field player's cell
    {"Game2D", "playerTileY", &RpgScriptHandlers::PlayerTileY},
    // args: none; answer: text; does: the direction the RPG field player faces
    {"Game2D", "facing", &RpgScriptHandlers::Facing},
    // args: x: int = 0, y: int = 0, facing: text = current; answer: 1 or 0; does: moves the RPG field player to
    //   the cell; 0 when it cannot stand there
    {"Game2D", "setPlayerTile", &RpgScriptHandlers::SetPlayerTile},
    // args: name: text, key: text, value: text; answer: 1 or 0; does: sets one definition key of the RPG field's
    //   character of the name; a missing character, unknown key or unreadable value is logged
    {"Game2D", "setNpc", &RpgScriptHandlers::SetNpc},
    // args: name: text, on: bool = true; answer: 1 or 0; does: shows or hides the RPG field's character; 0 when
    //   there is none
    {"Game2D", "npcVisible", &RpgScriptHandlers::NpcVisible},
    // args: name: text = "rpg"; answer: number; does: loads the RPG tables of the name; how many problems they
    //   have (each is logged)
    {"Rpg", "loadDatabase", &RpgScriptHandlers::LoadDatabase},
    // args: none; answer: number; does: how many problems the loaded tables have
    {"Rpg", "problemCount", &RpgScriptHandlers::ProblemCount},
    // args: index: int; answer: text; does: one problem of the tables, empty out of range
    {"Rpg", "problem", &RpgScriptHandlers::Problem},
    // args: none; answer: number; does: loads the tables again and gives how many problems they have
    {"Rpg", "validate", &RpgScriptHandlers::Validate},
    // args: none; answer: 1 or 0; does: starts a new game from the tables (party, gold, start map); a failure is
    //   logged
    {"Rpg", "newGame", &RpgScriptHandlers::NewGame},
    // args: none; answer: number; does: the party's gold
    {"Rpg", "gold", &RpgScriptHandlers::Gold},
    // args: amount: int = 0, show: bool = false; answer: 1 or 0; does: adds (or, below 0, takes) gold; with show a
    //   gain is told in a message
    {"Rpg", "addGold", &RpgScriptHandlers::AddGold},
    // args: item: text; answer: number; does: how many of the item or equipment the party holds
    {"Rpg", "itemCount", &RpgScriptHandlers::ItemCount},
    // args: item: text, count: int = 1, show: bool = false; answer: 1 or 0; does: gives (or, below 0, takes) the
    //   item; with show a gain is told in a message; an id not in the tables is logged
    {"Rpg", "addItem", &RpgScriptHandlers::AddItem},
    // args: none; answer: number; does: how many members the party has
    {"Rpg", "partySize", &RpgScriptHandlers::PartySize},
    // args: position: int; answer: text; does: the actor id at that place of the party, empty out of range
    {"Rpg", "member", &RpgScriptHandlers::Member},
    // args: actor: text; answer: 1 or 0; does: puts the actor of the tables into the party; a failure is logged
    {"Rpg", "join", &RpgScriptHandlers::Join},
    // args: actor: text; answer: 1 or 0; does: takes the actor out of the party
    {"Rpg", "leave", &RpgScriptHandlers::Leave},
    // args: a: int, b: int; answer: 1 or 0; does: swaps two places of the party; 0 out of range
    {"Rpg", "swap", &RpgScriptHandlers::Swap},
    // args: actor: text; answer: number; does: the actor's level, 0 for an unknown actor
    {"Rpg", "level", &RpgScriptHandlers::Level},
    // args: actor: text, name: text; answer: number; does: the actor's value of that name (a parameter of the
    //   tables, or "lv", "exp", "hp_now", "mp_now"), 0 when unknown
    {"Rpg", "param", &RpgScriptHandlers::Param},
    // args: actor: text; answer: number; does: the actor's hit points now
    {"Rpg", "hp", &RpgScriptHandlers::Hp},
    // args: actor: text, hp: int = 0; answer: 1 or 0; does: sets the actor's hit points (at most the most); 0 or
    //   less makes it "dead"
    {"Rpg", "setHp", &RpgScriptHandlers::SetHp},
    // args: actor: text, exp: int = 0; answer: number; does: gives the actor experience and gives the levels gained
    {"Rpg", "gainExp", &RpgScriptHandlers::GainExp},
    // args: actor: text, skill: text; answer: 1 or 0; does: teaches the actor the skill of the tables; a failure
    //   is logged
    {"Rpg", "learn", &RpgScriptHandlers::Learn},
    // args: actor: text, slot: text, piece: text; answer: 1 or 0; does: puts the equipment on the actor in the
    //   slot; a failure is logged
    {"Rpg", "equip", &RpgScriptHandlers::Equip},
    // args: actor: text, state: text; answer: 1 or 0; does: gives the actor the state of the tables
    {"Rpg", "addState", &RpgScriptHandlers::AddState},
    // args: actor: text = ""; answer: 1 or 0; does: heals the actor (every member for an empty id) fully
    {"Rpg", "recoverAll", &RpgScriptHandlers::RecoverAll},
    // args: none; answer: text; does: the map the party is on (the start map of the tables before the first)
    {"Rpg", "fieldMap", &RpgScriptHandlers::FieldMap},
    // args: none; answer: text; does: the entry point of that map
    {"Rpg", "fieldEntry", &RpgScriptHandlers::FieldEntry},
    // args: map: text, entry: text; answer: 1; does: where the party comes back to after a lost battle
    {"Rpg", "setInn", &RpgScriptHandlers::SetInn},
    // args: actor: text, name: text; answer: 1 or 0; does: renames the actor; 0 for an unknown actor
    {"Rpg", "rename", &RpgScriptHandlers::Rename},
    // args: on: bool = true; answer: 1; does: lets the battles choose the party's actions by themselves
    {"Rpg", "setAutoBattle", &RpgScriptHandlers::SetAutoBattle},
    // args: troop: text, mayEscape: bool = true, background: text = ""; answer: text, the word win, lose or escape as
    //   the battle ended, cancel when it cannot start (no tables, an unknown troop, a 2D run going on) or the run
    //   stops before its end, devicelost when the graphics device was lost; does: fights the troop of the tables
    //   (rpg_battle puts 1, 2 or 3 in its variable for the first three, 0 for the others)
    {"Rpg", "battle", &RpgScriptHandlers::Battle},
    // args: shop: text; answer: number; does: opens the shop of the tables; how many trades the player made there
    {"Rpg", "shop", &RpgScriptHandlers::Shop},
    // args: none; answer: text; does: opens the party menu and gives the word it closed with
    {"Rpg", "menu", &RpgScriptHandlers::Menu},
    // args: text: text; answer: 1; does: shows the text in a message window (nothing for an empty text or during a
    //   run)
    {"Rpg", "message", &RpgScriptHandlers::Message},
    // args: name: text; answer: 1; does: the picture the RPG windows are drawn with
    {"Rpg", "setWindowSkin", &RpgScriptHandlers::SetWindowSkin},
    // args: name: text, value: text; answer: 1 or 0; does: sets "font_size", "window", "window_border" or "fade"
    //   of the RPG windows; another name is logged
    {"Rpg", "setUiParam", &RpgScriptHandlers::SetUiParam},
    // args: speed: int = 0; answer: 1; does: how fast battles play: 0, 1 or 2
    {"Rpg", "setBattleSpeed", &RpgScriptHandlers::SetBattleSpeed},
    // args: items: text, and more; answer: 1; does: the pages of the party menu, parted by commas or ";"
    {"Rpg", "setMenuItems", &RpgScriptHandlers::SetMenuItems},
    // args: formula: text; answer: number; does: works out a formula of the tables; an unreadable one is logged and
    //   gives 0
    {"Rpg", "eval", &RpgScriptHandlers::Eval},
};
static_assert(std::size(kRpgScriptFunctionTable) == 46);

}  // namespace

std::span<const RpgScriptFunction> RpgScriptHandlers::Table() { return kRpgScriptFunctionTable; }

void RegisterRpgScriptFunctions(Game2DScriptBinding::Registry& registry) {
  for (const RpgScriptFunction& entry : kRpgScriptFunctionTable) {
    registry.Insert(std::string(entry.object) + "." + entry.method, entry.handler);
  }
}

bool StartRpgMode(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  const bool begun = Game2DBeginMode(ArgIntOr(args, 0, 1280), ArgIntOr(args, 1, 720), ArgIntOr(args, 2, 60), kGame2DRpg);
  if (!begun) Game2DLog(fullName + ": RPG のモードを始められません");
  return out.SetBool(begun);
}

// ---- the database ----

bool RpgScriptHandlers::LoadDatabase(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  Game2DRpgHost* host = ScriptRpgHost();
  if (host == nullptr) return RpgScriptNoHost(fullName, out, false);
  return out.SetNumber(host->LoadDatabase(ArgStringOr(args, 0, "rpg")));
}

bool RpgScriptHandlers::ProblemCount(const std::string& fullName, const RpgScriptArgs& /*args*/,
                                     RpgScriptValue& out) {
  Game2DRpgHost* host = ScriptRpgHost();
  if (host == nullptr) return RpgScriptNoHost(fullName, out, false);
  return out.SetNumber(static_cast<double>(host->database.problems.size()));
}

bool RpgScriptHandlers::Problem(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  Game2DRpgHost* host = ScriptRpgHost();
  if (host == nullptr) return RpgScriptNoHost(fullName, out, true);
  const int index = ArgIntOr(args, 0, -1);
  const auto& problems = host->database.problems;
  if (index < 0 || static_cast<std::size_t>(index) >= problems.size()) return out.SetString(std::string());
  return out.SetString(problems[static_cast<std::size_t>(index)].Format());
}

bool RpgScriptHandlers::Validate(const std::string& fullName, const RpgScriptArgs& /*args*/, RpgScriptValue& out) {
  Game2DRpgHost* host = ScriptRpgHost();
  if (host == nullptr) return RpgScriptNoHost(fullName, out, false);
  const std::string name = host->database.loaded ? host->database.name : std::string("rpg");
  const std::int32_t count = host->LoadDatabase(name);
  if (count > 0) ReportScriptError(fullName, "表の間違い " + std::to_string(count) + " 件（記録を見てください）");
  return out.SetNumber(count);
}

bool RpgScriptHandlers::NewGame(const std::string& fullName, const RpgScriptArgs& /*args*/, RpgScriptValue& out) {
  Game2DRpgHost* host = ScriptRpgHost();
  if (host == nullptr) return RpgScriptNoHost(fullName, out, false);
  std::string message;
  const bool started = host->NewGame(&message);
  if (!message.empty()) ReportScriptError(fullName, message);
  return out.SetBool(started);
}

// ---- scenes ----

bool RpgScriptHandlers::Battle(const std::string& /*fullName*/, const RpgScriptArgs& args, RpgScriptValue& out) {
  const std::string troop = Trim(ArgStringOr(args, 0, ""));
  const bool may_escape = ArgFlagOr(args, 1, true);
  const std::string back = Trim(ArgStringOr(args, 2, ""));
  return out.SetString(RunRpgScene(kRpgScriptBattleScene, troop, may_escape ? 1 : 0, back));
}

bool RpgScriptHandlers::Shop(const std::string& /*fullName*/, const RpgScriptArgs& args, RpgScriptValue& out) {
  const std::string word = RunRpgScene(kRpgScriptShopScene, Trim(ArgStringOr(args, 0, "")), 1, {});
  return out.SetNumber(RpgScriptValue::Text(word).ToInt(0));
}

bool RpgScriptHandlers::Menu(const std::string& /*fullName*/, const RpgScriptArgs& /*args*/, RpgScriptValue& out) {
  return out.SetString(RunRpgScene(kRpgScriptMenuScene, {}, 1, {}));
}

bool RpgScriptHandlers::Message(const std::string& /*fullName*/, const RpgScriptArgs& args, RpgScriptValue& out) {
  ShowRpgMessageScene(ArgStringOr(args, 0, ""));
  return out.SetBool(true);
}

// ---- UI settings ----

bool RpgScriptHandlers::SetAutoBattle(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  Game2DRpgHost* host = ScriptRpgHost();
  if (host == nullptr) return RpgScriptNoHost(fullName, out, false);
  host->autoBattle = ArgFlagOr(args, 0, true);
  return out.SetBool(true);
}

bool RpgScriptHandlers::SetBattleSpeed(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  Game2DRpgHost* host = ScriptRpgHost();
  if (host == nullptr) return RpgScriptNoHost(fullName, out, false);
  host->SetBattleSpeed(ArgIntOr(args, 0, 0));
  return out.SetBool(true);
}

bool RpgScriptHandlers::SetWindowSkin(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  Game2DRpgHost* host = ScriptRpgHost();
  if (host == nullptr) return RpgScriptNoHost(fullName, out, false);
  const std::string name = ArgStringOr(args, 0, "");
  host->SetWindowSkin(name);
  Game2DSetWindowSkin(name, 8);
  return out.SetBool(true);
}

bool RpgScriptHandlers::SetUiParam(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  Game2DRpgHost* host = ScriptRpgHost();
  if (host == nullptr) return RpgScriptNoHost(fullName, out, false);
  const std::string name = ArgStringOr(args, 0, "");
  if (!host->SetUiParam(name, ArgStringOr(args, 1, ""))) {
    ReportScriptError(fullName, "知らない名前です（font_size・window・window_border・fade）: " + name);
    return out.SetBool(false);
  }
  return out.SetBool(true);
}

bool RpgScriptHandlers::SetMenuItems(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  Game2DRpgHost* host = ScriptRpgHost();
  if (host == nullptr) return RpgScriptNoHost(fullName, out, false);
  host->SetMenuCommands(RpgScriptMenuPages(args));
  return out.SetBool(true);
}

}  // namespace torvex::game2d
