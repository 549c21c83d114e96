// The RPG script functions' table and conventions: the argument readers,
// the error line, the mode guard, the start of the RPG mode, and the Rpg
// functions of the database, the scenes and the UI settings.
#include "runtime/genres/rpg/rpg_script_handlers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

const std::vector<RpgScriptFunction>& RpgScriptHandlers::Table() {
  using H = RpgScriptHandlers;
  static const std::vector<RpgScriptFunction> table = {
      {"Game2D", "setFieldPlayer", &H::SetFieldPlayer}, {"Game2D", "setFieldParam", &H::SetFieldParam},
      {"Game2D", "fieldParam", &H::FieldParam},         {"Game2D", "playerTileX", &H::PlayerTileX},
      {"Game2D", "playerTileY", &H::PlayerTileY},       {"Game2D", "facing", &H::Facing},
      {"Game2D", "setPlayerTile", &H::SetPlayerTile},   {"Game2D", "setNpc", &H::SetNpc},
      {"Game2D", "npcVisible", &H::NpcVisible},         {"Rpg", "loadDatabase", &H::LoadDatabase},
      {"Rpg", "problemCount", &H::ProblemCount},        {"Rpg", "problem", &H::Problem},
      {"Rpg", "validate", &H::Validate},                {"Rpg", "newGame", &H::NewGame},
      {"Rpg", "gold", &H::Gold},                        {"Rpg", "addGold", &H::AddGold},
      {"Rpg", "itemCount", &H::ItemCount},              {"Rpg", "addItem", &H::AddItem},
      {"Rpg", "partySize", &H::PartySize},              {"Rpg", "member", &H::Member},
      {"Rpg", "join", &H::Join},                        {"Rpg", "leave", &H::Leave},
      {"Rpg", "swap", &H::Swap},                        {"Rpg", "level", &H::Level},
      {"Rpg", "param", &H::Param},                      {"Rpg", "hp", &H::Hp},
      {"Rpg", "setHp", &H::SetHp},                      {"Rpg", "gainExp", &H::GainExp},
      {"Rpg", "learn", &H::Learn},                      {"Rpg", "equip", &H::Equip},
      {"Rpg", "addState", &H::AddState},                {"Rpg", "recoverAll", &H::RecoverAll},
      {"Rpg", "fieldMap", &H::FieldMap},                {"Rpg", "fieldEntry", &H::FieldEntry},
      {"Rpg", "setInn", &H::SetInn},                    {"Rpg", "rename", &H::Rename},
      {"Rpg", "setAutoBattle", &H::SetAutoBattle},      {"Rpg", "battle", &H::Battle},
      {"Rpg", "shop", &H::Shop},                        {"Rpg", "menu", &H::Menu},
      {"Rpg", "message", &H::Message},                  {"Rpg", "setWindowSkin", &H::SetWindowSkin},
      {"Rpg", "setUiParam", &H::SetUiParam},            {"Rpg", "setBattleSpeed", &H::SetBattleSpeed},
      {"Rpg", "setMenuItems", &H::SetMenuItems},        {"Rpg", "eval", &H::Eval},
  };
  return table;
}

void RegisterRpgScriptFunctions(Game2DScriptBinding::Registry& registry) {
  for (const RpgScriptFunction& entry : RpgScriptHandlers::Table()) {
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
