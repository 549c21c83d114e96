// The sim's turn rules: the turn end (bombs, weekly heart, sickness, the
// last turn), conditions and endings, the scene choice of a turn, effect
// lists and the named assignments of scripts.
#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "runtime/genres/sim/sim_rules.h"

namespace torvex {
namespace {

using sim::GetVarOr;
using sim::SimRules;
using sim::SimVarMap;

// Answers the queued draws in order (the low end once they run out) and
// records each range asked for.
class TurnDrawQueue final : public sim::ISimRandom {
 public:
  // The range is recorded before the answer, and a queued value is returned even if it lies
  // outside lo..hi. With an empty queue the low end answers, so a 1 to 100 chance draw then
  // succeeds for any chance of 1 or more.
  int NextInt(int lo, int hi) override {
    asked.emplace_back(lo, hi);
    if (queued.empty()) return lo;
    const int value = queued.front();
    queued.pop_front();
    return value;
  }
  std::deque<int> queued;
  std::vector<std::pair<int, int>> asked;
};

class TurnLogLines final : public sim::ISimLog {
 public:
  void Print(const std::string& text) override { lines.push_back(text); }
  bool Has(const std::string& piece) const {
    for (const std::string& line : lines) {
      if (line.find(piece) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;
};

struct TurnFixture {
  // Members are initialised in the order they are declared, so data, random and log must stay
  // above rules, which is built from them. The variables are reset in the body, once vars exists.
  explicit TurnFixture(SimData game) : data(std::move(game)), rules(data, random, log) { rules.ResetState(vars); }

  // Tests pass -1 as the fallback where a variable that was not written must not look like one
  // holding 0.
  int Var(const std::string& name, int fallback = 0) const { return GetVarOr(vars, name, fallback); }
  // A failed ASSERT leaves only this helper; the calling test goes on.
  void Meet(const std::string& id) {
    std::string error;
    ASSERT_TRUE(rules.Meet(vars, id, &error)) << error;
  }

  SimData data;
  TurnDrawQueue random;
  TurnLogLines log;
  SimRules rules;
  SimVarMap vars;
};

SimCharacter TurnCharacter(const std::string& id) {
  SimCharacter character;
  character.id = id;
  return character;
}

// The list order matters: variables such as sim_boom_char hold a character's position counted from
// 1, so mio is 1 and rin is 2. Only mio is given bomb settings.
SimData BombGame() {
  SimData data;
  SimCharacter mio = TurnCharacter("mio");
  mio.affection = 30;
  mio.bomb_weeks = 4;
  mio.bomb_explode = 3;
  mio.bomb_damage = 8;
  data.characters = {mio, TurnCharacter("rin")};
  return data;
}

// The turn after which each bomb event happened, for turns 1..`last`.
struct BombTimeline {
  std::vector<int> lit;
  std::vector<int> exploded;
};

// A contact is made before that turn's end is run. Pass 0 as contact_turn for no contact, since
// turns start at 1.
BombTimeline RunBombTurns(TurnFixture& game, int last, int contact_turn) {
  BombTimeline timeline;
  for (int turn = 1; turn <= last; ++turn) {
    if (turn == contact_turn) {
      std::string error;
      EXPECT_TRUE(game.rules.Contact(game.vars, "mio", &error)) << error;
    }
    // Read before the turn end, so a turn is listed as lit only when the bomb goes from out to
    // alight, not while it keeps burning.
    const bool was_lit = game.Var("sim_bomb_mio") != 0;
    // Cleared by hand so that a nonzero flag after the turn end belongs to this turn. Left set,
    // the explosion of turn 8 could be listed again for the turns after it.
    game.vars.Set("sim_pending_boom", 0);
    game.rules.AdvanceTurn(game.vars);
    if (!was_lit && game.Var("sim_bomb_mio") != 0) timeline.lit.push_back(turn);
    if (game.Var("sim_pending_boom") != 0) timeline.exploded.push_back(turn);
  }
  return timeline;
}

TEST(SimTurnEnd, BombLightsExplodesAndLightsAgainUnlessAContactPutsItOut) {
  TurnFixture game(BombGame());
  game.Meet("mio");
  game.Meet("rin");
  const int rin_before = game.Var("sim_aff_rin");
  const BombTimeline neglected = RunBombTurns(game, 12, 0);
  // Met in week 1 with bomb_weeks 4, the bomb lights at the end of week 5. bomb_explode 3 sets it
  // off in week 8, and the wait of 4 starts again from there, which gives 12.
  EXPECT_EQ(neglected.lit, (std::vector<int>{5, 12}));
  EXPECT_EQ(neglected.exploded, (std::vector<int>{8}));
  // The explosion cost every met character its damage, the exploding one too.
  EXPECT_EQ(game.Var("sim_aff_mio"), 30 - 8);
  EXPECT_EQ(game.Var("sim_aff_rin"), std::max(0, rin_before - 8));
  EXPECT_EQ(game.Var("sim_boom_char"), 1);
  EXPECT_TRUE(game.log.Has("[Sim] 第 5 週: mio の爆弾に火がついた\n"));
  EXPECT_TRUE(game.log.Has("[Sim] 第 8 週: mio の爆弾が爆発した\n"));
  // The turn line shows affection after the damage, and it carries the bomb mark because week 12
  // has just lit the bomb again.
  EXPECT_TRUE(game.log.Has("[Sim] 第 12 週おわり: aff.mio=22(爆弾) aff.rin="));

  TurnFixture contacted(BombGame());
  contacted.Meet("mio");
  const BombTimeline kept = RunBombTurns(contacted, 12, 7);
  EXPECT_EQ(kept.lit, (std::vector<int>{5, 11}));  // put out on 7, the wait restarts there
  EXPECT_TRUE(kept.exploded.empty());
}

TEST(SimTurnEnd, BombGoesOutBelowItsMinimumAndUnmetCharactersWait) {
  SimData data = BombGame();
  // mio starts at 30, above this minimum, so the bomb still lights on turn 5. The 19 set below is
  // the first value under the minimum.
  data.characters[0].bomb_min = 20;
  TurnFixture game(data);
  game.Meet("mio");
  RunBombTurns(game, 5, 0);
  ASSERT_EQ(game.Var("sim_bomb_mio"), 1);
  game.vars.Set("sim_aff_mio", 19);
  const std::size_t lines = game.log.lines.size();
  game.rules.AdvanceTurn(game.vars);
  EXPECT_EQ(game.Var("sim_bomb_mio"), 0);
  EXPECT_EQ(game.Var("sim_pending_boom"), 0);
  EXPECT_EQ(game.log.lines.size(), lines + 1);  // the turn line only

  TurnFixture unmet(BombGame());
  RunBombTurns(unmet, 10, 0);
  EXPECT_EQ(unmet.Var("sim_bomb_mio"), 0);
}

TEST(SimTurnEnd, LastTurnSicknessAndWeeklyHeart) {
  SimData data;
  data.weeks = 48;
  data.stats.resize(1);
  data.stats[0].id = "study";
  data.stats[0].init = 12;
  SimCharacter mio = TurnCharacter("mio");
  mio.has_heart = true;
  mio.heart = 10;
  mio.heart_max = 30;
  // The weekly value is an expression given as text. 50 is more than heart_max, so the heart goes
  // from 10 to 30 and stops there.
  mio.heart_weekly = "50";
  data.characters = {mio};
  TurnFixture game(data);
  game.Meet("mio");

  game.vars.Set("sim_week", 5);
  game.vars.Set("sim_sick", 2);
  EXPECT_FALSE(game.rules.AdvanceTurn(game.vars));
  EXPECT_EQ(game.Var("sim_sick"), 1);
  EXPECT_EQ(game.Var("sim_heart_mio"), 30);
  // The line is written after the timed rules have run, yet it names the week that is ending.
  // Sickness is already down to 1, which still prints the mark; at 0 on the next turn the mark is
  // gone.
  EXPECT_EQ(game.log.lines.back(), "[Sim] 第 5 週おわり: study=12 aff.mio=10/h30 寝込み\n");
  game.rules.AdvanceTurn(game.vars);
  EXPECT_EQ(game.Var("sim_sick"), 0);
  EXPECT_EQ(game.log.lines.back().find("寝込み"), std::string::npos);

  // With 48 weeks, the turn end of week 47 moves on to 48 and answers false. The turn end of week
  // 48 moves on to 49, sets sim_finished and answers true.
  game.vars.Set("sim_week", 47);
  EXPECT_FALSE(game.rules.AdvanceTurn(game.vars));
  EXPECT_EQ(game.Var("sim_finished"), 0);
  EXPECT_TRUE(game.rules.AdvanceTurn(game.vars));
  EXPECT_EQ(game.Var("sim_week"), 49);
  EXPECT_EQ(game.Var("sim_finished"), 1);
  EXPECT_TRUE(game.rules.AdvanceTurn(game.vars));  // every later call answers true and counts on
  EXPECT_EQ(game.Var("sim_week"), 50);
}

TEST(SimTurnEnd, DayTickRunsTheTimedRulesOnTheLastPeriodOnly) {
  SimData data;
  data.calendar_extended = true;
  data.unit = "day";
  // Three periods make a day, so with a daily tick the sickness drops only at the end of turns 3
  // and 6.
  data.tick = "day";
  data.periods = {"朝", "昼", "夜"};
  TurnFixture game(data);
  game.vars.Set("sim_sick", 5);
  std::vector<int> sick;
  for (int turn = 1; turn <= 6; ++turn) {
    game.rules.AdvanceTurn(game.vars);
    sick.push_back(game.Var("sim_sick"));
  }
  EXPECT_EQ(sick, (std::vector<int>{5, 5, 4, 4, 4, 3}));
  EXPECT_EQ(game.log.lines.size(), 6u);
  // Entry 4 is turn 5: after the three turns of day 1, it is the second period of day 2. A line is
  // printed for each turn, also when no timed rule runs.
  EXPECT_EQ(game.log.lines[4], "[Sim] 第 2 日（昼）おわり: 寝込み\n");
}

TEST(SimTurnEnd, UnreadableWeeklyHeartIsLoggedAndSkipped) {
  SimData data;
  SimCharacter mio = TurnCharacter("mio");
  mio.has_heart = true;
  mio.heart = 4;
  mio.heart_weekly = "1 +";
  data.characters = {mio};
  TurnFixture game(data);
  game.Meet("mio");
  game.rules.AdvanceTurn(game.vars);
  // The unreadable expression leaves the heart at its start value, and the turn end still
  // completes.
  EXPECT_EQ(game.Var("sim_heart_mio"), 4);
  EXPECT_TRUE(game.log.Has("[Sim] heart_weekly を読めません（mio）: 1 + — "));
}

SimData EndingGame() {
  SimData data;
  data.stats.resize(1);
  data.stats[0].id = "study";
  // An ending with an empty condition holds at any time, so it has to stand last; ahead of scholar
  // it would be taken in every game.
  data.endings = {{"scholar", "study >= 20", "*end_scholar"}, {"ordinary", "", "*end_ordinary"}};
  return data;
}

TEST(SimConditions, EndingsTakeTheFirstThatHoldsAndNoneGivesNothing) {
  TurnFixture game(EndingGame());
  // At 20 both endings hold, and the listed order decides. sim_ending keeps the position of the
  // chosen one, counted from 1.
  game.vars.Set("sim_st_study", 20);
  EXPECT_EQ(game.rules.ChooseEnding(game.vars), "*end_scholar");
  EXPECT_EQ(game.Var("sim_ending"), 1);
  EXPECT_TRUE(game.log.Has("[Sim] 結末: scholar\n"));
  game.vars.Set("sim_st_study", 19);
  EXPECT_EQ(game.rules.ChooseEnding(game.vars), "*end_ordinary");
  EXPECT_EQ(game.Var("sim_ending"), 2);

  TurnFixture none(SimData{});
  // A leftover number must be replaced by 0 when no ending fits; the -1 fallback below tells a
  // written 0 from a variable that is gone.
  none.vars.Set("sim_ending", 5);
  EXPECT_EQ(none.rules.ChooseEnding(none.vars), "");
  EXPECT_EQ(none.Var("sim_ending", -1), 0);
}

TEST(SimConditions, CommandsPhoneAndContacts) {
  SimData data = EndingGame();
  SimCommand lesson;
  lesson.id = "lesson";
  lesson.when = "study < 50";
  SimCommand rest;
  rest.id = "rest";
  rest.sick_ok = true;
  rest.when = "study >";  // unreadable: false although the default is true
  SimCommand nap;
  nap.id = "nap";
  nap.sick_ok = true;
  // Blank text, the ideographic space included, counts as no condition, so this command is
  // available.
  nap.when = " \u3000";
  data.commands = {lesson, rest, nap};
  data.characters = {TurnCharacter("mio")};
  data.phone_enabled = true;
  TurnFixture game(data);

  EXPECT_TRUE(game.rules.IsCommandAvailable(game.vars, data.commands[0]));
  EXPECT_FALSE(game.rules.IsCommandAvailable(game.vars, data.commands[1]));
  EXPECT_TRUE(game.log.Has("[Sim] 条件式を読めません（偽として扱う）: study > — "));
  game.vars.Set("sim_sick", 1);
  EXPECT_FALSE(game.rules.IsCommandAvailable(game.vars, data.commands[0]));
  EXPECT_TRUE(game.rules.IsCommandAvailable(game.vars, data.commands[2]));

  std::string error;
  EXPECT_FALSE(game.rules.Contact(game.vars, "ken", &error));
  EXPECT_EQ(error, "人物がいません: ken");
  EXPECT_FALSE(game.rules.Contact(game.vars, "mio", &error));
  EXPECT_EQ(error, "まだ出会っていません: mio");

  // The refusals are taken one at a time: sick, nobody met, and a call already made this week. A
  // sim_phone_week of 7 blocks week 7, and week 8 is free again.
  EXPECT_FALSE(game.rules.CanPhone(game.vars));  // sick
  game.vars.Set("sim_sick", 0);
  EXPECT_FALSE(game.rules.CanPhone(game.vars));  // nobody met
  game.Meet("mio");
  EXPECT_TRUE(game.rules.CanPhone(game.vars));
  game.vars.Set("sim_week", 7);
  game.vars.Set("sim_phone_week", 7);
  EXPECT_FALSE(game.rules.CanPhone(game.vars));
  game.vars.Set("sim_week", 8);
  EXPECT_TRUE(game.rules.CanPhone(game.vars));
}

SimData SceneGame() {
  SimData data;
  data.stats.resize(1);
  data.stats[0].id = "study";
  SimCommand lesson;
  lesson.id = "lesson";
  lesson.label = "*lesson";
  data.commands = {lesson};
  SimCharacter mio = TurnCharacter("mio");
  mio.appear = "study >= 15";
  mio.meet = "*meet_mio";
  mio.walk = "*walk_mio";
  mio.walk_chance = 30;
  data.characters = {mio};
  SimEvent fair;  // unscheduled, every turn
  fair.id = "fair";
  fair.label = "*fair";
  fair.once = false;
  SimEvent exam;  // scheduled, listed after the unscheduled one
  exam.id = "exam";
  exam.label = "*exam";
  exam.weeks = {1, 5};
  exam.dates = {{6, 2}};
  data.events = {fair, exam};
  return data;
}

TEST(SimScenes, CommandThenMeetingThenWalkHomeThenEventsOncePerTurn) {
  TurnFixture game(SceneGame());
  // The pending command is a position in data.commands counted from 1, so 1 is lesson and 0 means
  // none.
  game.vars.Set("sim_pending_cmd", 1);
  game.vars.Set("sim_st_study", 15);
  // A draw of 30 meets walk_chance 30: the walk happens when the draw is at or below the chance,
  // so the 31 further down misses.
  game.random.queued = {30};
  // Each call returns one label and marks its step as done, so the call is repeated until the
  // answer is empty.
  EXPECT_EQ(game.rules.NextScene(game.vars), "*lesson");
  EXPECT_EQ(game.rules.NextScene(game.vars), "*meet_mio");
  EXPECT_EQ(game.Var("sim_meet_char"), 1);
  EXPECT_EQ(game.Var("sim_aff_mio"), 10);
  EXPECT_EQ(game.rules.NextScene(game.vars), "*walk_mio");
  EXPECT_EQ(game.Var("sim_walk_char"), 1);
  EXPECT_EQ(game.rules.NextScene(game.vars), "*exam");  // scheduled events first
  EXPECT_EQ(game.rules.NextScene(game.vars), "*fair");
  EXPECT_EQ(game.rules.NextScene(game.vars), "");
  EXPECT_EQ(game.random.asked, (std::vector<std::pair<int, int>>{{1, 100}}));  // chance 100 draws nothing
  EXPECT_TRUE(game.log.Has("[Sim] 第 1 週: mio と出会った\n"));
  EXPECT_TRUE(game.log.Has("[Sim] 第 1 週: mio と下校\n"));
  EXPECT_TRUE(game.log.Has("[Sim] 第 1 週: 行事 exam\n"));

  // Next turn: a draw of 31 misses the walk; the once-only exam is done.
  game.vars.Set("sim_week", 2);
  game.random.queued = {31};
  EXPECT_EQ(game.rules.NextScene(game.vars), "*fair");
  EXPECT_EQ(game.Var("sim_ev_fair"), 2);
  // The week is noted even when the draw misses, so the walk is not drawn again in the same turn.
  EXPECT_EQ(game.Var("sim_walk_checked"), 2);
}

TEST(SimScenes, PendingScenesAreClearedWhetherOrNotTheyPlay) {
  SimData data = SceneGame();
  data.characters[0].appear.clear();
  data.events.clear();
  data.phone_label.clear();
  // Shows that a step fell through: the bomb comes after the command and the phone, so its label
  // appears when the pending one gave none.
  data.bomb_label = "*boom";
  TurnFixture game(data);
  struct Case {
    const char* variable;
    int value;
    const char* label;
  };
  const Case cases[] = {
      {"sim_pending_cmd", 2, "*boom"},     // past the list: on to the next step
      {"sim_pending_date", 1, "*date"},    // no partner: the date label
      {"sim_pending_phone", 1, "*boom"},   // no phone label anywhere
  };
  for (const Case& c : cases) {
    game.vars.Set(c.variable, c.value);
    game.vars.Set("sim_pending_boom", 1);
    EXPECT_EQ(game.rules.NextScene(game.vars), c.label) << c.variable;
    EXPECT_EQ(game.Var(c.variable), 0) << c.variable;
    game.vars.Set("sim_pending_boom", 0);
  }
}

SimData EffectGame() {
  SimData data;
  data.weeks = 48;
  data.stats.resize(1);
  data.stats[0].id = "study";
  data.stats[0].max = 100;
  SimCharacter mio = TurnCharacter("mio");
  mio.affection = 40;
  data.characters = {mio};
  return data;
}

TEST(SimEffects, EffectListsKeepTheLimits) {
  TurnFixture game(EffectGame());
  // The variable is written directly, past the maximum. Setting 150 is then kept to 100, and
  // sim_res_study records the change that was really made: 100 - 150 = -50.
  game.vars.Set("sim_st_study", 150);
  // Only var.gold has a range, 2 to 4, and takes this draw. If fixed amounts drew as well, study
  // would come first and end at 3.
  game.random.queued = {3};
  game.rules.ApplyEffects(game.vars, {{"study", '=', 150, 150},
                                      {"aff.mio", '+', 5, 5},
                                      {"var.gold", '+', 2, 4},
                                      {"var.sim_week", '=', 700, 700},
                                      {"nosuch", '+', 1, 1}});
  EXPECT_EQ(game.Var("sim_st_study"), 100);
  EXPECT_EQ(game.Var("sim_res_study"), -50);
  EXPECT_EQ(game.Var("sim_aff_mio"), 0);  // not met: untouched
  EXPECT_EQ(game.Var("gold"), 3);
  EXPECT_EQ(game.Var("sim_week"), 700);  // var. writes without the limits of "week"

  game.Meet("mio");
  // One below the 32-bit maximum, so adding 10 must stop at the maximum instead of wrapping round.
  game.vars.Set("big", std::numeric_limits<std::int32_t>::max() - 1);
  game.rules.ApplyEffects(game.vars, {{"aff.mio", '=', 500, 500}, {"var.big", '+', 10, 10}});
  EXPECT_EQ(game.Var("sim_aff_mio"), 100);
  EXPECT_EQ(game.Var("big"), std::numeric_limits<std::int32_t>::max());
}

TEST(SimEffects, SetValueByNameWithinLimits) {
  TurnFixture game(EffectGame());
  struct Case {
    const char* name;
    int value;
    bool add;
    const char* variable;
    int expected;
  };
  // The cases share one game and build on each other: study is set to 70 before 10 is added for
  // 80, and meeting mio writes the starting 40 that the next case raises to the limit of 100. Week
  // and last stop at 49, one past the 48 weeks. Reordering the rows changes the expected values.
  const Case cases[] = {
      {"week", 999, false, "sim_week", 49},
      {"week", 0, false, "sim_week", 1},
      {"sick", -5, true, "sim_sick", 0},
      {"study", 70, false, "sim_st_study", 70},
      {"st.study", 10, true, "sim_st_study", 80},
      {"aff.mio", 50, false, "sim_aff_mio", 0},  // unmet: true, nothing changes
      {"ev.nosuch", 2000000, false, "sim_ev_nosuch", 1000000},
      {"var.x", 2147483647, false, "x", 2147483647},
      {"var.x", 5, true, "x", 2147483647},  // added in 64 bits, then kept within 32
      {"met.mio", 0, true, "sim_met_mio", 0},
      {"met.mio", 1, false, "sim_aff_mio", 40},  // a first meeting
      {"aff.mio", 500, false, "sim_aff_mio", 100},
      {"met.mio", 0, false, "sim_aff_mio", 100},  // unmeeting keeps the affection
      {"last.mio", 80, false, "sim_last_mio", 49},
      {"bomb.mio", 7, false, "sim_bomb_mio", 1},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_TRUE(game.rules.SetValue(game.vars, c.name, c.value, c.add, &error)) << c.name << ": " << error;
    EXPECT_EQ(game.Var(c.variable, -1), c.expected) << c.name << " " << c.value;
  }

  struct Refusal {
    const char* name;
    const char* error;
  };
  // A name without a heading is taken as a stat, so the empty name gets the missing-stat message.
  // study is a stat and not a character, so aff.study is refused too.
  const Refusal refusals[] = {
      {"", "能力がありません: "},
      {"st.luck", "能力がありません: luck"},
      {"aff.study", "人物がいません: study"},
      {"mood.mio", "書き換えられない名前です: mood.mio"},
  };
  for (const Refusal& r : refusals) {
    std::string error;
    EXPECT_FALSE(game.rules.SetValue(game.vars, r.name, 1, false, &error)) << r.name;
    EXPECT_EQ(error, r.error);
  }
}

}  // namespace
}  // namespace torvex
