// One turn-based RPG battle between the party of the RPG state and a troop
// of the RPG database: its battlers, commands and generator, the setup, the
// damage, state and formula rules, the actions, the enemies' (and the
// automatic party's) choice of action, the turn flow with its order and
// escape, and the write-back with the rewards. The core never draws, plays
// or formats: everything that happens comes out as RpgBattleEvent records
// appended to the caller's log. Every random value comes from `rng` in a
// fixed order, so equal seeds and inputs replay equal battles. The host
// owns one core; game thread only, no locks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/genres/rpg/rpg_formula_context.h"
#include "runtime/genres/rpg/rpg_state.h"

namespace torvex::rpg {

class RpgDatabase;
class RpgFormula;

/// What a formula sees of one battler through "a." and "b.".
using RpgBattlerView = RpgUnitStats;

struct RpgBattler {
  std::int32_t side = 0;  ///< 0 party, 1 enemy
  std::int32_t index = 0;
  std::string id;
  std::string name;
  std::int32_t hp = 0;
  std::int32_t mp = 0;
  std::int32_t hpMax = 1;
  std::int32_t mpMax = 0;
  /// One per parameter of the param table, without state effects.
  std::vector<std::int32_t> params;
  std::vector<RpgStateEntry> states;
  bool guarding = false;
  std::int32_t level = 1;
  std::vector<std::string> skills;
};

enum RpgBattleCommandKind : std::int32_t {
  kRpgCommandNone = 0,
  kRpgCommandAttack = 1,
  kRpgCommandSkill = 2,
  kRpgCommandItem = 3,
  kRpgCommandGuard = 4,
  kRpgCommandEscape = 5,
};

struct RpgBattleCommand {
  std::int32_t kind = kRpgCommandNone;
  std::string id;  ///< skill or item id
  std::int32_t targetSide = 1;
  std::int32_t targetIndex = -1;  ///< -1: no particular target

  bool operator==(const RpgBattleCommand&) const = default;
};

struct RpgBattlerRef {
  std::int32_t side = 0;
  std::int32_t index = -1;

  bool operator==(const RpgBattlerRef&) const = default;
};

enum RpgBattleEventKind : std::int32_t {
  kRpgEventAction = 0,
  kRpgEventDamage = 1,
  kRpgEventHeal = 2,
  kRpgEventMiss = 3,
  kRpgEventCritical = 4,
  kRpgEventStateAdded = 5,
  kRpgEventStateRemoved = 6,
  kRpgEventDown = 7,
  kRpgEventRevive = 8,
  kRpgEventMessage = 9,
  kRpgEventEscapeOk = 10,
  kRpgEventEscapeNg = 11,
  kRpgEventWin = 12,
  kRpgEventLose = 13,
  kRpgEventExp = 14,
  kRpgEventGold = 15,
  kRpgEventItem = 16,
  kRpgEventLevelUp = 17,
  kRpgEventLearn = 18,
};

struct RpgBattleEvent {
  std::int32_t kind = kRpgEventMessage;
  std::int32_t aSide = 0;
  std::int32_t aIndex = -1;
  std::int32_t bSide = 1;
  std::int32_t bIndex = -1;
  std::string source;
  std::int32_t amount = 0;
  std::string key;  ///< term key of the message, may be empty
  std::string subject;

  bool operator==(const RpgBattleEvent&) const = default;
};

/// The host owns the log and clears it before each step it asks for.
using RpgBattleLog = std::vector<RpgBattleEvent>;

enum RpgBattleResult : std::int32_t {
  kRpgBattleNotStarted = 0,
  kRpgBattleRunning = -1,
  kRpgBattleWon = 1,
  kRpgBattleLost = 2,
  kRpgBattleEscaped = 3,
};

struct RpgActionCandidate {
  std::string skillId;
  std::int32_t weight = 0;
};

class RpgBattleCore final {
 public:
  // --- setup and queries ---------------------------------------------------

  /// Builds the battle; false (result 0) with the reason in `error`. On
  /// success `error` may still list "unknown enemy '<id>'" entries.
  bool Setup(const RpgDatabase& db, RpgState& state, const std::string& troop, bool escapeAllowed,
             std::uint64_t seed, std::string* error);
  /// Side 0 the party, any other the enemies; null outside the side.
  RpgBattler* Battler(std::int32_t side, std::int32_t index);
  const RpgBattler* Battler(std::int32_t side, std::int32_t index) const;
  std::int32_t Count(std::int32_t side) const;
  /// The battle runs and the member lives and neither cannot act nor is confused.
  bool NeedsCommand(std::int32_t partyIndex) const;
  /// Grows the command list with default commands up to the index.
  void SetCommand(std::int32_t partyIndex, const RpgBattleCommand& command);
  void ClearCommands();
  bool TurnFinished() const;

  // --- numbers and states --------------------------------------------------

  /// The battler's values with its states' parameter rates applied.
  RpgBattlerView MakeView(std::int32_t side, std::int32_t index) const;
  /// A system setting read as a leading decimal number, else `fallback`.
  double SystemNumber(const std::string& name, double fallback) const;
  /// Weak, resist or 1; a plain attack by a member takes its weapon's element.
  double ElementRate(const RpgBattler& user, const RpgBattler& target, const std::string& element,
                     bool plain) const;
  void ApplyDamage(const RpgBattler* attacker, RpgBattler* target, std::int32_t amount, const std::string& source,
                   RpgBattleLog* log);
  void KnockOut(const RpgBattler* attacker, RpgBattler* target, RpgBattleLog* log);
  /// True when the state was added or renewed, or "dead" knocked out.
  bool AddState(const RpgBattler* user, RpgBattler* target, const std::string& stateId, double rate,
                RpgBattleLog* log);
  bool ResistsState(const RpgBattler& battler, const std::string& stateId) const;
  /// Sets the turn and the living party count of a context.
  void PrepareContext(RpgFormulaContext* context) const;
  /// True for an empty formula or a value other than 0.
  bool EvaluateCondition(const RpgFormula& formula, std::int32_t side, std::int32_t index, Pcg32* generator) const;

  // --- actions -------------------------------------------------------------

  /// The strongest restriction of the battler's states (RpgRestrict value).
  std::int32_t Restriction(std::int32_t side, std::int32_t index) const;
  /// False when the battler does not act.
  bool ExecuteAction(std::int32_t side, std::int32_t index, RpgBattleLog* log);
  std::vector<RpgBattlerRef> Targets(const RpgBattler& user, std::int32_t scope,
                                     const RpgBattleCommand& command) const;
  void UseSkill(RpgBattler* user, const std::string& skillId, const RpgBattleCommand& command, RpgBattleLog* log);
  void UseItem(RpgBattler* user, const RpgBattleCommand& command, RpgBattleLog* log);

  // --- turn flow -----------------------------------------------------------

  bool StartTurn(RpgBattleLog* log);
  /// Runs queued actions until one takes place; the last one brings the
  /// end-of-turn pass. False when nothing happened.
  bool RunNextAction(RpgBattleLog* log);
  bool CheckEnd(RpgBattleLog* log);
  void EndOfTurn(RpgBattleLog* log);

  // --- end -----------------------------------------------------------------

  /// Once per decided battle: HP, MP, lasting states and used items back
  /// into the state; on victory experience, level-ups, gold and drops.
  void Finish(const RpgDatabase& db, RpgState& state, RpgBattleLog* log);

  std::vector<RpgBattler> party;
  std::vector<RpgBattler> enemies;
  std::vector<RpgBattleCommand> partyCommands;
  std::vector<RpgBattlerRef> order;
  std::uint64_t orderPos = 0;
  std::int32_t turn = 0;
  bool canEscape = false;
  std::int32_t result = kRpgBattleNotStarted;
  Pcg32 rng;
  std::string troopId;
  const RpgDatabase* database = nullptr;
  RpgState* rpgState = nullptr;
  std::vector<RpgBattleCommand> enemyCommands;
  /// The bag as it stands in battle; the state's own bag changes in Finish.
  std::vector<RpgItemStack> inventory;
  /// Items used up, one entry per id.
  std::vector<RpgItemStack> consumed;
  bool turnEndDone = true;
  bool finished = false;
  std::string attackSkill = "attack";
  std::int32_t minDamage = 0;

 private:
  std::vector<RpgBattler>& Side(std::int32_t side) { return side == 0 ? party : enemies; }
  const std::vector<RpgBattler>& Side(std::int32_t side) const { return side == 0 ? party : enemies; }
  /// Party members with HP above 0.
  std::int32_t LivingPartyCount() const;
  /// The database's formula `name`, else the built-in, with a and b set.
  double EvaluateNamedFormula(const std::string& name, const RpgBattlerView& a, const RpgBattlerView& b);
  RpgBattlerView AverageView(std::int32_t side) const;
  void SkillOnTarget(RpgBattler* user, const std::string& skillId, bool plain, RpgBattler* target,
                     RpgBattleLog* log);
};

/// The enemy's command of this turn: a weighted pick of its usable actions
/// (the attack when none is left) with its target.
RpgBattleCommand ChooseEnemyAction(const RpgDatabase& db, const RpgBattleCore& battle, std::int32_t enemyIndex,
                                   Pcg32* generator);
/// A party member's command on automatic.
RpgBattleCommand ChooseAutoAction(const RpgDatabase& db, const RpgBattleCore& battle, std::int32_t partyIndex,
                                  Pcg32* generator);
/// Commands for every member that needs one, from the battle's generator.
void FillAutoCommands(const RpgDatabase& db, RpgBattleCore* battle);
RpgBattleCommand BuildBattleCommand(const RpgDatabase& db, const RpgBattleCore& battle, const RpgBattler& battler,
                                    const RpgActionCandidate& chosen, const std::string& attackId, bool lowHp,
                                    Pcg32* generator);
/// -1 for an empty list; the first candidate without a draw when the
/// weights sum to 0 or past 32 bits.
std::int32_t PickWeighted(const std::vector<RpgActionCandidate>& candidates, Pcg32* generator);
/// A living (or, with `wantDead`, fallen) battler of the side, weighted
/// towards low HP when `lowHp`; -1 when none, no draw for a single one.
std::int32_t PickTarget(const RpgBattleCore& battle, std::int32_t side, bool lowHp, bool wantDead,
                        Pcg32* generator);

}  // namespace torvex::rpg
