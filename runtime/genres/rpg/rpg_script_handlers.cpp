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
    {"Game2D", "setFieldPlayer", &RpgScriptHandlers::SetFieldPlayer},
    {"Game2D", "setFieldParam", &RpgScriptHandlers::SetFieldParam},
    {"Game2D", "fieldParam", &RpgScriptHandlers::FieldParam},
    {"Game2D", "playerTileX", &RpgScriptHandlers::PlayerTileX},
    {"Game2D", "playerTileY", &RpgScriptHandlers::PlayerTileY},
    {"Game2D", "facing", &RpgScriptHandlers::Facing},
    {"Game2D", "setPlayerTile", &RpgScriptHandlers::SetPlayerTile},
    {"Game2D", "setNpc", &RpgScriptHandlers::SetNpc},
    {"Game2D", "npcVisible", &RpgScriptHandlers::NpcVisible},
    {"Rpg", "loadDatabase", &RpgScriptHandlers::LoadDatabase},
    {"Rpg", "problemCount", &RpgScriptHandlers::ProblemCount},
    {"Rpg", "problem", &RpgScriptHandlers::Problem},
    {"Rpg", "validate", &RpgScriptHandlers::Validate},
    {"Rpg", "newGame", &RpgScriptHandlers::NewGame},
    {"Rpg", "gold", &RpgScriptHandlers::Gold},
    {"Rpg", "addGold", &RpgScriptHandlers::AddGold},
    {"Rpg", "itemCount", &RpgScriptHandlers::ItemCount},
    {"Rpg", "addItem", &RpgScriptHandlers::AddItem},
    {"Rpg", "partySize", &RpgScriptHandlers::PartySize},
    {"Rpg", "member", &RpgScriptHandlers::Member},
    {"Rpg", "join", &RpgScriptHandlers::Join},
    {"Rpg", "leave", &RpgScriptHandlers::Leave},
    {"Rpg", "swap", &RpgScriptHandlers::Swap},
    {"Rpg", "level", &RpgScriptHandlers::Level},
    {"Rpg", "param", &RpgScriptHandlers::Param},
    {"Rpg", "hp", &RpgScriptHandlers::Hp},
    {"Rpg", "setHp", &RpgScriptHandlers::SetHp},
    {"Rpg", "gainExp", &RpgScriptHandlers::GainExp},
    {"Rpg", "learn", &RpgScriptHandlers::Learn},
    {"Rpg", "equip", &RpgScriptHandlers::Equip},
    {"Rpg", "addState", &RpgScriptHandlers::AddState},
    {"Rpg", "recoverAll", &RpgScriptHandlers::RecoverAll},
    {"Rpg", "fieldMap", &RpgScriptHandlers::FieldMap},
    {"Rpg", "fieldEntry", &RpgScriptHandlers::FieldEntry},
    {"Rpg", "setInn", &RpgScriptHandlers::SetInn},
    {"Rpg", "rename", &RpgScriptHandlers::Rename},
    {"Rpg", "setAutoBattle", &RpgScriptHandlers::SetAutoBattle},
    {"Rpg", "battle", &RpgScriptHandlers::Battle},
    {"Rpg", "shop", &RpgScriptHandlers::Shop},
    {"Rpg", "menu", &RpgScriptHandlers::Menu},
    {"Rpg", "message", &RpgScriptHandlers::Message},
    {"Rpg", "setWindowSkin", &RpgScriptHandlers::SetWindowSkin},
    {"Rpg", "setUiParam", &RpgScriptHandlers::SetUiParam},
    {"Rpg", "setBattleSpeed", &RpgScriptHandlers::SetBattleSpeed},
    {"Rpg", "setMenuItems", &RpgScriptHandlers::SetMenuItems},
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
  const bool begun =
      Game2DHost::Instance().BeginMode(ArgIntOr(args, 0, 1280), ArgIntOr(args, 1, 720), ArgIntOr(args, 2, 60),
                                       kGame2DRpg);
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
