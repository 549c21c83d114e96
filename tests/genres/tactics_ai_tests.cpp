// Automatic unit control: the behaviours, support before attack, the best
// attack with its ties, the wake and guard radii, the thinking budget on a
// fake clock, and whole battles played the same way twice.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/genres/tactics/tactics_ai.h"
#include "tests/genres/tactics_judge_fixture.h"

namespace torvex::tac {
namespace {

// Every hostile unit in reach can be struck with "attack" for the score the
// case gives; a heal is found for any other unit at most one cell away
// unless heals are off. The heal targets asked about are kept in order.
struct TacFakeJudge final : ITacticsJudge2D {
  std::function<double(std::int32_t target, std::int32_t x, std::int32_t y)> score = [](std::int32_t, std::int32_t,
                                                                                       std::int32_t) { return 1.0; };
  bool heals = true;
  mutable std::vector<std::int32_t> healAsked;

  bool EvaluateAttack(const TacticsBoard2D&, std::int32_t, std::int32_t target, std::int32_t x, std::int32_t y,
                      const std::string&, TacticsJudgement2D* out) const override {
    *out = TacticsJudgement2D{};
    out->ok = true;
    out->score = score(target, x, y);
    return true;
  }
  bool FindHealSkill(const TacticsBoard2D& board, std::int32_t healer, std::int32_t target, std::int32_t x,
                     std::int32_t y, std::string* skill) const override {
    if (healAsked.empty() || healAsked.back() != target) healAsked.push_back(target);
    const BoardUnit& t = board.Units()[static_cast<std::size_t>(target)];
    if (!heals || healer == target || ManhattanDistance(x, y, t.x, t.y) > 1) return false;
    *skill = "mend";
    return true;
  }
  std::vector<std::string> AttackSkills(const TacticsBoard2D&, std::int32_t) const override { return {"attack"}; }
};

// Answers `now` and then moves on by `step`.
struct TacFakeClock final : ITacticsAiClock {
  double now = 0.0;
  double step = 0.0;
  double NowMs() override {
    const double t = now;
    now += step;
    return t;
  }
};

struct TacAiCase {
  TacticsBoard2D board;
  TacFakeJudge judge;
  TacFakeClock clock;
  TacticsAi ai;
  TacAiDecision decision;

  explicit TacAiCase(const std::vector<std::string>& rows, std::int32_t move = 4) {
    testing::TacticsAsciiBoard(rows, &board, move);
    ai.SetClock(&clock);
  }
  BoardUnit& Unit(const std::string& name) { return board.Units()[static_cast<std::size_t>(board.FindUnit(name))]; }
  bool Decide(const std::string& name, const std::string& behaviour) {
    Unit(name).behaviour = behaviour;
    ai.BeginSide(board, Unit(name).side);
    return ai.DecideUnit(board, board.FindUnit(name), judge, &decision);
  }
  std::string Where() const { return std::to_string(decision.x) + "," + std::to_string(decision.y); }
};

TEST(TacticsAi, HoldActsOnlyFromItsCell) {
  TacAiCase near({"..PE....", "........"});
  EXPECT_TRUE(near.Decide("E1", "hold"));
  EXPECT_EQ(near.Where(), "3,0");
  EXPECT_EQ(near.decision.target, 0);
  EXPECT_EQ(near.decision.action, "attack");
  EXPECT_EQ(near.decision.path, (std::vector<std::int32_t>{3}));

  TacAiCase far({"P.....E.", "........"});
  EXPECT_FALSE(far.Decide("E1", "hold"));
  EXPECT_EQ(far.Where(), "6,0");
  EXPECT_EQ(far.decision.target, -1);
  // The same unit charging walks its four cells towards the player.
  EXPECT_TRUE(far.Decide("E1", "charge"));
  EXPECT_EQ(far.Where(), "2,0");
  EXPECT_EQ(far.decision.path.size(), 5u);
  // Behind a friend on a one-row board nothing is closer: it stays idle.
  TacAiCase blocked({"PEE"});
  EXPECT_FALSE(blocked.Decide("E2", "charge"));
  EXPECT_EQ(blocked.Where(), "2,0");
  EXPECT_EQ(blocked.decision.path, (std::vector<std::int32_t>{2}));
}

TEST(TacticsAi, WaitWakesWithinItsRadius) {
  // AI range 0, reach up to 2 and 4 move points: the wake radius is 6.
  struct Case {
    std::int32_t distance;
    bool wakes;
  };
  for (const Case& c : std::vector<Case>{{6, true}, {7, false}, {9, false}}) {
    std::string row(12, '.');
    row[0] = 'E';
    row[static_cast<std::size_t>(c.distance)] = 'P';
    TacAiCase t({row});
    t.Unit("E0").rangeMax = 2;
    EXPECT_EQ(t.Decide("E0", "wait"), c.wakes) << c.distance;
    EXPECT_EQ(t.decision.x, c.wakes ? 4 : 0) << c.distance;
  }
  // An AI range of its own replaces the radius.
  TacAiCase t({"E........P"});
  t.Unit("E0").aiRange = 9;
  EXPECT_TRUE(t.Decide("E0", "wait"));
}

TEST(TacticsAi, GuardStaysNearItsPointAndWalksBack) {
  // Pushed far from its point (1,0), the guard walks back as far as 3 points go.
  TacAiCase pushed({"........E.", "..........", "P........."}, 3);
  pushed.Unit("E0").guardX = 1;
  pushed.Unit("E0").guardY = 0;
  pushed.Unit("E0").aiRange = 2;
  EXPECT_TRUE(pushed.Decide("E0", "guard"));
  EXPECT_EQ(pushed.Where(), "5,0");
  // Without a point it guards its own cell: the player two cells beyond the
  // radius of 1 is not chased, and there is nothing to return to.
  TacAiCase home({"E..P......"}, 3);
  home.Unit("E0").aiRange = 1;
  EXPECT_FALSE(home.Decide("E0", "guard"));
  EXPECT_EQ(home.Where(), "0,0");
  // Within the radius it steps out to strike.
  home.Unit("E0").aiRange = 2;
  EXPECT_TRUE(home.Decide("E0", "guard"));
  EXPECT_EQ(home.Where(), "2,0");
  EXPECT_EQ(home.decision.target, 1);
}

TEST(TacticsAi, BestAttackWithTiesToTheEarlierCell) {
  // E at (2,0) with 3 points can strike P at (2,2) from (2,1), (1,2) or (3,2).
  const std::vector<std::string> rows = {"..E..", ".....", "..P..", "....."};
  struct Case {
    double right;  // score from (3,2); every other option scores 1
    const char* want;
  };
  for (const Case& c : std::vector<Case>{{1.0, "2,1"}, {1.5, "3,2"}, {0.5, "2,1"}}) {
    TacAiCase t(rows, 3);
    t.judge.score = [&c](std::int32_t, std::int32_t x, std::int32_t y) { return x == 3 && y == 2 ? c.right : 1.0; };
    EXPECT_TRUE(t.Decide("E0", "charge"));
    EXPECT_EQ(t.Where(), c.want) << c.right;
    EXPECT_EQ(t.decision.target, 1);
  }
}

TEST(TacticsAi, SupportsTheMostHurtFriendFirst) {
  // E0 heals; E1 at 49 %, E2 at 30 %, E3 at exactly half.
  TacAiCase t({"P.......", "........", "...EE...", "....E.E."});
  t.Unit("E1").maxHp = 100;
  t.Unit("E1").hp = 50;
  t.Unit("E2").maxHp = 100;
  t.Unit("E2").hp = 49;
  t.Unit("E3").maxHp = 10;
  t.Unit("E3").hp = 3;
  t.Unit("E4").maxHp = 20;
  t.Unit("E4").hp = 10;
  // Refused everywhere, the friends are asked about in order of their share.
  t.judge.heals = false;
  t.Decide("E1", "charge");
  EXPECT_EQ(t.judge.healAsked, (std::vector<std::int32_t>{t.board.FindUnit("E3"), t.board.FindUnit("E2")}));
  t.judge.heals = true;
  EXPECT_TRUE(t.Decide("E1", "charge"));
  EXPECT_EQ(t.decision.target, t.board.FindUnit("E3"));
  EXPECT_EQ(t.decision.support, 1);
  EXPECT_EQ(t.decision.action, "mend");
  // Hurried decisions skip support and strike or walk instead.
  t.ai.budget = -1.0;
  t.ai.BeginSide(t.board, 1);
  t.judge.healAsked.clear();
  t.ai.DecideUnit(t.board, t.board.FindUnit("E1"), t.judge, &t.decision);
  EXPECT_EQ(t.decision.hurried, 1);
  EXPECT_EQ(t.decision.support, 0);
  EXPECT_TRUE(t.judge.healAsked.empty());
}

TEST(TacticsAi, ZeroBudgetHurriesOnceTimeHasPassed) {
  struct Case {
    double precompute;  // clock step while the side phase opens
    std::vector<int> want;
  };
  for (const Case& c : std::vector<Case>{{0.0, {0, 1, 1}}, {1.0, {1, 1, 1}}}) {
    TacAiCase t({"P......", ".......", "E.E.E.."});
    t.ai.budget = 0.0;
    t.clock.step = c.precompute;
    t.ai.BeginSide(t.board, 1);
    t.clock.step = 1.0;
    std::vector<int> hurried;
    for (const char* name : {"E1", "E2", "E3"}) {
      t.ai.DecideUnit(t.board, t.board.FindUnit(name), t.judge, &t.decision);
      hurried.push_back(t.decision.hurried);
    }
    EXPECT_EQ(hurried, c.want) << c.precompute;
  }
  // A unit that is not on the board gives only its index and cell.
  TacAiCase t({"P..E"});
  t.Unit("E1").state = kUnitOff;
  EXPECT_FALSE(t.Decide("E1", "charge"));
  EXPECT_EQ(t.decision.unit, 1);
  EXPECT_EQ(t.Where(), "3,0");
  EXPECT_TRUE(t.decision.path.empty());
  EXPECT_FALSE(t.ai.DecideUnit(t.board, 5, t.judge, &t.decision));
  EXPECT_EQ(t.decision.unit, 5);
}

// Both sides played by the AI with the real judge and rules for ten turns,
// hits landing by chance; the board moves and combat events as text.
std::string TacAiPlayBattle(std::uint64_t seed) {
  testing::TacJudgeFixture f({"..........", "..........", "..........", "..........", ".........."}, "0.6");
  for (std::int32_t i = 0; i < 3; ++i) f.Add("nurse", "n" + std::to_string(i), 0, i);
  for (std::int32_t i = 0; i < 4; ++i) f.Add("orc", "o" + std::to_string(i), 9, i);
  f.Unit(1).behaviour = "hold";
  f.Unit(5).behaviour = "wait";
  f.rules.random.Seed(seed);
  TacticsAi ai;
  TacFakeClock still;
  ai.SetClock(&still);
  TacticsCombatEvents events;
  TacFiredList fired;
  std::string log;
  for (std::int32_t phase = 0; phase < 20; ++phase) {
    const std::int32_t side = phase % 2 == 0 ? 0 : 1;
    ai.BeginSide(f.board, side);
    for (std::size_t u = 0; u < f.board.Units().size(); ++u) {
      const auto index = static_cast<std::int32_t>(u);
      if (f.Unit(index).side != side || f.Unit(index).state != kUnitOnBoard) continue;
      TacAiDecision d;
      if (!ai.DecideUnit(f.board, index, f.judge, &d)) continue;
      f.board.MoveUnit(index, d.x, d.y);
      log += f.Unit(index).name + ">" + std::to_string(d.x) + "," + std::to_string(d.y) + " ";
      if (d.target >= 0) {
        if (d.support != 0) {
          f.rules.Heal(f.combat, f.ref, f.state, index, d.target, d.action, false, events, &fired);
        } else {
          f.rules.Attack(f.combat, f.ref, f.state, index, d.target, d.action, events, &fired);
        }
      }
      ai.InvalidateMaps();
    }
  }
  for (const TacticsCombatEvent& e : events.entries) {
    log += std::to_string(e.kind) + ":" + e.actor + ">" + e.target + "=" + std::to_string(e.value) + e.text + " ";
  }
  return log;
}

TEST(TacticsAi, SameSeedSameBattle) {
  const std::string first = TacAiPlayBattle(7);
  EXPECT_EQ(first, TacAiPlayBattle(7));
  EXPECT_NE(first.find("6:"), std::string::npos) << first;  // someone fell
  EXPECT_NE(first, TacAiPlayBattle(8));
}

}  // namespace
}  // namespace torvex::tac
