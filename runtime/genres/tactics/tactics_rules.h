// The battle rules of the tactics mode: starting a battle from its
// definition and map (units from map objects, deploy points filled from
// the party, the battle's random stream) or rebuilding a saved one, the
// event machinery (triggers, once and condition rules, spawn, behaviour
// and result effects), the work of every phase start, the victory and
// defeat test and the party's write-back. The rules reach the board only
// through ITacticsRulesBoard and keep the battle state store in step with
// it (SyncState). Messages and plain events are not carried out here: they
// go to the host as TacFiredEvent records, in firing order. Apart from the
// set-up and restore error texts the rules refuse silently. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/genres/tacdb/tactics_database.h"
#include "runtime/genres/tactics/tactics_battle_state.h"
#include "runtime/genres/tactics/tactics_rules_board.h"

namespace torvex {
class TileMap2D;
}

namespace torvex::rpg {
struct RpgState;
struct RpgActorState;
}  // namespace torvex::rpg

namespace torvex::tac {

class TacticsCombat;
struct TacFighter;
struct TacticsCombatEvents;

/// Map object kinds the rules read.
inline constexpr std::int32_t kMapKindGoal = 9;
inline constexpr std::int32_t kMapKindTrigger = 10;
inline constexpr std::int32_t kMapKindEvent = 16;
inline constexpr std::int32_t kMapKindUnit = 18;
inline constexpr std::int32_t kMapKindDeploy = 19;

/// -1 undecided, 1 won by an event, 2 lost by an event.
enum TacBattleResult : std::int32_t { kBattleUndecided = -1, kBattleWon = 1, kBattleLost = 2 };
/// CheckOutcome's answers.
inline constexpr std::int32_t kOutcomeGoesOn = -1;
inline constexpr std::int32_t kOutcomeVictory = 1;
inline constexpr std::int32_t kOutcomeDefeat = 2;

/// The seed a new battle's stream starts from before the host mixes in
/// the game's own value: FNV-1a 64 of the id's bytes from this basis.
inline constexpr std::uint64_t kTacticsSeedBasis = 0x5441433153454544ULL;
std::uint64_t TacticsBattleSeed(std::string_view battleId);

/// A goal, trigger or event area of the map, in map pixels.
struct TacRegion {
  std::string name;
  std::int32_t kind = 0;
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
  /// "player" unless the map says; "any" or empty = every side.
  std::string side = "player";
  /// Event areas entered on reach: the event name they report.
  std::string event;
  bool once = true;
};

struct TacFiredEvent {
  std::string name;
  TacEventDo kind = TacEventDo::Event;
  std::string text;
  std::vector<std::string> units;
};

using TacFiredList = std::vector<TacFiredEvent>;

/// Exactly "1", "true", "yes" or "on".
bool ParseTruth(std::string_view text);
/// Blanks and tabs dropped anywhere, then a signed decimal within
/// -2147483647..2147483647; the output untouched on refusal.
bool ParseIntLoose(std::string_view text, std::int32_t* value);
/// The value at the RPG database's index for the parameter name; 0 without
/// a database, for an unknown name or a shorter list.
std::int32_t ParamByName(const rpg::RpgDatabase* rpgDb, const std::vector<std::int32_t>& values,
                         const std::string& name);
/// False for an empty text; else whether it is the unit's name or type.
bool UnitNameOrTypeIs(const BoardUnit& unit, const std::string& text);
/// type + "_" + the lowest n from 1 that no unit is named (with
/// `offIsFree`, no unit on the board or waiting); empty when all up to 9999
/// are taken.
std::string FreeSpawnName(const std::vector<BoardUnit>& units, const std::string& type, bool offIsFree = false);

class TacticsRules final {
 public:
  /// Not owned; the host's loaded database.
  const TacticsDatabase* database = nullptr;
  /// Evaluates event conditions and unit `when` texts; may be empty.
  std::function<bool(const std::string&)> condition;
  /// Not owned; null when the game has no RPG party.
  rpg::RpgState* party = nullptr;
  std::uint64_t seed = kTacticsSeedBasis;
  Pcg32 random;
  std::int32_t result = kBattleUndecided;
  std::int32_t tileWidth = 16, tileHeight = 16;
  std::vector<TacRegion> regions;
  /// Levels that map unit objects give, by object name.
  std::vector<std::pair<std::string, std::int32_t>> unitLevels;
  /// Fired spawn and ai events still to be carried out.
  std::vector<std::string> pendingEvents;

  // Set-up.
  bool StartBattle(const std::string& battleId, const TileMap2D& map, const std::vector<std::string>& partyMembers,
                   ITacticsRulesBoard& board, TacticsBattleState& state, std::string* error);
  /// Rebuilds the saved battle of the store on the board: the same units
  /// with their cells, hp (capped at the recomputed max), mp, presence,
  /// facings, behaviours, guard cells and done flags, at the same turn and
  /// phase, without deployment, phase start or events. False with the
  /// reason when the battle is unknown, the map is refused, a unit cannot
  /// be placed or the turn and phase cannot be reached; the board is then
  /// partly built. The store is left as loaded.
  bool RestoreBattle(const TileMap2D& map, const TacticsBattleState& state, ITacticsRulesBoard& board,
                     std::string* error);
  BoardUnit MakeUnit(const TacUnitType* def, const std::string& type, const std::string& name, std::int32_t x,
                     std::int32_t y, std::int32_t level, const std::string& actor) const;
  std::vector<std::int32_t> ClassStats(const std::string& classId, std::int32_t level) const;
  std::int32_t UnitLevel(const std::string& name, const std::string& type) const;
  bool ZocDefault(const TacBattle& battle) const;
  void LoadMapRegions(const TileMap2D& map);
  void SyncState(const ITacticsRulesBoard& board, TacticsBattleState& state) const;

  // Events.
  bool FireEvent(const TacEvent& event, TacticsBattleState& state, TacFiredList* fired);
  bool ConditionHolds(const std::string& text) const;
  std::int32_t RunPendingEvents(ITacticsRulesBoard& board, TacticsBattleState& state);
  std::int32_t SpawnUnitType(ITacticsRulesBoard& board, const std::string& type, std::int32_t x, std::int32_t y);
  void OnUnitDown(ITacticsRulesBoard& board, TacticsBattleState& state, std::int32_t unit, TacFiredList* fired);
  void OnUnitMoved(ITacticsRulesBoard& board, TacticsBattleState& state, std::int32_t unit, TacFiredList* fired);
  bool CanTalk(const ITacticsRulesBoard& board, const TacticsBattleState& state, std::int32_t talker,
               std::int32_t target) const;
  void Talk(ITacticsRulesBoard& board, TacticsBattleState& state, std::int32_t talker, std::int32_t target,
            TacFiredList* fired);
  void CheckHpBelow(ITacticsRulesBoard& board, TacticsBattleState& state, std::int32_t unit, TacFiredList* fired);
  void FireEndEvents(ITacticsRulesBoard& board, TacticsBattleState& state, std::int32_t outcome,
                     TacFiredList* fired);

  // Turn and phase flow.
  std::int32_t StartPhase(ITacticsRulesBoard& board, TacticsBattleState& state, TacFiredList* fired);
  std::int32_t CheckOutcome(const ITacticsRulesBoard& board, const TacticsBattleState& state) const;
  void WriteBackParty(const ITacticsRulesBoard& board, const TacticsBattleState& state);
  bool ActorIsDown(const std::string& actorId) const;
  /// The unit definition's actor when it names one, else the unit's type.
  std::string ActorOf(const BoardUnit& unit) const;

  // Attacks, heals and item use. Units are board indexes; the combat's
  // events are appended to `events` and carried out (hit points, downs,
  // states, experience), then the battle events they cause. Every refusal
  // answers false before anything is written back.
  /// `skill` empty: the attacker's own attack.
  bool Attack(const TacticsCombat& combat, ITacticsRulesBoard& board, TacticsBattleState& state,
              std::int32_t attacker, std::int32_t target, const std::string& skill, TacticsCombatEvents& events,
              TacFiredList* fired);
  /// A healing skill, or with `item` an item of that id on one target.
  bool Heal(const TacticsCombat& combat, ITacticsRulesBoard& board, TacticsBattleState& state, std::int32_t user,
            std::int32_t target, const std::string& id, bool item, TacticsCombatEvents& events, TacFiredList* fired);
  /// The target first, then the units within the skill's area around it:
  /// living, on the board and, by `friendly`, friends of the user with HP
  /// to restore (the user among them) or not friends.
  std::vector<std::int32_t> AreaTargets(const TacticsCombat& combat, const ITacticsRulesBoard& board,
                                        std::int32_t user, std::int32_t target, const std::string& skill,
                                        bool friendly) const;
  /// The unit as a fighter standing on x, y; false out of range or without
  /// an RPG database behind the tactics one.
  bool MakeFighter(const TacticsCombat& combat, const ITacticsRulesBoard& board, std::int32_t unit, std::int32_t x,
                   std::int32_t y, TacFighter* fighter) const;
  /// Carries out the state, down and exp entries from `first` on, the
  /// level-ups they append included.
  void ApplyOutcomes(const TacticsCombat& combat, ITacticsRulesBoard& board, TacticsBattleState& state,
                     TacticsCombatEvents& events, std::size_t first, TacFiredList* fired);
  /// The first board unit of that name; -1 when none.
  static std::int32_t FindBoardUnit(const ITacticsRulesBoard& board, const std::string& name);

 private:
  const rpg::RpgDatabase* Rpg() const { return database != nullptr ? database->Rpg() : nullptr; }
  /// Whether the centre of the unit's cell lies in the region.
  bool CellInRegion(const BoardUnit& unit, const TacRegion& region) const;
  bool SideMayEnter(const TacRegion& region, std::int32_t side) const;
  /// Every event of the current battle with that trigger, in table order.
  std::vector<const TacEvent*> EventsOf(const TacticsBattleState& state, TacEventWhen when) const;
};

}  // namespace torvex::tac
