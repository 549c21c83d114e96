// The sim rules: the state reset, the calendar and its date text, the sim
// names and functions, the condition language v1 and the formula dialect v2
// through the sim's formula host.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/genres/sim/sim_expressions.h"
#include "runtime/genres/sim/sim_rules.h"
#include "runtime/genres/sim_formula_host.h"

namespace torvex {
namespace {

using sim::SimRules;
using sim::SimVarMap;

// Answers the low end plus one and records each range asked for.
class ScriptedSimRandom final : public sim::ISimRandom {
 public:
  // Returning lo + 1 keeps a drawn value apart from the low end that the no-random mode gives. The
  // answer is not held to hi, so rand(3, 3) would yield 4 if it ever reached this source.
  int NextInt(int lo, int hi) override {
    draws.emplace_back(lo, hi);
    return lo + 1;
  }
  std::vector<std::pair<int, int>> draws;
};

class CollectingSimLog final : public sim::ISimLog {
 public:
  void Print(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

// Two stats, three characters and an event.
SimData SimRulesGame() {
  // Every field not set here keeps its SimData default, and the calendar tests rely on those
  // defaults as well.
  SimData data;
  data.stats.resize(2);
  data.stats[0].id = "study";
  data.stats[0].init = 10;
  data.stats[1].id = "charm";
  data.stats[1].max = 50;
  data.stats[1].init = 70;  // beyond max: the reset does not clamp
  data.characters.resize(3);
  data.characters[0].id = "alice";
  data.characters[1].id = "bob";
  data.characters[2].id = "carol";
  data.events.resize(1);
  data.events[0].id = "party";
  return data;
}

// The rules see later changes to data: tests alter f.data after construction and expect the next
// evaluation to follow. Members are built in declaration order, so data, random and log must stay
// above rules, whose constructor receives them.
struct SimRulesFixture {
  explicit SimRulesFixture(const SimData& game) : data(game), rules(data, random, log) {}

  // The EXPECT does not stop the test, so a failed evaluation reports its error text and this
  // still returns a number. Starting from -999 makes such a result easy to tell from the expected
  // values.
  int Value(const std::string& text, bool no_random = false) {
    int value = -999;
    std::string error;
    EXPECT_TRUE(rules.Evaluate(vars, text, &value, &error, no_random)) << text << ": " << error;
    return value;
  }
  // Evaluates with drawing enabled, so a test can check afterwards that a refused formula left
  // random.draws empty.
  std::string Error(const std::string& text) {
    int value = 0;
    std::string error;
    EXPECT_FALSE(rules.Evaluate(vars, text, &value, &error, false)) << text << " gave " << value;
    return error;
  }

  SimData data;
  ScriptedSimRandom random;
  CollectingSimLog log;
  SimRules rules;
  SimVarMap vars;
};

TEST(SimState, ResetErasesExactlyTheSimNamesAndWritesStartValues) {
  SimRulesFixture f(SimRulesGame());
  // The near misses fix the erase rule: the name must begin with exactly "sim_", in lower case.
  // "sim_" alone goes, while "sim", "simx", "a_sim_x" and "Sim_y" stay. sim_bombwk_alice and
  // sim_file_n are erased without getting a start value.
  f.vars.values = {{"sim_x", 5}, {"simx", 6}, {"a_sim_x", 7}, {"sim_", 8}, {"sim", 9},
                   {"sim_bombwk_alice", 3}, {"sim_file_n", 4}, {"sim_st_study", 99}, {"Sim_y", 1}};
  // Before any reset the turn reads 1.
  EXPECT_EQ(f.Value("week"), 1);
  f.rules.ResetState(f.vars);
  // Comparing the whole map catches a leftover name as well as a missing one. Four names survive
  // and 27 are written: 4 general ones, 2 for each of two stats, 6 for each of three characters
  // and 1 for the event.
  EXPECT_EQ(f.vars.values, (std::unordered_map<std::string, std::int32_t>{
                               {"simx", 6}, {"a_sim_x", 7}, {"sim", 9}, {"Sim_y", 1},
                               {"sim_week", 1}, {"sim_sick", 0}, {"sim_lastcmd", 0}, {"sim_finished", 0},
                               {"sim_st_study", 10}, {"sim_res_study", 0}, {"sim_st_charm", 70}, {"sim_res_charm", 0},
                               {"sim_aff_alice", 0}, {"sim_heart_alice", 0}, {"sim_met_alice", 0},
                               {"sim_last_alice", 0}, {"sim_bomb_alice", 0}, {"sim_dates_alice", 0},
                               {"sim_aff_bob", 0}, {"sim_heart_bob", 0}, {"sim_met_bob", 0},
                               {"sim_last_bob", 0}, {"sim_bomb_bob", 0}, {"sim_dates_bob", 0},
                               {"sim_aff_carol", 0}, {"sim_heart_carol", 0}, {"sim_met_carol", 0},
                               {"sim_last_carol", 0}, {"sim_bomb_carol", 0}, {"sim_dates_carol", 0},
                               {"sim_ev_party", 0}}));
  // The fallback of -1 tells an erased variable from one that was reset to 0.
  EXPECT_EQ(sim::GetVarOr(f.vars, "sim_bombwk_alice", -1), -1);
}

TEST(SimState, TextHelpers) {
  std::string text = "{a}{a}";
  // The replacement contains the search text itself, so the scan has to go on behind what it
  // inserted. Searching the inserted part again would find "{a}" without end.
  sim::ReplaceAllText(&text, "{a}", "x{a}");
  EXPECT_EQ(text, "x{a}x{a}");
  sim::ReplaceAllNumber(&text, "x", -12);
  EXPECT_EQ(text, "-12{a}-12{a}");
  EXPECT_EQ(sim::FormatSimText("[Sim] %s %d\n", "週", 3), "[Sim] 週 3\n");
  // Formatted text is cut at 2047 bytes without any error, so a longer message loses its tail.
  const std::string cut = sim::FormatSimText("%s", std::string(5000, 'a').c_str());
  EXPECT_EQ(cut, std::string(2047, 'a'));
}

TEST(SimCalendar, BasicCalendarTurnsAndDateText) {
  SimData data;  // 4 turns a month, 12 months, starting in month 4 of year 1, grade 1
  data.weeks = 96;
  sim::SimNoRandom random;
  CollectingSimLog log;
  // The rules are const but data is not: setting data.date_format further down changes what the
  // same rules object prints.
  const SimRules rules(data, random, log);
  struct Case {
    int turn, year, month, week, grade;
  };
  // Turn 36 lies 35 turns after the start: 35 / 4 = 8 months on gives month 12, and 35 % 4 + 1 is
  // week 4. Turn 37 moves to January of year 2, but the grade waits until turn 49, twelve full
  // months after the April start. Turns 0 and -7 read like turn 1.
  for (const Case& c : std::vector<Case>{{1, 1, 4, 1, 1}, {5, 1, 5, 1, 1}, {36, 1, 12, 4, 1}, {37, 2, 1, 1, 1},
                                         {48, 2, 3, 4, 1}, {49, 2, 4, 1, 2}, {0, 1, 4, 1, 1}, {-7, 1, 4, 1, 1}}) {
    EXPECT_EQ(rules.CalendarValue(c.turn, "year"), c.year) << c.turn;
    EXPECT_EQ(rules.CalendarValue(c.turn, "month"), c.month) << c.turn;
    EXPECT_EQ(rules.CalendarValue(c.turn, "weekofmonth"), c.week) << c.turn;
    EXPECT_EQ(rules.CalendarValue(c.turn, "grade"), c.grade) << c.turn;
  }
  EXPECT_EQ(rules.CalendarValue(5, "day"), 0);  // extended calendar only
  EXPECT_EQ(rules.CalendarValue(5, "week"), 0);
  // The largest int must still give a positive year, so the month and year arithmetic may not
  // overflow on the way.
  EXPECT_GT(rules.CalendarValue(2147483647, "year"), 0);
  EXPECT_EQ(rules.FormatDate(1), "1年目 4月 第1週");
  data.date_format = "{turn}/{turns} {grade}年 {day}{unit}";
  // The basic calendar fills {turn}, {turns} and {grade}, but leaves the placeholders of the
  // extended calendar in the text as written.
  EXPECT_EQ(rules.FormatDate(37), "37/96 1年 {day}{unit}");
  EXPECT_EQ(rules.TurnLabel(12), "12 週");
  // The label prints the turn as given, whereas CalendarValue reads a turn below 1 as turn 1.
  EXPECT_EQ(rules.TurnLabel(-3), "-3 週");
  // The current turn counts as remaining: 96 - 1 + 1 = 96 on the first turn, 1 on the last, and 0
  // once the game is past its end.
  EXPECT_EQ(rules.RemainingUnits(1), 96);
  EXPECT_EQ(rules.RemainingUnits(96), 1);
  EXPECT_EQ(rules.RemainingUnits(97), 0);
  EXPECT_EQ(rules.TickNumber(12), 12);
  // In the basic calendar every turn is its own tick, so each turn ends one.
  EXPECT_TRUE(rules.IsTickBoundary(12));
}

TEST(SimCalendar, ExtendedCalendarDaysPeriodsWeekdaysAndTicks) {
  SimData data;
  data.calendar_extended = true;
  data.unit = "day";
  data.periods = {"朝", "昼", "夜"};
  // With three periods a day, the 30 here counts days while the 90 in weeks counts turns. The
  // whole game is therefore 90 / 3 = 30 days long, exactly one month.
  data.weeks_per_month = 30;
  data.weeks = 90;
  data.days_per_week = 7;
  data.start_weekday = 3;
  data.weekday_names = {"月", "火", "水", "木", "金", "土", "日"};
  data.tick = "week";
  sim::SimNoRandom random;
  CollectingSimLog log;
  const SimRules rules(data, random, log);
  struct Case {
    int turn, day, period, weekday, tick;
    bool boundary;
  };
  // Turn 13 gives day 12 / 3 + 1 = 5, period 12 % 3 + 1 = 1 and weekday (3 - 1 + 4) % 7 + 1 = 7. A
  // week tick follows the weekdays, not seven days from the start: play begins on weekday 3, so
  // the first tick lasts five days. Its boundary is turn 15, the last period of weekday 7, and
  // turn 16 opens tick 2.
  for (const Case& c : std::vector<Case>{{1, 1, 1, 3, 1, false}, {2, 1, 2, 3, 1, false}, {3, 1, 3, 3, 1, false},
                                         {4, 2, 1, 4, 1, false}, {13, 5, 1, 7, 1, false}, {15, 5, 3, 7, 1, true},
                                         {16, 6, 1, 1, 2, false}, {0, 1, 1, 3, 1, false}}) {
    EXPECT_EQ(rules.CalendarValue(c.turn, "day"), c.day) << c.turn;
    EXPECT_EQ(rules.CalendarValue(c.turn, "period"), c.period) << c.turn;
    EXPECT_EQ(rules.CalendarValue(c.turn, "weekday"), c.weekday) << c.turn;
    EXPECT_EQ(rules.TickNumber(c.turn), c.tick) << c.turn;
    EXPECT_EQ(rules.IsTickBoundary(c.turn), c.boundary) << c.turn;
  }
  EXPECT_EQ(rules.TurnLabel(5), "2 日（昼）");
  EXPECT_EQ(rules.RemainingUnits(1), 30);
  // Days are counted here, not turns: turn 88 is the first period of day 30, the last day, so one
  // remains.
  EXPECT_EQ(rules.RemainingUnits(88), 1);
  EXPECT_EQ(rules.RemainingUnits(91), 0);
  EXPECT_EQ(rules.CalendarValue(93, "month"), 5);  // day 31 begins the second month
  data.date_format = "{day}{unit}目 {period_name}({period}) {weekday_name}曜({weekday}) {week}/{turns}";
  // Turn 5 is the second period of day 2, and one day after weekday 3 makes weekday 4. {week}
  // prints 2 although the turn lies in week tick 1, so it is not the tick number; {turns} still
  // counts turns.
  EXPECT_EQ(rules.FormatDate(5), "2日目 昼(2) 木曜(4) 2/90");

  data.tick = "day";
  EXPECT_EQ(rules.TickNumber(5), 2);
  // A day tick ends with the day's last period: turn 6 is the third period of day 2, turn 5 the
  // second.
  EXPECT_TRUE(rules.IsTickBoundary(6));
  EXPECT_FALSE(rules.IsTickBoundary(5));
  data.unit = "turn";
  // Clearing the periods makes one turn one unit, so the remaining count goes from 30 days to 90
  // turns.
  data.periods.clear();
  data.weekday_names.clear();
  EXPECT_EQ(rules.UnitName(), "ターン");
  EXPECT_EQ(rules.TurnLabel(5), "5 ターン");
  EXPECT_EQ(rules.RemainingUnits(1), 90);
  EXPECT_EQ(rules.CalendarValue(-4, "day"), -4);  // without periods a day is the turn itself
  EXPECT_EQ(rules.TickNumber(5), 5);              // tick "day" without periods counts turns
  data.date_format = "[{period_name}][{weekday_name}]";
  // In the extended calendar a name without an entry becomes empty text; the placeholder itself
  // does not stay behind.
  EXPECT_EQ(rules.FormatDate(1), "[][]");
}

TEST(SimExpressions, V1ValuesAndArithmetic) {
  SimRulesFixture f(SimRulesGame());
  f.vars.values = {{"sim_week", 5}, {"sim_st_study", 12}, {"sim_aff_bob", 4}};
  // Arithmetic wraps at 32 bits: 3000000000 - 4294967296 = -1294967296. Division rounds toward
  // zero, the remainder takes the sign of the left side, and dividing by 0 gives 0. The last row
  // divides the smallest int by -1, which must not trap; the factor 0 keeps its quotient out of
  // the expected value.
  const std::vector<std::pair<std::string, int>> cases = {
      {"1 + 2 * 3", 7},          {"(1 + 2) * 3", 9},    {"7 / 2", 3},           {"-7 / 2", -3},
      {"-7 % 3", -1},            {"5 / 0", 0},          {"5 % 0", 0},           {"1 < 2", 1},
      {"2 <= 2 && 3 >= 4", 0},   {"0 || 3", 1},         {"1 != 1", 0},          {"!0 + !5", 1},
      {"!!7", 1},                {"- -3", 3},           {"--3", 3},             {"1000000000", 1000000000},
      {"1000000000 * 3", -1294967296},                 {"0 - 1000000000 * 2 - 147483647 - 1 - 1", 2147483647},
      {"\t week * 100 + study \t", 512},                {"aff.bob + ev.none + var.nothing", 4},
      {"max(3, -4) * 10 + min(3, -4)", 26},             {"max_aff()", 0},       {"max ( 1 , 2 )", 2},
      {"(0 - 1000000000 * 2 - 147483648) / -1 * 0", 0}};
  for (const auto& [text, value] : cases) EXPECT_EQ(f.Value(text), value) << text;
}

TEST(SimExpressions, V1ErrorTexts) {
  SimRulesFixture f(SimRulesGame());
  // The quoted remainder starts where the parser stopped and is cut at 8 bytes, so あいうえ ends
  // inside its third character. Comparisons do not chain, which leaves the second operator over.
  // Spaces and tabs are skipped but a newline is not. 4294967296 would be 0 in 32 bits, so the
  // size test has to come before any wrapping.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1 < 2 == 1", "式の終わりに余分な文字があります: == 1"},
      {"1 < 2 < 3", "式の終わりに余分な文字があります: < 3"},
      {"week = 1", "式の終わりに余分な文字があります: = 1"},
      {"week & 1", "式の終わりに余分な文字があります: & 1"},
      {"1.5", "式の終わりに余分な文字があります: .5"},
      {"1000000001", "数が大きすぎます"},
      {"2147483648", "数が大きすぎます"},
      {"4294967296", "数が大きすぎます"},
      {"", "式が途中で終わっています"},
      {"1 +", "式が途中で終わっています"},
      {"(1 + 2", "「)」がありません"},
      {"+5", "読めない文字があります: +5"},
      {"1 + あいうえ", "読めない文字があります: \xE3\x81\x82\xE3\x81\x84\xE3\x81"},
      {"1 +\n2", "読めない文字があります: \n2"},
      {"1\n", "式の終わりに余分な文字があります: \n"},
      {"max(1 2)", "関数の引数の区切り「,」がありません: max"},
      {"rand(1", "関数の引数の区切り「,」がありません: rand"},
      {"rand(1)", "知らない関数か、引数の数が違います: rand"},
      {"floor(1)", "知らない関数か、引数の数が違います: floor"},
      {"max_aff", "知らない名前です: max_aff"},
      {"st.luck", "知らない名前です: st.luck"},
      {"aff.dave > 1", "知らない名前です: aff.dave"},
      {"day", "知らない名前です: day"},
      {"!= 1", "読めない文字があります: != 1"},
      // The first error is kept: the unknown name comes before the bad number.
      {"nobody + 1000000001", "知らない名前です: nobody"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(f.Error(text), error) << text;
}

TEST(SimExpressions, V1NestingLimit) {
  SimRulesFixture f(SimRulesGame());
  const auto nested = [](int pairs) { return std::string(pairs, '(') + "1" + std::string(pairs, ')'); };
  // Brackets, signs and calls share one depth limit: 63 levels pass and 64 fail. A call uses up
  // one level itself, so max( ) has room for 62 pairs inside.
  EXPECT_EQ(f.Value(nested(63)), 1);
  EXPECT_EQ(f.Error(nested(64)), "式が深すぎます");
  // An odd count of minus signs leaves -1, which shows that each sign was applied and not just
  // counted.
  EXPECT_EQ(f.Value(std::string(63, '-') + "1"), -1);
  EXPECT_EQ(f.Error(std::string(64, '!') + "1"), "式が深すぎます");
  EXPECT_EQ(f.Value("max(" + nested(62) + ", 0)"), 1);
  EXPECT_EQ(f.Error("max(" + nested(63) + ", 0)"), "式が深すぎます");
}

TEST(SimExpressions, RandDrawsEveryTimeInReadingOrder) {
  SimRulesFixture f(SimRulesGame());
  // && and || evaluate both sides even when the left one decides the result. Skipping the right
  // side would change how many numbers are drawn, and with that every later draw.
  EXPECT_EQ(f.Value("0 && rand(1, 6) > 3"), 0);
  EXPECT_EQ(f.Value("1 || rand(10, 20)"), 1);
  EXPECT_EQ(f.random.draws, (std::vector<std::pair<int, int>>{{1, 6}, {10, 20}}));
  f.random.draws.clear();
  // Reversed bounds are swapped, so the first rand draws from 1 to 6 and gets 2. Equal bounds
  // answer 3 without a draw; asking the source would give 4 and a sum of 24.
  EXPECT_EQ(f.Value("rand(6, 1) * 10 + rand(3, 3)"), 23);
  EXPECT_EQ(f.Value("rand(6, 1)", true), 1);
  // A single draw for both evaluations: the no-random one took the low end, 1, without touching
  // the source.
  EXPECT_EQ(f.random.draws, (std::vector<std::pair<int, int>>{{1, 6}}));
}

TEST(SimExpressions, NamesOfTheDefinitionAndTheVariables) {
  SimData game = SimRulesGame();
  game.weeks = 40;
  SimRulesFixture f(game);
  f.vars.values = {{"sim_week", 5},       {"sim_sick", 2},        {"sim_lastcmd", 3},     {"sim_st_study", 9},
                   {"my_var", 11},        {"sim_ev_party", 1},    {"sim_heart_bob", 6},   {"sim_met_alice", 1},
                   {"sim_last_alice", 2}, {"sim_dates_alice", 8}, {"sim_bomb_bob", 1},    {"sim_aff_alice", 30},
                   {"sim_aff_bob", 90},   {"sim_met_carol", 1},   {"sim_heart_carol", 7}, {"sim_last_carol", 9}};
  // nocontact is the current turn minus the last contact: 5 - 2 = 3 for alice. It is 0 for bob,
  // who was never met, and for carol, whose last contact lies after the current turn. charm has no
  // variable and reads 0, not its start value. In var.a.b the first dot ends the prefix.
  const std::vector<std::pair<std::string, int>> known = {
      {"week", 5},         {"turn", 5},       {"weeks", 40},         {"sick", 2},           {"lastcmd", 3},
      {"month", 5},        {"year", 1},       {"grade", 1},          {"weekofmonth", 1},    {"study", 9},
      {"st.study", 9},     {"charm", 0},      {"var.my_var", 11},    {"var.none", 0},       {"ev.party", 1},
      {"ev.unknown", 0},   {"heart.bob", 6},  {"met.alice", 1},      {"dates.alice", 8},    {"bomb.bob", 1},
      {"last.alice", 2},   {"nocontact.alice", 3},                   {"nocontact.bob", 0},  {"nocontact.carol", 0},
      {"var.a.b", 0}};
  for (const auto& [name, value] : known) {
    int out = -99;
    EXPECT_TRUE(sim::ResolveSimName(f.rules, f.vars, name, &out)) << name;
    EXPECT_EQ(out, value) << name;
  }
  for (const char* name : {"aff.nobody", "st.luck", "foo.alice", "day", "period", "weekday", "turns", "nothing", ""}) {
    int out = -99;
    // A failed lookup must leave the output untouched. Unknown stats and characters fail, unlike
    // unknown events and variables, which read 0.
    EXPECT_FALSE(sim::ResolveSimName(f.rules, f.vars, name, &out)) << name;
    EXPECT_EQ(out, -99) << name;
  }
  // Only met characters count; bob has more affection but was never met.
  EXPECT_EQ(f.Value("max_aff() * 100 + max_heart()"), 3007);

  // The calendar's day names exist in the extended calendar; a stat of the
  // same name hides them, while the fixed words hide a stat.
  f.data.calendar_extended = true;
  f.data.periods = {"朝", "夜"};
  // With two periods, turn 5 is day 4 / 2 + 1 = 3 and period 4 % 2 + 1 = 1.
  EXPECT_EQ(f.Value("day * 10 + period"), 31);
  EXPECT_EQ(f.Value("turns"), 40);
  for (const char* id : {"day", "week"}) {
    SimStat stat;
    stat.id = id;
    f.data.stats.push_back(stat);
  }
  f.vars.values["sim_st_day"] = 77;
  f.vars.values["sim_st_week"] = 88;
  EXPECT_EQ(f.Value("day"), 77);
  EXPECT_EQ(f.Value("week"), 5);
  EXPECT_EQ(f.Value("st.week"), 88);

  // These use game, not f.data: the fixture holds its own copy, so the extended calendar and the
  // added stats do not show here, and "day" stays unknown.
  EXPECT_TRUE(sim::IsKnownSimName(game, "aff.alice"));
  EXPECT_TRUE(sim::IsKnownSimName(game, "study"));
  EXPECT_FALSE(sim::IsKnownSimName(game, "aff.dave"));
  EXPECT_FALSE(sim::IsKnownSimName(game, "day"));
}

TEST(SimExpressions, V2ThroughTheFormulaHost) {
  SimData game = SimRulesGame();
  // This flag alone sends Evaluate through the formula host; the fixture and its helpers stay the
  // same.
  game.formula_v2 = true;
  SimRulesFixture f(game);
  f.vars.values = {{"sim_week", 5}, {"sim_st_study", 12}, {"sim_met_alice", 1}, {"sim_aff_alice", 30}};
  EXPECT_EQ(f.Value("week * 100 + study"), 512);
  // Each division is cut to a whole number at once: -7 / 2 is -3 and then -30. Rounding only at
  // the end would give -35.
  EXPECT_EQ(f.Value("-7 / 2 * 10 + 5 / 0 + 5 % 0"), -30);
  EXPECT_EQ(f.Value("max_aff() + max_heart() + aff.alice"), 60);
  EXPECT_EQ(f.Value("max(3, 0 - 4) * 10 + min(3, 0 - 4)"), 26);
  EXPECT_EQ(f.Value("rand(6, 1)"), 2);
  EXPECT_EQ(f.Value("rand(6, 1)", true), 1);
  EXPECT_EQ(f.Value("rand(3, 3)"), 3);
  // Three rand calls leave one draw, as the no-random call and the equal bounds do not reach the
  // source.
  EXPECT_EQ(f.random.draws, (std::vector<std::pair<int, int>>{{1, 6}}));
  f.random.draws.clear();

  // The names are checked before anything runs: no draw for the rand.
  EXPECT_EQ(f.Error("rand(1, 6) + aff.hero > 10"), "知らない名前です: aff.hero");
  EXPECT_TRUE(f.random.draws.empty());
  EXPECT_EQ(f.Error("day"), "知らない名前です: day");
  // Looking for a part of the message leaves out the position that stands in front of it.
  EXPECT_NE(f.Error("1.5 > 1").find("字目の数に小数は書けません（SimGame の式は整数だけ）"), std::string::npos);
  EXPECT_NE(f.Error("week == 1 ? 1 : 0").find("字目の ? : は SimGame の式では使えません"), std::string::npos);
  EXPECT_NE(f.Error("floor(1)").find("' は使えません（SimGame の式で使える関数: rand max min max_aff max_heart）"),
            std::string::npos);
}

TEST(SimFormulaHost, SlotsAnswerOutsideTheNameListAndRefusedCalls) {
  const SimData game = SimRulesGame();
  SimRulesFixture f(game);
  f.vars.values = {{"sim_st_study", 4}};
  // A slot is an index into this list. The second name cannot be resolved, and the host answers 0
  // for it as it does for slots outside the list.
  const std::vector<std::string> names = {"study", "aff.nobody"};
  sim::SimFormulaHost host(names, f.rules, f.vars, false);
  EXPECT_EQ(host.Variable(0), 4.0);
  EXPECT_EQ(host.Variable(1), 0.0);
  EXPECT_EQ(host.Variable(-1), 0.0);
  EXPECT_EQ(host.Variable(2), 0.0);
  EXPECT_EQ(host.CallFormula("x", 0), 0.0);
  // Starting from 5 shows that a refused call writes 0 to the output.
  double out = 5.0;
  EXPECT_FALSE(host.CallFunction("max", {1.0}, &out));
  EXPECT_EQ(out, 0.0);
  EXPECT_FALSE(host.CallFunction("max_aff", {1.0}, &out));
  // Arguments lose their fraction toward zero before the function sees them: 2.9 and -7.9 become 2
  // and -7. In the rand call below, 6.9 and 1.2 become 6 and 1 and are then swapped.
  EXPECT_TRUE(host.CallFunction("max", {2.9, -7.9}, &out));
  EXPECT_EQ(out, 2.0);
  EXPECT_TRUE(host.CallFunction("rand", {6.9, 1.2}, &out));
  EXPECT_EQ(out, 2.0);
  EXPECT_EQ(f.random.draws, (std::vector<std::pair<int, int>>{{1, 6}}));
  // The switch is read at each call, so it can be turned on for a host already in use.
  host.no_random = true;
  EXPECT_TRUE(host.CallFunction("rand", {6.9, 1.2}, &out));
  EXPECT_EQ(out, 1.0);
  EXPECT_EQ(f.random.draws.size(), 1u);
}

}  // namespace
}  // namespace torvex
