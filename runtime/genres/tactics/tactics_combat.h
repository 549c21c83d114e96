// Tactics combat: what one unit does to others. Strikes with hit, critical
// and damage rolls, the counter-attack, area attacks, healing skills, item
// use, experience and level-ups, all worked out on TacFighter copies that
// the rules fill from the board, every number from a named formula of the
// tactics database, every random decision from the battle's stream. What
// happened is appended to a TacticsCombatEvents list; the rules write the
// fighters back and carry out downs, states and experience from it.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/pcg32.h"

namespace torvex::rpg {
class RpgDatabase;
struct RpgActorState;
struct RpgGameStateHook;
struct RpgSkillDef;
}  // namespace torvex::rpg

namespace torvex::tac {

class TacticsDatabase;
class TacticsFormulaHost;
struct BoardUnit;

/// One combatant as combat sees it: a value the rules fill for a unit
/// standing on a given cell.
struct TacFighter {
  std::string name;
  std::string type;
  /// The RPG actor behind the unit; only a fighter with one gains experience.
  std::string actor;
  /// By RPG parameter index.
  std::vector<std::int32_t> params;
  std::int32_t hp = 1, hp_max = 1, mp = 0, mp_max = 0;
  std::int32_t lv = 1;
  std::int32_t x = 0, y = 0;
  std::int32_t terrain_def = 0, terrain_avo = 0;
  /// Reach of its own attack skill.
  std::int32_t range_min = 1, range_max = 1;
  /// Its unit type's experience column: the bonus base for defeating it.
  std::int32_t exp = 0;
  bool boss = false;
  /// Allied units on the four neighbouring cells.
  std::int32_t adjacent = 0;
  std::string attack;
};

enum TacCombatEventKind : std::int32_t {
  kTacEventAttack = 0,
  kTacEventMiss = 1,
  kTacEventDamage = 2,
  kTacEventCritical = 3,
  kTacEventHeal = 4,
  kTacEventCounter = 5,
  kTacEventDown = 6,
  kTacEventExp = 7,
  kTacEventLevelUp = 8,
  kTacEventLearn = 9,
  /// value: turns, -1 without a limit, 0 removes the state.
  kTacEventState = 10,
  kTacEventItem = 11,
  kTacEventMessage = 12,
};

struct TacticsCombatEvent {
  std::int32_t kind = 0;
  std::string actor;
  std::string target;
  std::int32_t value = 0;
  std::string text;

  bool operator==(const TacticsCombatEvent&) const = default;
};

/// What one attack would do, worked out without dice: `valid` says the
/// attack is possible and the other fields are filled.
struct TacticsAttackPreview {
  bool valid = false;
  double hit = 0.0;
  std::int32_t damage = 0;
  double crit = 0.0;
  bool counter = false;
  double counter_hit = 0.0;
  std::int32_t counter_damage = 0;
  /// A hit defeats the target: damage at least its HP and hit above 0.
  bool kill = false;
};

/// Hit chance, damage of a normal hit and critical chance of one hit.
struct TacHitNumbers {
  double hit = 0.0;
  std::int32_t damage = 0;
  double crit = 0.0;
};

/// The event list of one or more actions; entries are only appended.
struct TacticsCombatEvents {
  std::vector<TacticsCombatEvent> entries;

  void Push(std::int32_t kind, const std::string& actor, const std::string& target, std::int32_t value,
            const std::string& text);
  std::size_t size() const { return entries.size(); }
};

/// What a formula variable name means to the formula host.
enum class TacVarKind : std::uint8_t {
  None = 0,
  Lv, Hp, Mp, HpMax, MpMax, HpRate, MpRate, Boss, Param,
  TDef, TAvo, TaDef, TaAvo, Dist, Counter, Adj, Turn, Dmg, Kill, Cdmg, Hit,
  SPower, SMp, SPrice, SHit, SMagic, SArea, Elem, Guard, Party, GameVar,
};

struct TacVarCode {
  TacVarKind kind = TacVarKind::None;
  /// 0 for side a, 1 for side b (unit values and parameters).
  std::uint8_t side = 0;
  std::int32_t param = -1;
  /// The name after "gs." of a game variable.
  std::string name;
};

/// One chance roll: no draw for p <= 0 (fails, NaN too) or p >= 1
/// (succeeds); otherwise one output, whose top 24 bits as a fraction must
/// lie below p.
bool TacChance(Pcg32& random, double probability);

/// Manhattan distance between the fighters' cells.
std::int32_t TacDistance(const TacFighter& a, const TacFighter& b);

class TacticsCombat final {
 public:
  TacticsCombat(const rpg::RpgDatabase* rpgDb, const TacticsDatabase* tacticsDb) : rpg(rpgDb), tactics(tacticsDb) {}

  /// Not owned.
  const rpg::RpgDatabase* rpg = nullptr;
  const TacticsDatabase* tactics = nullptr;
  /// The board's turn; the host sets it at every phase start.
  std::int32_t turn = 1;
  /// One code per name of the tactics database's formula name list; kept
  /// current by every formula host made over this context.
  mutable std::vector<TacVarCode> codes;
  /// Answers "gs." names; installed by the host, may be null.
  const rpg::RpgGameStateHook* gameVariables = nullptr;

  bool Attack(TacFighter& attacker, TacFighter& target, const std::string& skill, Pcg32& random,
              TacticsCombatEvents& events) const;
  /// The first target is the aimed one; null entries are skipped.
  bool AttackArea(TacFighter& attacker, const std::vector<TacFighter*>& targets, const std::string& skill,
                  Pcg32& random, TacticsCombatEvents& events) const;
  bool Heal(TacFighter& user, TacFighter& target, const std::string& id, bool item, Pcg32& random,
            TacticsCombatEvents& events) const;
  /// Skills only; the user may stand among the targets.
  bool HealArea(TacFighter& user, const std::vector<TacFighter*>& targets, const std::string& skill, Pcg32& random,
                TacticsCombatEvents& events) const;
  /// Adds experience to the party record with the RPG rules and reports
  /// level-ups and learnt skills under the unit's name; the levels gained.
  std::int32_t GainExperience(rpg::RpgActorState& actor, const BoardUnit& unit, std::int32_t amount,
                              TacticsCombatEvents& events) const;

  // Previews: the expected values of the formulas on a private stream, so
  // they never change a fighter, push an event or move the battle's stream.
  /// True when the attack is possible; the preview is cleared otherwise.
  bool PreviewAttack(const TacFighter& attacker, const TacFighter& target, const std::string& skill,
                     TacticsAttackPreview* preview) const;
  /// A further target of an area attack: no mp, range or counter checks.
  bool PreviewAreaTarget(const TacFighter& attacker, const TacFighter& target, const std::string& skill,
                         TacticsAttackPreview* preview) const;
  /// The HP the skill or item would restore, at most the target's missing HP.
  bool PreviewHeal(const TacFighter& user, const TacFighter& target, const std::string& id, bool item,
                   std::int32_t* amount) const;
  /// tac_ai_score of the attack seen from the attacker's cell; 0 without it.
  double AiScore(const TacFighter& attacker, const TacFighter& target, const TacticsAttackPreview& preview) const;
  TacHitNumbers PreviewNumbers(const TacFighter& striker, const TacFighter& struck, const rpg::RpgSkillDef* skill,
                               bool counter) const;

  /// The name when not empty; else the fighter's attack, its unit type's,
  /// or the default attack skill.
  std::string AttackSkillOf(const TacFighter& fighter, const std::string& name) const;
  /// The skill's area (at least 0) for AttackSkillOf the fighter and name.
  std::int32_t AreaOf(const TacFighter& fighter, const std::string& name) const;
  /// The record (may be null) and whether it may attack: a non-heal skill,
  /// or without a record only the default attack name or "attack".
  std::pair<const rpg::RpgSkillDef*, bool> ResolveAttackSkill(const std::string& name) const;
  bool InRange(const TacFighter& attacker, const TacFighter& target, const std::string& name) const;
  bool CanCounter(const TacFighter& attacker, const TacFighter& defender, std::string* name) const;
  /// One hit's damage before a critical: tac_damage, plus s.power when the
  /// formula does not read it, at least min_damage.
  std::int32_t Damage(TacticsFormulaHost& host) const;
  /// tac_exp (or the exp_formula setting's) in the expected-value mode, plus
  /// the defeat bonus.
  std::int32_t Experience(const TacFighter& gainer, const TacFighter& other, bool defeated) const;
  /// True when the struck fighter was defeated.
  bool Strike(TacFighter& striker, TacFighter& struck, const std::string& name, const rpg::RpgSkillDef* skill,
              bool counter, Pcg32& random, TacticsCombatEvents& events) const;

 private:
  bool CountersAllowed() const;
  void RunCounter(TacFighter& attacker, TacFighter& defender, const std::string& name, Pcg32& random,
                  TacticsCombatEvents& events, bool* answered) const;
  void PushExperience(const TacFighter& gainer, const TacFighter& other, std::int32_t amount,
                      TacticsCombatEvents& events) const;
  /// Heal steps 3 and 4 for one target.
  void HealOne(TacFighter& user, TacFighter& target, const rpg::RpgSkillDef& skill, Pcg32& random,
               TacticsCombatEvents& events) const;
  bool HealSkillUsable(const TacFighter& user, const TacFighter& target, const rpg::RpgSkillDef* skill) const;
  bool UseItem(TacFighter& user, TacFighter& target, const std::string& id, Pcg32& random,
               TacticsCombatEvents& events) const;
};

}  // namespace torvex::tac
