/*
 * Connects script calls to the tactics mode of the 2D game host. Starting the mode goes through
 * the shared host, while each method of the script object looks the tactics host up again on every
 * call and holds no pointer between calls. Results travel back through the output value, and
 * refusals are logged under the full method name. The registry has to receive the rows before
 * scripts can reach those methods.
 */
#include "runtime/genres/genre_script_handlers.h"

#include <span>
#include <string_view>

#include "runtime/core/stand_in_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_method_rows.h"
#include "runtime/genres/tactics/game2d_tactics_host.h"

namespace torvex {
namespace {

using GenreScriptValue = Game2DScriptBinding::Value;

// Hands over width, height and a third number in that order, with 1280, 720 and 60 as their
// fallbacks. A refused start is both logged and returned to the script as false.
bool BeginGenreMode(Game2DModeKind kind, const char* refusal, const std::string& fullName,
                    const std::vector<GenreScriptValue>& args, GenreScriptValue& out) {
  const bool begun =
      Game2DHost::Instance().BeginMode(Game2DScriptBinding::ArgInt(args, 0, 1280), Game2DScriptBinding::ArgInt(args, 1, 720),
                                       Game2DScriptBinding::ArgInt(args, 2, 60), kind);
  if (!begun) Game2DScriptBinding::Log(fullName, refusal);
  return out.SetBool(begun);
}

bool ServesName(std::span<const std::string_view> names, std::string_view name) {
  for (std::string_view served : names) {
    if (served == name) return true;
  }
  return false;
}

// A served name: setSavePolicy takes the code, the others answer 0.
bool AnswerServedName(std::string_view shortName, const std::string& fullName, GenreScriptValue& out) {
  LogStandInOnce(fullName);
  return out.SetNumber(shortName == "setSavePolicy" ? 1 : 0);
}

// Forward serves exactly these names. One added here is answered with 0 unless AnswerServedName
// gives it a value of its own.
constexpr std::string_view kTacticsForwards[] = {"mapWidth",   "mapHeight", "tileWidth",
                                                 "tileHeight", "mapName",   "setSavePolicy"};

}  // namespace

namespace TacticsScriptHandlers {

bool Begin(const std::string& fullName, const std::vector<GenreScriptValue>& args, GenreScriptValue& out) {
  return BeginGenreMode(kGame2DTactics, "戦略のモードを始められません", fullName, args, out);
}

bool Forward(const char* shortName, const std::string& fullName, const std::vector<GenreScriptValue>& /*args*/,
             GenreScriptValue& out) {
  // The output is set even for a name that is not served, so the caller gets a defined 0 along
  // with the false.
  if (!ServesName(kTacticsForwards, shortName)) {
    out.SetNumber(0);
    return false;
  }
  return AnswerServedName(shortName, fullName, out);
}

namespace {

// The Tactics object: its database, battle, auto-battle, turn and side
// and expressions. Without the tactics host each answers 0.
game2d::Game2DTacticsHost* TacticsScriptHost() {
  // The shared host hands out its tactics host as an interface, and the cast gives null both when
  // there is none and when it is another class. That is why the handlers test the pointer before
  // using it.
  return dynamic_cast<game2d::Game2DTacticsHost*>(Game2DHost::Instance().TacticsHost());
}

bool TacticsLoadDatabase(const std::string&, const std::vector<GenreScriptValue>& args, GenreScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacticsScriptHost();
  return out.SetNumber(host != nullptr ? host->LoadDatabase(Game2DScriptBinding::ArgString(args, 0, "")) : 0);
}

bool TacticsLoadBattle(const std::string& fullName, const std::vector<GenreScriptValue>& args, GenreScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacticsScriptHost();
  // Preset for the case without a host: the && then skips the load, and this text is what gets
  // logged. Otherwise the load has the chance to replace it with its own reason.
  std::string error = "戦略のモードがありません";
  const bool loaded = host != nullptr && host->LoadBattleByName(Game2DScriptBinding::ArgString(args, 0, ""), &error);
  if (!loaded) Game2DScriptBinding::Log(fullName, error);
  return out.SetBool(loaded);
}

bool TacticsSetAutoBattle(const std::string&, const std::vector<GenreScriptValue>& args, GenreScriptValue& out) {
  if (game2d::Game2DTacticsHost* host = TacticsScriptHost()) {
    // The conversion to unsigned wraps, so a script's -1 arrives as 4294967295.
    host->SetAutoBattle(static_cast<std::uint32_t>(Game2DScriptBinding::ArgInt(args, 0, 1)));
  }
  return out.SetNumber(0);
}

bool TacticsTurn(const std::string&, const std::vector<GenreScriptValue>&, GenreScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacticsScriptHost();
  return out.SetNumber(host != nullptr ? host->TurnNumber() : 0);
}

bool TacticsPhase(const std::string&, const std::vector<GenreScriptValue>&, GenreScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacticsScriptHost();
  return out.SetNumber(host != nullptr ? host->CurrentSide() : 0);
}

bool TacticsEval(const std::string& fullName, const std::vector<GenreScriptValue>& args, GenreScriptValue& out) {
  game2d::Game2DTacticsHost* host = TacticsScriptHost();
  if (host == nullptr) return out.SetNumber(0);
  std::string error;
  // Failure is told by the error text alone, not by the value. The value is returned to the script
  // even when an error was logged.
  const double value = host->EvalExpression(Game2DScriptBinding::ArgString(args, 0, ""), &error);
  if (!error.empty()) Game2DScriptBinding::Log(fullName, error);
  return out.SetNumber(value);
}

constexpr Game2DMethodRow kTacticsRows[] = {
    {"loadDatabase", &TacticsLoadDatabase}, {"loadBattle", &TacticsLoadBattle}, {"setAutoBattle", &TacticsSetAutoBattle},
    {"turn", &TacticsTurn},                 {"phase", &TacticsPhase},           {"eval", &TacticsEval},
};

}  // namespace

// Each key is the object name, a point and the row's method, for example "Tactics.turn".
void AddRows(Game2DScriptBinding::Registry& registry) {
  for (const Game2DMethodRow& row : kTacticsRows) registry.Insert("Tactics." + std::string(row.method), row.handler);
}

}  // namespace TacticsScriptHandlers

}  // namespace torvex
