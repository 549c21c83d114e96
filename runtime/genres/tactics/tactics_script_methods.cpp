#include "runtime/genres/tactics/tactics_script_methods.h"

#include <cstddef>
#include <mutex>
#include <set>
#include <string_view>

#include "platform/text.h"
#include "runtime/core/log_excerpt.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_method_rows.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/state/host_access.h"
#include "runtime/genres/tactics/game2d_tactics_host.h"

namespace torvex::tac {
namespace {

using TacScriptValue = Game2DScriptBinding::Value;
using TacScriptArgs = std::vector<TacScriptValue>;
using Game2DScriptBinding::ArgInt;
using Game2DScriptBinding::ArgString;

constexpr std::size_t kTacReportLimit = 512;

struct TacReportSet {
  std::mutex mutex;
  std::set<std::string> texts;
};

TacReportSet& TacReports() {
  static TacReportSet reports;
  return reports;
}

game2d::Game2DTacticsHost* TacScriptHost() {
  return dynamic_cast<game2d::Game2DTacticsHost*>(Game2DHost::Instance().TacticsHost());
}

bool TacInMode() {
  const Game2DHost& host = Game2DHost::Instance();
  return host.IsActive() && host.Mode() == kGame2DTactics;
}

// ---- the database and the battle ----

bool TacLoadDatabase(const std::string&, const TacScriptArgs& args, TacScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacScriptHost();
  const std::string name = Trim(ArgString(args, 0, "tac"));
  return out.SetNumber(host != nullptr ? host->LoadDatabase(name.empty() ? "tac" : name) : 0);
}

bool TacProblemCount(const std::string&, const TacScriptArgs&, TacScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacScriptHost();
  return out.SetNumber(host != nullptr ? static_cast<double>(host->Problems().size()) : 0);
}

bool TacProblem(const std::string&, const TacScriptArgs& args, TacScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacScriptHost();
  const int index = ArgInt(args, 0, -1);
  if (host == nullptr || index < 0 || static_cast<std::size_t>(index) >= host->Problems().size()) {
    return out.SetString(std::string());
  }
  return out.SetString(host->Problems()[static_cast<std::size_t>(index)]);
}

bool TacNextBattle(const std::string&, const TacScriptArgs&, TacScriptValue& out) {
  return out.SetString(GameState::Instance().GetText("tac_next", ""));
}

bool TacLoadBattle(const std::string& fullName, const TacScriptArgs& args, TacScriptValue& out) {
  if (!TacInMode()) {
    TacticsReportOnce(fullName, "戦略のモード（Game2D.begin の 4 つ目に \"tactics\"）の中で使います");
    return out.SetBool(false);
  }
  game2d::Game2DTacticsHost* host = TacScriptHost();
  std::string error = "戦略のモードがありません";
  const bool loaded = host != nullptr && host->LoadBattleByName(ArgString(args, 0, ""), &error);
  if (!loaded) Game2DScriptBinding::Log(fullName, error);
  return out.SetBool(loaded);
}

bool TacTurn(const std::string&, const TacScriptArgs&, TacScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacScriptHost();
  return out.SetNumber(host != nullptr ? host->TurnNumber() : 0);
}

bool TacPhase(const std::string&, const TacScriptArgs&, TacScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacScriptHost();
  return out.SetNumber(host != nullptr ? host->CurrentSide() : 0);
}

// ---- units ----

bool TacUnitCount(const std::string&, const TacScriptArgs&, TacScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacScriptHost();
  return out.SetNumber(host != nullptr ? host->UnitCount() : 0);
}

bool TacUnitAt(const std::string&, const TacScriptArgs& args, TacScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacScriptHost();
  return out.SetString(host != nullptr ? host->UnitAt(ArgInt(args, 0, 0), ArgInt(args, 1, 0)) : std::string());
}

bool TacUnitInfo(const std::string&, const TacScriptArgs& args, TacScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacScriptHost();
  return out.SetString(host != nullptr ? host->UnitInfo(ArgString(args, 0, ""), ArgString(args, 1, "")) : std::string());
}

bool TacSetUnit(const std::string& fullName, const TacScriptArgs& args, TacScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacScriptHost();
  const std::string unit = ArgString(args, 0, "");
  std::string error = "ユニットが盤にありません: " + unit;
  const bool set = host != nullptr && host->SetUnitValue(unit, ArgString(args, 1, ""), ArgString(args, 2, ""), &error);
  if (!set) Game2DScriptBinding::Log(fullName, error);
  return out.SetBool(set);
}

bool TacSpawn(const std::string& fullName, const TacScriptArgs& args, TacScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacScriptHost();
  std::string error = "戦いの中ではありません";
  const bool spawned = host != nullptr && host->Spawn(ArgString(args, 0, ""), ArgInt(args, 1, 0), ArgInt(args, 2, 0),
                                                      ArgString(args, 3, ""), &error);
  if (!spawned) Game2DScriptBinding::Log(fullName, error);
  return out.SetBool(spawned);
}

bool TacRemoveUnit(const std::string&, const TacScriptArgs& args, TacScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacScriptHost();
  return out.SetBool(host != nullptr && host->RemoveUnit(ArgString(args, 0, "")));
}

// ---- cursor and paths ----

bool TacSetCursor(const std::string&, const TacScriptArgs& args, TacScriptValue& out) {
  if (game2d::Game2DTacticsHost* host = TacScriptHost()) host->SetCursor(ArgInt(args, 0, 0), ArgInt(args, 1, 0));
  return out.SetBool(true);
}

bool TacCursorX(const std::string&, const TacScriptArgs&, TacScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacScriptHost();
  return out.SetNumber(host != nullptr ? host->CursorX() : 0);
}

bool TacCursorY(const std::string&, const TacScriptArgs&, TacScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacScriptHost();
  return out.SetNumber(host != nullptr ? host->CursorY() : 0);
}

bool TacPath(const std::string&, const TacScriptArgs& args, TacScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacScriptHost();
  if (host == nullptr) return out.SetString(std::string());
  return out.SetString(host->PathText(ArgInt(args, 0, 0), ArgInt(args, 1, 0), ArgInt(args, 2, 0), ArgInt(args, 3, 0),
                                      ArgString(args, 4, "")));
}

// ---- the battle screen ----

bool TacSetAutoBattle(const std::string&, const TacScriptArgs& args, TacScriptValue& out) {
  if (game2d::Game2DTacticsHost* host = TacScriptHost()) {
    host->SetAutoBattle(static_cast<std::uint32_t>(ArgInt(args, 0, 0)));
  }
  return out.SetBool(true);
}

bool TacSetWindowSkin(const std::string&, const TacScriptArgs& args, TacScriptValue& out) {
  if (game2d::Game2DTacticsHost* host = TacScriptHost()) host->SetWindowSkin(ArgString(args, 0, ""));
  return out.SetBool(true);
}

bool TacSetUiParam(const std::string& fullName, const TacScriptArgs& args, TacScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacScriptHost();
  const std::string name = ArgString(args, 0, "");
  const std::string value = ArgString(args, 1, "");
  const bool accepted = host != nullptr && host->SetUiParam(name, value);
  if (!accepted) {
    TacticsReportOnce(fullName, "知らない名前か読めない値です（enemy_speed move_speed show_grid font_size）: " + name +
                                    "=" + value);
  }
  return out.SetBool(accepted);
}

bool TacSetMenuItems(const std::string&, const TacScriptArgs& args, TacScriptValue& out) {
  std::vector<std::string> items;
  for (const TacScriptValue& arg : args) {
    const std::string text = arg.ToString();
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find(';', start);
      if (end == std::string::npos) end = text.size();
      std::string_view piece(text.data() + start, end - start);
      while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
      while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
      if (!piece.empty()) items.emplace_back(piece);
      start = end + 1;
    }
  }
  if (game2d::Game2DTacticsHost* host = TacScriptHost()) host->SetMenuItems(items);
  return out.SetBool(true);
}

bool TacEval(const std::string& fullName, const TacScriptArgs& args, TacScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacScriptHost();
  if (host == nullptr) return out.SetNumber(0);
  const std::string text = ArgString(args, 0, "");
  std::string error;
  const double value = host->EvalExpression(text, &error);
  if (!error.empty()) Game2DScriptBinding::Log(fullName, "式を読めません: " + LogExcerpt(text) + " " + error);
  return out.SetNumber(value);
}

constexpr Game2DMethodRow kTacticsMethodRows[] = {
    // args: name: text = "tac"; answer: number; does: loads the tactics tables of the name; how many problems they
    //   have
    {"loadDatabase", &TacLoadDatabase},
    // args: none; answer: number; does: how many problems the loaded tables have
    {"problemCount", &TacProblemCount},
    // args: index: int; answer: text; does: one problem of the tables, empty out of range
    {"problem", &TacProblem},
    // args: none; answer: text; does: the battle the game goes on to (the game state value "tac_next")
    {"nextBattle", &TacNextBattle},
    // args: name: text = ""; answer: 1 or 0; does: sets up the battle of the tables (for an empty name the one of
    //   "tac_next") in the tactics mode; a failure is logged
    {"loadBattle", &TacLoadBattle},
    // args: none; answer: number; does: the battle's turn number
    {"turn", &TacTurn},
    // args: none; answer: number; does: whose turn it is: 0 the player, 1 the enemy, 2 the allies
    {"phase", &TacPhase},
    // args: none; answer: number; does: how many units the battle lists, present or not
    {"unitCount", &TacUnitCount},
    // args: x: int = 0, y: int = 0; answer: text; does: the id of the unit on the cell, empty when none
    {"unitAt", &TacUnitAt},
    // args: unit: text, key: text; answer: text; does: one value of the unit, empty for an unknown unit or key
    {"unitInfo", &TacUnitInfo},
    // args: unit: text, key: text, value: text; answer: 1 or 0; does: sets one value of the unit; a failure is
    //   logged
    {"setUnit", &TacSetUnit},
    // args: type: text, x: int = 0, y: int = 0, side: text = ""; answer: 1 or 0; does: puts a new unit of the type
    //   on the cell or the nearest free one; a failure is logged
    {"spawn", &TacSpawn},
    // args: unit: text; answer: 1 or 0; does: takes the unit off the board
    {"removeUnit", &TacRemoveUnit},
    // args: x: int = 0, y: int = 0; answer: 1; does: moves the board's cursor to the cell (kept on the board)
    {"setCursor", &TacSetCursor},
    // args: none; answer: number; does: the cursor's column
    {"cursorX", &TacCursorX},
    // args: none; answer: number; does: the cursor's row
    {"cursorY", &TacCursorY},
    // args: x0: int = 0, y0: int = 0, x1: int = 0, y1: int = 0, moveType: text = ""; answer: text; does: the cells
    //   of the way from the one cell to the other ("x,y x,y ..."), empty off the board or without a way
    {"path", &TacPath},
    // args: flags: int = 0; answer: 1; does: 1 lets the player's units act by themselves, 2 lets idle units
    //   wait (both: 3)
    {"setAutoBattle", &TacSetAutoBattle},
    // args: name: text = ""; answer: 1; does: the picture the tactics windows are drawn with
    {"setWindowSkin", &TacSetWindowSkin},
    // args: name: text, value: text; answer: 1 or 0; does: sets "enemy_speed", "move_speed", "show_grid" or
    //   "font_size"; another name or an unreadable value is logged
    {"setUiParam", &TacSetUiParam},
    // args: items: text, and more; answer: 1; does: the items of the battle menu, parted by ";"
    {"setMenuItems", &TacSetMenuItems},
    // args: formula: text; answer: number; does: works out a formula of the tables; an unreadable one is logged
    {"eval", &TacEval},
};

}  // namespace

void TacticsReportOnce(const std::string& fullName, const std::string& message) {
  TacReportSet& reports = TacReports();
  bool fresh = false;
  {
    const std::lock_guard<std::mutex> lock(reports.mutex);
    if (reports.texts.size() > kTacReportLimit) return;
    fresh = reports.texts.insert(fullName + "|" + message).second;
  }
  if (fresh) Game2DScriptBinding::Log(fullName, message);
}

void RegisterTacticsMethods(Game2DScriptBinding::Registry& registry) {
  for (const Game2DMethodRow& row : kTacticsMethodRows) {
    registry.Insert("Tactics." + std::string(row.method), row.handler);
  }
}

bool StartTacticsMode(const std::string& fullName, const TacScriptArgs& args, TacScriptValue& out) {
  const bool begun = Game2DBeginMode(ArgInt(args, 0, 1280), ArgInt(args, 1, 720), ArgInt(args, 2, 60), kGame2DTactics);
  if (!begun) Game2DScriptBinding::Log(fullName, "戦略のモードを始められません");
  return out.SetBool(begun);
}

bool TacticsMapAnswer(const char* shortName, const std::string&, const TacScriptArgs& args, TacScriptValue& out) {
  const std::string_view name = shortName;
  game2d::Game2DTacticsHost* host = TacScriptHost();
  if (name == "setSavePolicy") {
    if (host != nullptr) host->SetSavePolicy(ArgInt(args, 0, 0));
    return out.SetNumber(1);
  }
  if (name == "mapName") return out.SetString(host != nullptr ? host->MapName() : std::string());
  const TacticsDebugBoard board = host != nullptr ? host->DescribeBoard() : TacticsDebugBoard{};
  if (name == "mapWidth") return out.SetNumber(board.columns);
  if (name == "mapHeight") return out.SetNumber(board.rows);
  if (name == "tileWidth") return out.SetNumber(board.tileWidth);
  if (name == "tileHeight") return out.SetNumber(board.tileHeight);
  out.SetNumber(0);
  return false;
}

}  // namespace torvex::tac
