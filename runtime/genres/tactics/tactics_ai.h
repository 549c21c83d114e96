// Automatic control of tactics units: where an enemy, ally or
// automatically played unit moves, whom it attacks or supports and with
// which action. The behaviour word of a unit shapes the choice ("charge",
// "wait", "hold", "guard"); attacks are weighed by a judge that knows the
// combat rules, reached through ITacticsJudge2D. The walking-cost maps
// towards hostile units are shared by every unit of a move type within one
// side phase. Decisions of a phase share a thinking budget measured on a
// clock; once it is spent decisions are hurried (no support search, no
// guard return, the first acceptable attack). Record, replay and the tests
// run with a clock that never advances, so that decisions never depend on
// the machine's speed. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/genres/tactics/tactics_movement.h"

namespace torvex::tac {

class TacticsBoard2D;

/// The judge's answer to an attack question.
struct TacticsJudgement2D {
  bool ok = false;
  double hit = 0.0;
  std::int32_t damage = 0;
  bool kill = false;
  bool counter = false;
  /// 0 when the target does not answer.
  std::int32_t counter_damage = 0;
  double score = 0.0;
};

/// What the automatic control asks of the combat rules. Units are board
/// indexes; x, y is the cell the acting unit would stand on.
class ITacticsJudge2D {
 public:
  virtual ~ITacticsJudge2D() = default;
  virtual bool EvaluateAttack(const TacticsBoard2D& board, std::int32_t attacker, std::int32_t target,
                              std::int32_t x, std::int32_t y, const std::string& skill,
                              TacticsJudgement2D* out) const = 0;
  virtual bool FindHealSkill(const TacticsBoard2D& board, std::int32_t healer, std::int32_t target,
                             std::int32_t x, std::int32_t y, std::string* skill) const = 0;
  /// The unit's attack skill first, then its other attacks it has the mp for.
  virtual std::vector<std::string> AttackSkills(const TacticsBoard2D& board, std::int32_t unit) const = 0;
};

/// A monotonic time source in milliseconds.
class ITacticsAiClock {
 public:
  virtual ~ITacticsAiClock() = default;
  virtual double NowMs() = 0;
};

/// The process's steady clock in milliseconds.
double AiClockMs();

struct TacAiDecision {
  /// -1 before a decision.
  std::int32_t unit = -1;
  /// The destination cell.
  std::int32_t x = 0, y = 0;
  /// Cell indexes from the unit's cell to the destination, both included.
  std::vector<std::int32_t> path;
  /// -1 when the unit does not act.
  std::int32_t target = -1;
  /// The judge's name of the action; empty when none.
  std::string action;
  std::uint8_t support = 0;
  std::uint8_t hurried = 0;
};

class TacticsAi final {
 public:
  /// Thinking time per side phase before decisions become hurried.
  double budget = 100.0;

  /// Null: the steady clock. Not owned.
  void SetClock(ITacticsAiClock* clock) { m_clock = clock; }
  /// Opens an automatic phase of the side: the time account starts again
  /// and the maps of the side's move types are computed.
  void BeginSide(const TacticsBoard2D& board, std::int32_t side);
  /// True when the unit moves, acts or both; false when it stays idle.
  bool DecideUnit(const TacticsBoard2D& board, std::int32_t unit, const ITacticsJudge2D& judge,
                  TacAiDecision* decision);
  /// The decision proper, without time accounting.
  bool Decide(const TacticsBoard2D& board, std::int32_t unit, const ITacticsJudge2D& judge, bool hurried,
              TacAiDecision* decision);
  /// The cached walking-cost map of the unit's move type towards its
  /// hostile units, computed on first use.
  const std::vector<std::int32_t>& DistanceMapFor(const TacticsBoard2D& board, std::int32_t unit,
                                                  const MoveGrid& grid);
  /// The units moved, fell, appeared or changed sides: maps are rebuilt.
  void InvalidateMaps() { m_mapsValid = false; }

  bool Hurried() const { return m_hurried; }
  std::int32_t Side() const { return m_side; }

 private:
  double Now();
  void EmptyMaps();

  ITacticsAiClock* m_clock = nullptr;
  double m_timeUsed = 0.0;
  double m_longestStep = 0.0;
  bool m_hurried = false;
  bool m_mapsValid = false;
  std::int32_t m_side = 1;
  /// By move type index; the last slot serves units without a valid type.
  std::vector<std::vector<std::int32_t>> m_maps;
};

}  // namespace torvex::tac
