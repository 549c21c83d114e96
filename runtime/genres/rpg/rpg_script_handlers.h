// The script functions of the RPG mode: the nine field functions of the
// Game2D object (usable only while the RPG mode runs), the Rpg object's
// database, scene, UI, formula and party functions (usable in any mode), the
// RPG side of the Game2D functions every 2D mode shares, and the start of the
// RPG mode from Game2D.begin. Every handler answers true: a refusal puts
// false, 0 or the empty text into the result and logs one "[Game2D] " line
// that begins with the full function name. They work on the RPG host the 2D
// host has attached and on the process's RPG state. Main thread only; the
// mode guard's set of warned names is the one lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_script_binding.h"

namespace torvex::game2d {

class Game2DRpgHost;

using RpgScriptValue = Game2DScriptBinding::Value;
using RpgScriptArgs = std::vector<RpgScriptValue>;

/// Argument readers: the default when the argument is missing.
std::string ArgStringOr(const RpgScriptArgs& args, std::size_t i, const std::string& fallback);
int ArgIntOr(const RpgScriptArgs& args, std::size_t i, int fallback);
float ArgFloatOr(const RpgScriptArgs& args, std::size_t i, float fallback);
/// Texts lower-cased: "true", "show", "yes" are true; "false", "no" and the
/// empty text false; any other its leading number compared with 0. Numbers:
/// not 0 (NaN too).
bool ArgFlagOr(const RpgScriptArgs& args, std::size_t i, bool fallback);
/// Texts exactly "true" or "false" (the empty text false), else their
/// leading number compared with 0. Numbers: not 0 (NaN too).
bool ArgBoolOr(const RpgScriptArgs& args, std::size_t i, bool fallback);

/// fullName + ": " + message as one "[Game2D] " line.
void ReportScriptError(const std::string& fullName, const std::string& message);
/// A field function outside the RPG mode: its line once per name and
/// process, then the empty text (textResult) or 0.
bool RpgModeGuard(const std::string& fullName, RpgScriptValue& out, bool textResult);

/// The RPG host the 2D host has attached; null when it is none.
Game2DRpgHost* ScriptRpgHost();

/// The table's 46 entries, each under object + "." + method.
void RegisterRpgScriptFunctions(Game2DScriptBinding::Registry& registry);
/// Game2D.begin with "rpg": the size (1280 x 720) and rate (60) of arguments
/// 0..2; 1, or 0 with a log line when the 2D host refused.
bool StartRpgMode(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
/// The RPG side of a shared Game2D function by its method name; false with
/// out 0 for a name it does not serve.
bool DispatchRpgSharedFunction(const char* method, const std::string& fullName, const RpgScriptArgs& args,
                               RpgScriptValue& out);

/// One entry of the function table.
struct RpgScriptFunction {
  const char* object;
  const char* method;
  Game2DScriptBinding::Handler handler;
};

class RpgScriptHandlers final {
 public:
  /// The 46 entries in registration order.
  static std::span<const RpgScriptFunction> Table();

  // Game2D field functions (the mode guard outside the RPG mode).
  static bool SetFieldPlayer(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool SetFieldParam(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool FieldParam(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool PlayerTileX(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool PlayerTileY(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool Facing(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool SetPlayerTile(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool SetNpc(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool NpcVisible(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);

  // Rpg: the database.
  static bool LoadDatabase(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool ProblemCount(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool Problem(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool Validate(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool NewGame(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);

  // Rpg: gold, bag, party and actors.
  static bool Gold(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool AddGold(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool ItemCount(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool AddItem(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool PartySize(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool Member(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool Join(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool Leave(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool Swap(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool Level(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool Param(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool Hp(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool SetHp(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool GainExp(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool Learn(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool Equip(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool AddState(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool RecoverAll(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool FieldMap(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool FieldEntry(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool SetInn(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool Rename(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);

  // Rpg: scenes and UI settings.
  static bool SetAutoBattle(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool Battle(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool Shop(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool Menu(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool Message(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool SetWindowSkin(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool SetUiParam(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool SetBattleSpeed(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
  static bool SetMenuItems(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);

  // Rpg: a formula's value.
  static bool Eval(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out);
};

}  // namespace torvex::game2d
