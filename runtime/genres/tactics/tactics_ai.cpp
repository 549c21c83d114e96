// Automatic unit control: per-phase distance maps, the time account and
// the decision of one unit by its behaviour.
#include "runtime/genres/tactics/tactics_ai.h"

#include <algorithm>
#include <chrono>

#include "runtime/genres/tactics/tac_value_forms.h"
#include "runtime/genres/tactics/tactics_board.h"

namespace torvex::tac {
namespace {

bool TacAiOnBoard(const TacticsBoard2D& board, std::int32_t index) {
  // The index tests come first so that the unit is read only when it exists.
  return index >= 0 && static_cast<std::size_t>(index) < board.Units().size() &&
         board.Units()[static_cast<std::size_t>(index)].state == kUnitOnBoard;
}

// Cells are numbered x + y * width, so the remainder gives the column and the quotient the row;
// width must not be zero.
std::int32_t TacAiCellDistance(std::int32_t cell, std::int32_t width, std::int32_t x, std::int32_t y) {
  return ManhattanDistance(cell % width, cell / width, x, y);
}

// A unit's injured friends (itself included), lowest share of hit points
// first; equal shares keep board order.
std::vector<std::int32_t> TacAiInjuredFriends(const TacticsBoard2D& board, std::int32_t side) {
  const std::vector<BoardUnit>& units = board.Units();
  std::vector<std::int32_t> injured;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const BoardUnit& unit = units[i];
    if (unit.state != kUnitOnBoard || !AreFriends(side, unit.side) || unit.maxHp <= 0) continue;
    // Injured means strictly below half: 9 of 20 counts, 10 of 20 does not. The doubling is done
    // in 64 bits.
    if (2LL * unit.hp < unit.maxHp) injured.push_back(static_cast<std::int32_t>(i));
  }
  std::stable_sort(injured.begin(), injured.end(), [&units](std::int32_t a, std::int32_t b) {
    const BoardUnit& ua = units[static_cast<std::size_t>(a)];
    const BoardUnit& ub = units[static_cast<std::size_t>(b)];
    // Cross-multiplying compares the shares without division. For 3 of 10 against 5 of 20 it
    // weighs 60 against 50, so the second unit comes first. This relies on maxHp being positive,
    // which the loop above ensures.
    return static_cast<std::int64_t>(ua.hp) * ub.maxHp < static_cast<std::int64_t>(ub.hp) * ua.maxHp;
  });
  return injured;
}

}  // namespace

double AiClockMs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double, std::milli>(now).count();
}

double TacticsAi::Now() { return m_clock != nullptr ? m_clock->NowMs() : AiClockMs(); }

void TacticsAi::EmptyMaps() {
  // The slots stay and only their contents go; an empty map means "not computed yet".
  for (std::vector<std::int32_t>& map : m_maps) map.clear();
}

void TacticsAi::BeginSide(const TacticsBoard2D& board, std::int32_t side) {
  const double t0 = Now();
  m_side = side;
  m_timeUsed = 0.0;
  m_longestStep = 0.0;
  m_hurried = false;
  EmptyMaps();
  m_mapsValid = true;
  const std::vector<BoardUnit>& units = board.Units();
  const auto slots = static_cast<std::int32_t>(board.MoveTypes().size());
  MoveGrid grid;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const BoardUnit& unit = units[i];
    if (unit.state != kUnitOnBoard || unit.side != side) continue;
    // Units with an invalid move type share the slot after the last valid one: with 4 move types,
    // both -1 and 9 use slot 4.
    const std::int32_t slot = unit.moveType < 0 || unit.moveType >= slots ? slots : unit.moveType;
    // One map serves the whole move type, so the grid is not built again for its next unit.
    if (static_cast<std::size_t>(slot) < m_maps.size() && !m_maps[static_cast<std::size_t>(slot)].empty()) continue;
    board.BuildMoveGrid(static_cast<std::int32_t>(i), &grid);
    DistanceMapFor(board, static_cast<std::int32_t>(i), grid);
  }
  // Building the maps counts against the phase's budget.
  m_timeUsed += std::max(Now() - t0, 0.0);
}

// The cache is keyed by move type alone, so its targets are those hostile to the first unit that
// asked; BeginSide empties it when a phase opens. The returned reference points into m_maps and
// must not be kept across a call that may grow that vector.
const std::vector<std::int32_t>& TacticsAi::DistanceMapFor(const TacticsBoard2D& board, std::int32_t unit,
                                                           const MoveGrid& grid) {
  if (!m_mapsValid) {
    EmptyMaps();
    m_mapsValid = true;
  }
  const auto slots = static_cast<std::int32_t>(board.MoveTypes().size());
  const bool named = unit >= 0 && static_cast<std::size_t>(unit) < board.Units().size();
  const std::int32_t moveType = named ? board.Units()[static_cast<std::size_t>(unit)].moveType : -1;
  const std::int32_t slot = moveType < 0 || moveType >= slots ? slots : moveType;
  if (m_maps.size() <= static_cast<std::size_t>(slot)) m_maps.resize(static_cast<std::size_t>(slot) + 1);
  std::vector<std::int32_t>& map = m_maps[static_cast<std::size_t>(slot)];
  if (!map.empty()) return map;
  const std::int32_t side = named ? board.Units()[static_cast<std::size_t>(unit)].side : 0;
  std::vector<std::int32_t> targets;
  for (const BoardUnit& other : board.Units()) {
    if (other.state == kUnitOnBoard && board.Inside(other.x, other.y) && !AreFriends(side, other.side)) {
      targets.push_back(other.x + other.y * board.Width());
    }
  }
  BuildDistanceMap(grid, targets, board.MoveRulesFor(unit), &map);
  // A lone -1 marks an empty result as computed, which stops it being rebuilt at every call.
  // Readers take -1, like a cell past the end, as no way through.
  if (map.empty()) map.push_back(-1);
  return map;
}

bool TacticsAi::DecideUnit(const TacticsBoard2D& board, std::int32_t unit, const ITacticsJudge2D& judge,
                           TacAiDecision* decision) {
  const double t0 = Now();
  *decision = TacAiDecision{};
  decision->unit = unit;
  bool answer = false;
  if (unit >= 0 && static_cast<std::size_t>(unit) < board.Units().size()) {
    const BoardUnit& self = board.Units()[static_cast<std::size_t>(unit)];
    // The unit's own cell is filled in first, so a decision that ends early still describes
    // staying put.
    decision->x = self.x;
    decision->y = self.y;
    // The longest step so far stands as the forecast for the next one: with a budget of 100, 80
    // used and a longest step of 25, this decision is already hurried. The flag then holds until
    // BeginSide.
    if (!m_hurried && budget < m_longestStep + m_timeUsed) m_hurried = true;
    if (self.state == kUnitOnBoard) answer = Decide(board, unit, judge, m_hurried, decision);
  }
  // A clock that runs backwards counts as no time, so it cannot refund the budget.
  const double step = std::max(Now() - t0, 0.0);
  m_timeUsed += step;
  m_longestStep = std::max(m_longestStep, step);
  return answer;
}

// Tries support first, then an attack, then plain movement, and returns at the first that
// succeeds. Behaviour acts through two flags, whether the unit may walk at all and whether it
// closes in on hostile units, and through the guard's limit on cells.
bool TacticsAi::Decide(const TacticsBoard2D& board, std::int32_t unit, const ITacticsJudge2D& judge, bool hurried,
                       TacAiDecision* decision) {
  decision->hurried = hurried ? 1 : 0;
  if (!TacAiOnBoard(board, unit)) return false;
  const BoardUnit& self = board.Units()[static_cast<std::size_t>(unit)];
  std::int32_t behaviour = static_cast<std::int32_t>(TacBehaviour::Charge);
  if (!ParseBehaviour(self.behaviour, &behaviour)) behaviour = static_cast<std::int32_t>(TacBehaviour::Charge);
  // Without a range of its own the unit uses its reach of threat: rangeMax 2 and move 5 give 7.
  const std::int32_t radius =
      self.aiRange >= 1 ? self.aiRange : std::max(1, std::max(self.rangeMax, 1) + self.move);

  MoveGrid grid;
  board.BuildMoveGrid(unit, &grid);
  MoveRules rules = board.MoveRulesFor(unit);
  const std::vector<std::int32_t>& map = DistanceMapFor(board, unit, grid);
  const std::int32_t width = grid.Width();
  const std::int32_t here = self.x + self.y * width;
  const std::int32_t h = here >= 0 && static_cast<std::size_t>(here) < map.size() ? map[static_cast<std::size_t>(here)]
                                                                                  : -1;

  bool approaching = true;
  bool mobile = true;
  switch (static_cast<TacBehaviour>(behaviour)) {
    // A waiting unit is released only when the walking cost to a hostile unit is known and within
    // the radius; with radius 7, a cost of 6 frees it and 8 or -1 keeps it rooted.
    case TacBehaviour::Wait: approaching = mobile = h != -1 && h <= radius; break;
    case TacBehaviour::Hold: approaching = mobile = false; break;
    case TacBehaviour::Guard: approaching = false; break;
    case TacBehaviour::Charge: break;
  }
  // A rooted unit still runs through the steps below, so it can act without walking.
  if (!mobile) rules.movePoints = 0;
  ReachResult reach;
  if (!ComputeReach(grid, self.x, self.y, rules, &reach)) return false;

  const bool guard = behaviour == static_cast<std::int32_t>(TacBehaviour::Guard);
  std::int32_t gx = self.guardX, gy = self.guardY;
  // With no usable post, the guard's centre is wherever it stands at this decision.
  if (guard && (gx < 0 || gy < 0 || !board.Inside(gx, gy))) {
    gx = self.x;
    gy = self.y;
  }
  std::vector<std::int32_t> candidates;
  for (const std::int32_t cell : reach.stops) {
    // The current cell stays a candidate even outside the guarded radius, so a guard away from its
    // post can still act on the spot.
    if (!guard || cell == here || TacAiCellDistance(cell, width, gx, gy) <= radius) candidates.push_back(cell);
  }

  // Fills in the decision and returns true, so that callers can return its result directly.
  const auto choose = [&](std::int32_t cell, std::int32_t target, const std::string& action, bool support) {
    decision->x = cell % width;
    decision->y = cell / width;
    decision->target = target;
    decision->action = action;
    decision->support = support ? 1 : 0;
    decision->path = reach.PathTo(decision->x, decision->y);
    return true;
  };
  const std::vector<BoardUnit>& units = board.Units();

  if (!hurried) {
    std::string skill;
    for (const std::int32_t f : TacAiInjuredFriends(board, self.side)) {
      const BoardUnit& friendUnit = units[static_cast<std::size_t>(f)];
      for (const std::int32_t cell : candidates) {
        // Spares the judge cells more than 20 steps away; 20 is also the largest range ParseRange
        // accepts.
        if (TacAiCellDistance(cell, width, friendUnit.x, friendUnit.y) > 20) continue;
        // The first match wins: the worst-hurt friend takes precedence, then the order of the
        // candidate cells.
        if (judge.FindHealSkill(board, unit, f, cell % width, cell / width, &skill)) {
          return choose(cell, f, skill, true);
        }
      }
    }
  }

  const std::vector<std::string> actions = judge.AttackSkills(board, unit);
  const std::int32_t lo = std::max(self.rangeMin, 0);
  // A maximum below the minimum is raised to it: 2 and 1 become 2 to 2.
  const std::int32_t hi = std::max(self.rangeMax, lo);
  bool found = false;
  double bestScore = 0.0;
  std::int32_t bestCell = -1, bestTarget = -1;
  std::string bestAction;
  TacticsJudgement2D judgement;
  for (const std::int32_t cell : candidates) {
    const std::int32_t cx = cell % width, cy = cell / width;
    for (std::size_t t = 0; t < units.size(); ++t) {
      const BoardUnit& other = units[t];
      if (other.state != kUnitOnBoard || AreFriends(self.side, other.side)) continue;
      const std::int32_t distance = ManhattanDistance(cx, cy, other.x, other.y);
      if (distance < lo || distance > hi) continue;
      for (const std::string& action : actions) {
        const auto target = static_cast<std::int32_t>(t);
        if (!judge.EvaluateAttack(board, unit, target, cx, cy, action, &judgement) || !judgement.ok) continue;
        // A hurried unit takes the first acceptable attack without comparing scores.
        if (hurried) return choose(cell, target, action, false);
        // found lets a first score of zero or less be taken; after that only a strictly higher
        // score replaces it, so ties keep the earlier choice.
        if (!found || judgement.score > bestScore) {
          found = true;
          bestScore = judgement.score;
          bestCell = cell;
          bestTarget = target;
          bestAction = action;
        }
      }
    }
  }
  if (found) return choose(bestCell, bestTarget, bestAction, false);

  std::int32_t destination = here;
  if (approaching) {
    std::int32_t bestValue = h;
    std::int32_t bestCost = 0;
    for (const std::int32_t cell : candidates) {
      const std::int32_t v = static_cast<std::size_t>(cell) < map.size() ? map[static_cast<std::size_t>(cell)] : -1;
      if (v == -1) continue;
      const std::int32_t cost = reach.cost[static_cast<std::size_t>(cell)];
      // Lower map values win, then cheaper walks: of two cells valued 5, the one costing 3 beats
      // the one costing 4. Starting from the unit's own value at cost 0, it does not leave for a
      // cell that is merely as near. If its own cell has no value, the first cell with one is
      // taken.
      if (bestValue == -1 || v < bestValue || (v == bestValue && cost < bestCost)) {
        destination = cell;
        bestValue = v;
        bestCost = cost;
      }
    }
  } else if (guard && !hurried && (self.x != gx || self.y != gy)) {
    std::vector<std::int32_t> path;
    bool routed = FindPath(grid, self.x, self.y, gx, gy, rules, &path);
    // The second search only supplies a route. Where the unit may stop still comes from reach,
    // computed under its own rules.
    if (!routed && rules.ignoreZoc == 0) {
      MoveRules free = rules;
      free.ignoreZoc = 1;
      routed = FindPath(grid, self.x, self.y, gx, gy, free, &path);
    }
    // Searches back from the post for the farthest cell the unit can stop on this turn. A path of
    // four cells tries indexes 3, 2 and 1; index 0 is left out.
    for (std::size_t i = path.size(); routed && i-- > 1;) {
      if (reach.CanStop(path[i] % width, path[i] / width)) {
        destination = path[i];
        break;
      }
    }
  }
  decision->x = destination % width;
  decision->y = destination / width;
  // Staying put returns false but still leaves a one-cell path.
  if (destination == here) {
    decision->path = {here};
    return false;
  }
  decision->path = reach.PathTo(decision->x, decision->y);
  return true;
}

}  // namespace torvex::tac
